/*
 * Records an enhanced metafile as a byte stream: each drawing call becomes one or more records,
 * and each record is opened by BeginRecord, filled field by field and closed by EndRecord, which
 * pads it and patches its size. Before writing a shape, the Do methods bring the device context up
 * to date through UsePen, UseBrush, UseFont, UseTextSettings and MoveIfNeeded, which write records
 * only when the cached state differs from what is needed. ForgetDcState clears that cache after a
 * RestoreDc, so that the next use selects objects and settings again. Object handles come from a
 * slot table, and Finish patches the header's byte, record and handle totals.
 */
#include "render/emf_canvas.h"

#include "render/metafile_format.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace corvane {

namespace {

// Packs an Rgb into the colour value that pen, brush and text-colour records carry.
uint32_t ColourRef(Rgb c)
{
    return gdi::ColourRef(c.r, c.g, c.b);
}

// Any value outside the listed styles falls back to a solid pen.
uint32_t PenStyleCode(PenStyle style)
{
    switch (style) {
    case PenStyle::Solid: return gdi::PenSolid;
    case PenStyle::Dash: return gdi::PenDash;
    case PenStyle::Dot: return gdi::PenDot;
    case PenStyle::DashDot: return gdi::PenDashDot;
    case PenStyle::DashDotDot: return gdi::PenDashDotDot;
    }
    return gdi::PenSolid;
}

// Solid and Hollow give 0; UseBrush writes this field for every brush it creates, hatched or not.
uint32_t HatchCode(BrushStyle style)
{
    switch (style) {
    case BrushStyle::Horizontal: return gdi::HatchHorizontal;
    case BrushStyle::Vertical: return gdi::HatchVertical;
    case BrushStyle::ForwardDiagonal: return gdi::HatchForwardDiagonal;
    case BrushStyle::BackwardDiagonal: return gdi::HatchBackwardDiagonal;
    case BrushStyle::DiagonalCross: return gdi::HatchDiagonalCross;
    case BrushStyle::Solid:
    case BrushStyle::Hollow: break;
    }
    return 0;
}

// The header's fixed part with its two extensions; the description follows it.
constexpr uint32_t HeaderSize = 108;

// The extended font record: LOGFONTW and the full-name, style and panose fields after it,
// which every reader accepts (some refuse the short form).
constexpr uint32_t FontRecordSize = 332;

} // namespace

// Writes the header record first, then transparent background mode and alternate (even-odd) fill
// mode; a resolution that is zero or negative counts as 96 dpi.
EmfCanvas::EmfCanvas(MetafileOptions options) : MetafileCanvas(std::move(options))
{
    const MetafileOptions &o = Options();
    const double dpiX = o.dpiX > 0 ? o.dpiX : 96;
    const double dpiY = o.dpiY > 0 ? o.dpiY : 96;

    BeginRecord(emf::Header);
    // With width 800 the right edge is 799; the max keeps a zero size at 0 rather than -1.
    Rect({0, 0, std::max(o.width, 1) - 1, std::max(o.height, 1) - 1}); // bounds, inclusive
    // The frame in hundredths of a millimetre: the picture's size at its resolution.
    m_out.I32(0);
    m_out.I32(0);
    // At 96 dpi, 800 pixels give 800 * 2540 / 96 = 21166.67, rounded to 21167.
    m_out.I32(static_cast<int32_t>(std::lround(o.width * 2540.0 / dpiX)));
    m_out.I32(static_cast<int32_t>(std::lround(o.height * 2540.0 / dpiY)));
    m_out.U32(emf::Signature);
    m_out.U32(emf::Version);
    m_out.U32(0); // bytes, patched by Finish
    m_out.U32(0); // records, patched
    m_out.U16(0); // handles, patched
    m_out.U16(0);
    // Two strings, each ended by a NUL, then one more NUL; with description "abc" that is 7 + 1 +
    // 3 + 1 + 1 = 13 UTF-16 units, the count written next.
    const std::u16string description = Utf8ToUtf16("Corvane") + u'\0' + Utf8ToUtf16(o.description) + u'\0' + u'\0';
    m_out.U32(static_cast<uint32_t>(description.size()));
    // The offset of the description from the record start, where the loop below writes it.
    m_out.U32(HeaderSize);
    m_out.U32(0); // no palette
    // At 96 dpi the reference device is 960 pixels over the 254 mm below, which is exactly 96
    // pixels per 25.4 mm.
    m_out.I32(static_cast<int32_t>(std::lround(dpiX * 10)));
    m_out.I32(static_cast<int32_t>(std::lround(dpiY * 10)));
    m_out.I32(254);
    m_out.I32(254);
    m_out.U32(0); // no pixel format
    m_out.U32(0);
    m_out.U32(0); // no OpenGL records
    // The same 254 mm, given in micrometres.
    m_out.U32(254000);
    m_out.U32(254000);
    // With an odd number of units, EndRecord adds two bytes of padding.
    for (const char16_t c : description)
        m_out.U16(c);
    EndRecord();

    BeginRecord(emf::SetBkMode);
    m_out.U32(gdi::Transparent);
    EndRecord();
    BeginRecord(emf::SetPolyFillMode);
    m_out.U32(gdi::Alternate);
    EndRecord();
}

// Records do not nest: a second BeginRecord before EndRecord replaces the start that EndRecord
// would patch.
void EmfCanvas::BeginRecord(uint32_t type)
{
    m_recordStart = m_out.Size();
    m_out.U32(type);
    m_out.U32(0);
}

// The size counts the 8-byte type and size fields and the padding; a SelectObject record is 8 + 4
// = 12 bytes.
void EmfCanvas::EndRecord()
{
    m_out.Align(4);
    m_out.PatchU32(m_recordStart + 4, static_cast<uint32_t>(m_out.Size() - m_recordStart));
    ++m_records;
}

void EmfCanvas::Rect(const DeviceRect &r)
{
    m_out.I32(r.left);
    m_out.I32(r.top);
    m_out.I32(r.right);
    m_out.I32(r.bottom);
}

// A single coordinate such as x = 40000 puts the whole list in the 32-bit form.
bool EmfCanvas::FitsShort(std::span<const DevicePoint> points)
{
    return std::all_of(points.begin(), points.end(), [](const DevicePoint &p) {
        return p.x >= INT16_MIN && p.x <= INT16_MAX && p.y >= INT16_MIN && p.y <= INT16_MAX;
    });
}

// The record holds the bounds, the point count and the points; the short form halves the bytes per
// point.
void EmfCanvas::PointsRecord(uint32_t shortType, uint32_t longType, std::span<const DevicePoint> points)
{
    const bool narrow = FitsShort(points);
    BeginRecord(narrow ? shortType : longType);
    Rect(PointBounds(points));
    m_out.U32(static_cast<uint32_t>(points.size()));
    for (const DevicePoint &p : points) {
        if (narrow) {
            m_out.I16(static_cast<int16_t>(p.x));
            m_out.I16(static_cast<int16_t>(p.y));
        } else {
            m_out.I32(p.x);
            m_out.I32(p.y);
        }
    }
    EndRecord();
}

// Slot 0 is always taken, so the search starts at 1; with slots [T, T, F, T] it returns 2, and
// with none free it appends one.
uint32_t EmfCanvas::AllocateSlot()
{
    const auto free = std::find(m_slots.begin() + 1, m_slots.end(), false);
    const size_t slot = static_cast<size_t>(free - m_slots.begin());
    if (free == m_slots.end())
        m_slots.push_back(true);
    else
        *free = true;
    // Finish derives the header's handle count from this.
    m_highestSlot = std::max(m_highestSlot, slot);
    return static_cast<uint32_t>(slot);
}

void EmfCanvas::DeleteSlot(uint32_t slot)
{
    // Handle 0 (a stock object or none), unknown slots and slots already freed write nothing, so
    // callers can pass an old handle unchecked.
    if (slot == 0 || slot >= m_slots.size() || !m_slots[slot])
        return;
    BeginRecord(emf::DeleteObject);
    m_out.U32(slot);
    EndRecord();
    m_slots[slot] = false;
}

void EmfCanvas::Select(uint32_t handle)
{
    BeginRecord(emf::SelectObject);
    m_out.U32(handle);
    EndRecord();
}

// The same pen still selected writes nothing; after a restore it is only selected again, by its
// handle or as the stock null pen.
void EmfCanvas::UsePen(const Pen &pen)
{
    if (m_pen.value && *m_pen.value == pen) {
        if (!m_pen.selected) {
            Select(m_pen.handle ? m_pen.handle : emf::StockNullPen);
            m_pen.selected = true;
        }
        return;
    }
    const uint32_t old = m_pen.handle;
    uint32_t handle = 0;
    // A pen without a colour draws nothing and needs no slot.
    if (!pen.colour) {
        Select(emf::StockNullPen);
    } else if (pen.width <= 1) {
        handle = AllocateSlot();
        BeginRecord(emf::CreatePen);
        m_out.U32(handle);
        m_out.U32(PenStyleCode(pen.style));
        // The width is written as the point (1, 0).
        m_out.I32(1);
        m_out.I32(0);
        m_out.U32(ColourRef(*pen.colour));
        EndRecord();
        Select(handle);
    } else {
        // Wider pens draw solid whatever their style, with round ends and joins.
        handle = AllocateSlot();
        BeginRecord(emf::ExtCreatePen);
        m_out.U32(handle);
        m_out.U32(0); // no brush bitmap
        m_out.U32(0);
        m_out.U32(0);
        m_out.U32(0);
        m_out.U32(gdi::PenGeometric | gdi::PenSolid | gdi::PenEndCapRound | gdi::PenJoinRound);
        // The width in device pixels.
        m_out.U32(static_cast<uint32_t>(pen.width));
        m_out.U32(gdi::BrushSolid);
        m_out.U32(ColourRef(*pen.colour));
        m_out.U32(0);
        m_out.U32(0); // no user style
        EndRecord();
        Select(handle);
    }
    // The old pen is deleted only after the new one is selected in its place.
    DeleteSlot(old);
    m_pen = {pen, handle, true};
}

void EmfCanvas::UseBrush(const Brush &brush)
{
    // Follows the same caching as UsePen, with the stock null brush standing for hollow.
    if (m_brush.value && *m_brush.value == brush) {
        if (!m_brush.selected) {
            Select(m_brush.handle ? m_brush.handle : emf::StockNullBrush);
            m_brush.selected = true;
        }
        return;
    }
    const uint32_t old = m_brush.handle;
    uint32_t handle = 0;
    // A hollow brush takes no slot; its handle stays 0.
    if (brush.style == BrushStyle::Hollow) {
        Select(emf::StockNullBrush);
    } else {
        handle = AllocateSlot();
        BeginRecord(emf::CreateBrushIndirect);
        m_out.U32(handle);
        m_out.U32(brush.style == BrushStyle::Solid ? gdi::BrushSolid : gdi::BrushHatched);
        m_out.U32(ColourRef(brush.colour));
        m_out.U32(HatchCode(brush.style));
        EndRecord();
        Select(handle);
    }
    DeleteSlot(old);
    m_brush = {brush, handle, true};
}

// A font always gets a slot of its own, since there is no stock case.
void EmfCanvas::UseFont()
{
    const FontDesc &font = CurrentFont();
    if (m_font.value && *m_font.value == font) {
        if (!m_font.selected) {
            Select(m_font.handle);
            m_font.selected = true;
        }
        return;
    }
    const uint32_t old = m_font.handle;
    const uint32_t handle = AllocateSlot();
    BeginRecord(emf::ExtCreateFontIndirectW);
    m_out.U32(handle);
    // Where the font fields begin, so that the padding below can be measured from here.
    const size_t logFont = m_out.Size();
    m_out.I32(font.height);
    m_out.I32(font.width);
    m_out.I32(font.escapement);
    m_out.I32(font.escapement); // orientation: the glyphs turn with the line
    m_out.I32(font.weight);
    m_out.U8(font.italic ? 1 : 0);
    m_out.U8(font.underline ? 1 : 0);
    m_out.U8(font.strikeOut ? 1 : 0);
    m_out.U8(gdi::DefaultCharset);
    m_out.U8(0); // default output precision
    m_out.U8(0); // default clipping precision
    m_out.U8(0); // default quality
    m_out.U8(0); // default pitch and family
    std::u16string face = Utf8ToUtf16(font.face);
    // At most 31 units, so the 32-unit face field always ends in a NUL.
    face.resize(std::min<size_t>(face.size(), 31));
    for (size_t i = 0; i < 32; ++i)
        m_out.U16(i < face.size() ? face[i] : 0);
    // The full name, style, version, vendor and panose fields stay zero: "don't care".
    m_out.Zeros(logFont + 320 - m_out.Size());
    EndRecord();
    Select(handle);
    DeleteSlot(old);
    m_font = {font, handle, true};
}

// Alignment and colour are written only when they differ from what was last written, which
// ForgetDcState resets.
void EmfCanvas::UseTextSettings()
{
    // The picture keeps a mirrored text readable, in its place.
    const uint32_t align = CurrentFont().mirrored ? AlignInPlaceOfMirrored(CurrentTextAlign()) : CurrentTextAlign();
    if (m_writtenAlign != align) {
        BeginRecord(emf::SetTextAlign);
        m_out.U32(align);
        EndRecord();
        m_writtenAlign = align;
    }
    const Rgb colour = CurrentTextColour();
    if (m_writtenTextColour != colour) {
        BeginRecord(emf::SetTextColor);
        m_out.U32(ColourRef(colour));
        EndRecord();
        m_writtenTextColour = colour;
    }
}

// m_writtenPosition tracks the current position, so a line or curve that continues from the last
// end adds no MoveToEx.
void EmfCanvas::MoveIfNeeded(DevicePoint p)
{
    if (m_writtenPosition == p)
        return;
    BeginRecord(emf::MoveToEx);
    m_out.I32(p.x);
    m_out.I32(p.y);
    EndRecord();
    m_writtenPosition = p;
}

// The Held values are kept, so after a restore the same objects are selected again rather than
// created anew.
void EmfCanvas::ForgetDcState()
{
    m_pen.selected = m_brush.selected = m_font.selected = false;
    m_writtenAlign.reset();
    m_writtenTextColour.reset();
    m_writtenPosition.reset();
}

// The start point reaches DoLineTo and DoPolyBezierTo as their `from` argument.
void EmfCanvas::DoMoveTo(DevicePoint)
{
    // Written with the next line or curve that starts there.
}

void EmfCanvas::DoLineTo(DevicePoint from, DevicePoint to)
{
    // Nothing is recorded for a pen without a colour.
    if (m_finished || !CurrentPen().colour)
        return;
    // A line back onto the point the last one ended on adds nothing; drawers draw lines that
    // way to make sure the end pixel is set on devices that need it.
    if (from == to && m_writtenPosition == to)
        return;
    UsePen(CurrentPen());
    MoveIfNeeded(from);
    BeginRecord(emf::LineTo);
    m_out.I32(to.x);
    m_out.I32(to.y);
    EndRecord();
    // After LineTo the current position is the end point.
    m_writtenPosition = to;
}

// The last point of the run becomes the current position.
void EmfCanvas::DoPolyBezierTo(DevicePoint from, std::span<const DevicePoint> points)
{
    if (m_finished || !CurrentPen().colour || points.empty())
        return;
    UsePen(CurrentPen());
    MoveIfNeeded(from);
    PointsRecord(emf::PolyBezierTo16, emf::PolyBezierTo, points);
    m_writtenPosition = points.back();
}

void EmfCanvas::DoEllipse(const DeviceRect &box)
{
    if (m_finished)
        return;
    UsePen(CurrentPen());
    UseBrush(CurrentBrush());
    // Outlined with the current pen and filled with the current brush.
    BeginRecord(emf::Ellipse);
    Rect(box);
    EndRecord();
}

void EmfCanvas::DoPolygon(std::span<const DevicePoint> points)
{
    if (m_finished)
        return;
    UsePen(CurrentPen());
    UseBrush(CurrentBrush());
    PointsRecord(emf::Polygon16, emf::Polygon, points);
}

// Fills without an outline; only the brush is brought up to date.
void EmfCanvas::DoFillPath(const DevicePath &path)
{
    if (m_finished || CurrentBrush().style == BrushStyle::Hollow || path.figures.empty())
        return;
    UseBrush(CurrentBrush());
    BeginRecord(emf::BeginPath);
    EndRecord();
    std::vector<DevicePoint> all;
    for (const DevicePath::Figure &figure : path.figures) {
        // Each figure gets a MoveToEx of its own, even if the position already matches.
        m_writtenPosition.reset();
        MoveIfNeeded(figure.start);
        all.push_back(figure.start);
        // Runs of segments of one kind become one record each.
        size_t point = 0;
        size_t s = 0;
        while (s < figure.segments.size()) {
            const DevicePath::Segment kind = figure.segments[s];
            const size_t per = kind == DevicePath::Segment::Line ? 1 : 3;
            size_t count = 0;
            // A line segment uses 1 point and a curve 3; segments [Line, Line, Bezier] with 5
            // points give a line run of 2 points, then a curve run of 3.
            while (s < figure.segments.size() && figure.segments[s] == kind && point + (count + 1) * per <= figure.points.size()) {
                ++count;
                ++s;
            }
            // A segment without enough points left ends the figure there.
            if (count == 0)
                break;
            const std::span<const DevicePoint> run(figure.points.data() + point, count * per);
            PointsRecord(kind == DevicePath::Segment::Line ? emf::PolylineTo16 : emf::PolyBezierTo16,
                         kind == DevicePath::Segment::Line ? emf::PolylineTo : emf::PolyBezierTo, run);
            // Every point is collected, for the bounds of the FillPath record.
            all.insert(all.end(), run.begin(), run.end());
            point += count * per;
        }
        if (figure.closed) {
            BeginRecord(emf::CloseFigure);
            EndRecord();
        }
    }
    BeginRecord(emf::EndPath);
    EndRecord();
    BeginRecord(emf::FillPath);
    Rect(PointBounds(all));
    EndRecord();
    // The path ends the current position, so the next drawing call moves explicitly.
    m_writtenPosition.reset();
}

void EmfCanvas::DoFillBackground(Rgb colour)
{
    if (m_finished)
        return;
    // A rectangle one pixel larger than the picture, since a rectangle without an outline
    // leaves out its right and bottom edges; the current objects come back with the next call.
    UsePen(Pen{std::nullopt, PenStyle::Solid, 1});
    UseBrush(Brush{colour, BrushStyle::Solid});
    BeginRecord(emf::Rectangle);
    // For an 800-pixel-wide picture the rectangle spans 0 to 801.
    Rect({0, 0, Options().width + 1, Options().height + 1});
    EndRecord();
}

void EmfCanvas::DoTextOut(DevicePoint p, std::string_view utf8)
{
    if (m_finished || utf8.empty())
        return;
    UseFont();
    UseTextSettings();
    const std::u16string text = Utf8ToUtf16(utf8);
    const std::vector<int> advances = Advances(text);
    BeginRecord(emf::ExtTextOutW);
    // The record fields follow in order: bounds, graphics mode, two scales, reference point, then
    // the string's length and the offset patched below.
    Rect({0, 0, -1, -1}); // bounds: not computed
    m_out.U32(1);          // compatible graphics mode
    m_out.F32(0);
    m_out.F32(0);
    m_out.I32(p.x);
    m_out.I32(p.y);
    m_out.U32(static_cast<uint32_t>(text.size()));
    const size_t offStringField = m_out.Size();
    m_out.U32(0);
    m_out.U32(0); // no options
    Rect({0, 0, -1, -1});
    const size_t offDxField = m_out.Size();
    m_out.U32(0);
    // Offsets count from the record start; the text goes right after this field.
    m_out.PatchU32(offStringField, static_cast<uint32_t>(m_out.Size() - m_recordStart));
    for (const char16_t c : text)
        m_out.U16(c);
    // An odd number of characters leaves two bytes to pad before the advances.
    m_out.Align(4);
    m_out.PatchU32(offDxField, static_cast<uint32_t>(m_out.Size() - m_recordStart));
    for (const int advance : advances)
        m_out.I32(advance);
    EndRecord();
}

void EmfCanvas::DoStretchBitmap(const RgbImageView &image, const DeviceRect &target)
{
    // Rows shorter than three bytes per pixel cannot hold the image, and the image is then left
    // out.
    if (m_finished || image.stride < image.width * 3)
        return;
    // Rows are padded to 4 bytes: width 5 gives 15 bytes, stored as 16.
    const uint32_t rowBytes = (static_cast<uint32_t>(image.width) * 3 + 3) & ~3u;
    const uint64_t bitsSize = static_cast<uint64_t>(rowBytes) * static_cast<uint32_t>(image.height);
    // Leaves room for the record's other fields in the 32-bit size fields.
    if (bitsSize > UINT32_MAX - 1024)
        return;
    BeginRecord(emf::StretchDiBits);
    Rect({std::min(target.left, target.right), std::min(target.top, target.bottom),
          std::max(target.left, target.right) - 1, std::max(target.top, target.bottom) - 1});
    m_out.I32(target.left);
    m_out.I32(target.top);
    m_out.I32(0);
    m_out.I32(0);
    m_out.I32(image.width);
    m_out.I32(image.height);
    // The record's fixed fields take 80 bytes, the 40-byte bitmap header comes next, and the
    // pixels start at 120.
    m_out.U32(80);      // the bitmap header follows the record's fields
    m_out.U32(40);
    m_out.U32(80 + 40); // then the pixels
    m_out.U32(static_cast<uint32_t>(bitsSize));
    m_out.U32(gdi::DibRgbColours);
    m_out.U32(gdi::RopSourceCopy);
    // The destination size stays signed, taken straight from the target's corners.
    m_out.I32(target.right - target.left);
    m_out.I32(target.bottom - target.top);
    // BITMAPINFOHEADER of a 24-bit bitmap stored bottom-up.
    m_out.U32(40);
    m_out.I32(image.width);
    m_out.I32(image.height);
    m_out.U16(1);
    m_out.U16(24);
    m_out.U32(0); // no compression
    m_out.U32(static_cast<uint32_t>(bitsSize));
    // 96 dpi gives 96 / 0.0254 = 3779.5, rounded to 3780.
    const int32_t dotsPerMetre = static_cast<int32_t>(std::lround(Options().dpiX / 0.0254));
    m_out.I32(dotsPerMetre);
    m_out.I32(static_cast<int32_t>(std::lround(Options().dpiY / 0.0254)));
    m_out.U32(0);
    m_out.U32(0);
    std::vector<uint8_t> row(rowBytes, 0);
    // Rows go out last row first, for the bottom-up bitmap.
    for (int y = image.height - 1; y >= 0; --y) {
        const uint8_t *source = image.pixels + static_cast<size_t>(y) * static_cast<size_t>(image.stride);
        for (int x = 0; x < image.width; ++x) {
            // Swaps each pixel's first and third bytes, from RGB to the bitmap's BGR order.
            row[x * 3] = source[x * 3 + 2];
            row[x * 3 + 1] = source[x * 3 + 1];
            row[x * 3 + 2] = source[x * 3];
        }
        m_out.Bytes(row);
    }
    EndRecord();
}

void EmfCanvas::DoSetClipRect(const std::optional<DeviceRect> &clip)
{
    if (m_finished)
        return;
    // The clip lives in a saved state of the device context, so that restoring it removes the
    // clip in every reader; the restore also puts back the objects and text settings of the
    // time it was saved, which are selected again when next needed.
    if (m_clipActive) {
        BeginRecord(emf::RestoreDc);
        // -1 restores the most recently saved state.
        m_out.I32(-1);
        EndRecord();
        ForgetDcState();
        m_clipActive = false;
    }
    if (!clip)
        return;
    BeginRecord(emf::SaveDc);
    EndRecord();
    BeginRecord(emf::IntersectClipRect);
    // Corners are put in order, whichever way round the clip was given.
    Rect({std::min(clip->left, clip->right), std::min(clip->top, clip->bottom), std::max(clip->left, clip->right),
          std::max(clip->top, clip->bottom)});
    EndRecord();
    m_clipActive = true;
}

std::vector<uint8_t> EmfCanvas::Finish()
{
    // A second call writes no new records.
    if (m_finished)
        return m_out.Data();
    if (m_clipActive)
        DoSetClipRect(std::nullopt);
    BeginRecord(emf::Eof);
    m_out.U32(0);  // no palette entries
    m_out.U32(16); // where they would start
    // 8 + 4 + 4 + 4 = 20 bytes.
    m_out.U32(20); // this record's size, repeated at its end
    EndRecord();
    m_finished = true;
    // The header's total bytes, record count and handle count; slots up to 3 give 4 handles,
    // counting slot 0.
    m_out.PatchU32(48, static_cast<uint32_t>(m_out.Size()));
    m_out.PatchU32(52, m_records);
    m_out.PatchU16(56, static_cast<uint16_t>(std::min<size_t>(m_highestSlot + 1, UINT16_MAX)));
    return m_out.Take();
}

} // namespace corvane
