/*
 * Plays enhanced and plain Windows metafiles onto a Canvas and reads their size and description
 * without drawing. SniffMetafile tells the two formats apart, ProbeMetafile takes a picture size
 * and description from the header, and PlayMetafile walks the records, handing each to
 * Player::PlayEmf or Player::PlayWmf. The Player keeps a device context (pen, brush, font, text
 * settings, window and viewport, world transform, clip, current position), a stack of saved copies
 * and a table of created objects. Coordinates pass through one composite affine map that UpdateMap
 * rebuilds after every change. Shapes go straight to the canvas or into a path of figures for
 * later fill, stroke or clip, and each record that fails to decode is counted in the PlayReport as
 * damaged or unknown.
 */
#include "render/metafile_player.h"

#include "render/gdi_charsets.h"
#include "render/metafile_bytes.h"
#include "render/metafile_format.h"
#include "render/view_transform.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <variant>
#include <vector>

namespace corvane {

namespace {

// Used to turn arc angles into Bezier pieces and to turn a rotation in radians into the font's
// escapement in tenths of a degree.
constexpr double Pi = 3.14159265358979323846;

// Limits that keep a damaged or hostile file from exhausting memory: saved states, objects,
// and the pixels of one embedded bitmap.
constexpr size_t MaxSavedStates = 1024;
constexpr size_t MaxObjects = 65535;
// A bitmap of exactly 10000 by 10000 pixels passes this limit; 10001 by 10000 is refused before
// any pixel memory is allocated.
constexpr uint64_t MaxBitmapPixelCount = 100'000'000;

// A coordinate kept in doubles so logical points can pass through scaling and rotation before
// being rounded to target pixels.
struct Point {
    double x = 0;
    double y = 0;
};

// An affine map: x' = m11 x + m21 y + dx, y' = m12 x + m22 y + dy.
struct Affine {
    // Defaults give the identity map, so a default-built Affine leaves points unchanged.
    double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
    Point Map(Point p) const { return {m11 * p.x + m21 * p.y + dx, m12 * p.x + m22 * p.y + dy}; }
    // This map after `first`.
    Affine After(const Affine &first) const
    {
        // Composes so that the result's Map(p) equals Map(first.Map(p)). Example: first is a shift
        // with dx 5 and this map doubles x (m11 2); the result has m11 2 and dx 5 * 2 + 0 = 10, so
        // the point (0, 0) lands on x 10.
        return {first.m11 * m11 + first.m12 * m21, first.m11 * m12 + first.m12 * m22,
                first.m21 * m11 + first.m22 * m21, first.m21 * m12 + first.m22 * m22,
                first.dx * m11 + first.dy * m21 + dx, first.dx * m12 + first.dy * m22 + dy};
    }
};

// The charset is kept beside the font because the 8-bit text records decode their bytes with the
// charset of the selected font.
struct FontObject {
    FontDesc font; // height and width in logical units
    uint8_t charset = 0;
};
// A pen without a colour is a null pen: DrawFigures then strokes nothing, while the single-shape
// canvas calls get it through ApplyPen.
struct PenObject {
    std::optional<Rgb> colour;
    PenStyle style = PenStyle::Solid;
    double width = 0; // logical units; 0 or a cosmetic pen: one pixel
    bool cosmetic = true;
};
// A cross hatch is drawn as a horizontal fill followed by a second pass that ApplyBrush(true)
// makes vertical.
struct BrushObject {
    std::optional<Rgb> colour; // none: hollow
    BrushStyle style = BrushStyle::Solid;
    bool cross = false; // horizontal and vertical hatching, filled as two passes
};
// Stands in for palettes, regions and colour spaces so they still occupy an object slot; selecting
// one leaves the device context unchanged.
struct OtherObject {};
using Object = std::variant<PenObject, BrushObject, FontObject, OtherObject>;

// Everything SaveDc copies and RestoreDc puts back. The defaults are a black one-pixel cosmetic
// pen, a solid white brush, black text, text map mode with unit extents and an identity world
// transform.
struct DcState {
    PenObject pen{Rgb{}, PenStyle::Solid, 0, true};
    BrushObject brush{Rgb{255, 255, 255}, BrushStyle::Solid, false};
    FontObject font{};
    uint32_t textAlign = 0;
    Rgb textColour{};
    // Only the enhanced format consults the map mode; plain metafiles ignore their map mode
    // records and scale through the window instead.
    uint32_t mapMode = gdi::MapText;
    Point windowOrg{0, 0}, windowExt{1, 1}, viewportOrg{0, 0}, viewportExt{1, 1};
    Affine world;
    // No value means the whole target; IntersectClipTarget narrows from the target when this is
    // empty.
    std::optional<DeviceRect> clip; // in target pixels
    Point position;                 // logical
    bool clockwise = false;         // the arc direction
};

// The colour reference keeps red in the low byte. Example: 0x00332211 gives red 0x11, green 0x22
// and blue 0x33; the top byte is dropped.
Rgb FromColourRef(uint32_t c)
{
    return {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c >> 16)};
}

// Only the bits under PenStyleMask are tested. A null style yields no value, which callers turn
// into a pen without colour; the user-defined style is drawn as dashes, the alternate one as dots,
// and any other code as solid.
std::optional<PenStyle> PenStyleOf(uint32_t code)
{
    switch (code & gdi::PenStyleMask) {
    case gdi::PenNull: return std::nullopt;
    case gdi::PenDash: return PenStyle::Dash;
    case gdi::PenDot:
    case gdi::PenAlternate: return PenStyle::Dot;
    case gdi::PenDashDot: return PenStyle::DashDot;
    case gdi::PenDashDotDot: return PenStyle::DashDotDot;
    case gdi::PenUserStyle: return PenStyle::Dash;
    default: return PenStyle::Solid;
    }
}

// The colour is always taken from the reference first, so only the null style clears it and only
// the unhandled styles overwrite it with grey. A cross hatch becomes Horizontal with the cross
// flag; hatch codes not listed become DiagonalCross.
BrushObject MakeBrush(uint32_t style, uint32_t colour, uint32_t hatch)
{
    BrushObject brush;
    brush.colour = FromColourRef(colour);
    switch (style) {
    case gdi::BrushSolid: break;
    case gdi::BrushNull: brush.colour.reset(); break;
    case gdi::BrushHatched:
        switch (hatch) {
        case gdi::HatchHorizontal: brush.style = BrushStyle::Horizontal; break;
        case gdi::HatchVertical: brush.style = BrushStyle::Vertical; break;
        case gdi::HatchForwardDiagonal: brush.style = BrushStyle::ForwardDiagonal; break;
        case gdi::HatchBackwardDiagonal: brush.style = BrushStyle::BackwardDiagonal; break;
        case gdi::HatchCross:
            brush.style = BrushStyle::Horizontal;
            brush.cross = true;
            break;
        default: brush.style = BrushStyle::DiagonalCross; break;
        }
        break;
    default:
        // Pattern brushes: their bitmap is not kept; a grey of middle weight stands for it.
        brush.colour = Rgb{128, 128, 128};
        break;
    }
    return brush;
}

// One embedded bitmap decoded into 24-bit RGB rows, top to bottom.
struct DecodedBitmap {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    RgbImageView View() const { return {width, height, width * 3, pixels.data()}; }
};

// Decodes a device-independent bitmap: the info header (core or extended), its colour table
// and the bits. Uncompressed 1, 4, 8, 16, 24 and 32-bit bitmaps and bit-field masks are read;
// run-length compressed ones are not.
std::optional<DecodedBitmap> DecodeDib(const ByteReader &info, const ByteReader &bits, uint32_t usage)
{
    // The header size picks the layout: 12 bytes is the core header with 16-bit sizes and 3-byte
    // palette entries, 40 or more is the extended one, and anything else is refused.
    const auto headerSize = info.U32(0);
    if (!headerSize)
        return std::nullopt;
    int64_t width = 0, height = 0;
    uint32_t bitCount = 0, compression = 0, coloursUsed = 0;
    size_t paletteEntry = 4;
    if (*headerSize == 12) {
        const auto w = info.U16(4), h = info.U16(6), bc = info.U16(10);
        if (!w || !h || !bc)
            return std::nullopt;
        width = *w;
        height = *h;
        bitCount = *bc;
        paletteEntry = 3;
    } else if (*headerSize >= 40) {
        const auto w = info.I32(4);
        const auto h = info.I32(8);
        const auto bc = info.U16(14);
        const auto c = info.U32(16);
        const auto used = info.U32(32);
        if (!w || !h || !bc || !c || !used)
            return std::nullopt;
        width = *w;
        height = *h;
        bitCount = *bc;
        compression = *c;
        coloursUsed = *used;
    } else {
        return std::nullopt;
    }
    // A negative height marks rows stored top to bottom; a positive one means the first stored row
    // is the bottom of the picture. Example: height -50 gives a top-down bitmap 50 rows tall.
    const bool topDown = height < 0;
    height = std::abs(height);
    if (width <= 0 || height <= 0 || static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > MaxBitmapPixelCount)
        return std::nullopt;
    // Only compression 0 and 3 continue; 3 makes the code read three channel masks for 16 and
    // 32-bit pixels.
    if (compression != 0 && compression != 3)
        return std::nullopt;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
        return std::nullopt;

    // The colour table, or the masks of 16 and 32-bit pixels.
    std::vector<Rgb> palette;
    // The defaults give five bits to each channel of a 16-bit pixel; for 32-bit pixels they are
    // replaced by one byte per channel.
    uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
    if (bitCount == 32)
        masks[0] = 0xFF0000, masks[1] = 0x00FF00, masks[2] = 0x0000FF;
    const size_t tableStart = *headerSize;
    if (bitCount <= 8) {
        // The used-colour count caps the table but may not enlarge it. Example: 8 bits with 0 used
        // reads 256 entries; with 16 used it reads 16, and pixel indexes past 16 come out black.
        const size_t entries = coloursUsed > 0 ? std::min<size_t>(coloursUsed, size_t{1} << bitCount) : size_t{1} << bitCount;
        for (size_t i = 0; i < entries; ++i) {
            if (usage != gdi::DibRgbColours) {
                // Indexes into a palette the file does not carry: shades of grey.
                const uint8_t v = static_cast<uint8_t>(i * 255 / std::max<size_t>(entries - 1, 1));
                palette.push_back({v, v, v});
                continue;
            }
            // Table entries hold blue, green, red in that order (plus one reserved byte in the
            // extended layout), so they are reversed into the Rgb.
            const auto entry = info.Span(tableStart + i * paletteEntry, 3);
            if (!entry)
                return std::nullopt;
            palette.push_back({(*entry)[2], (*entry)[1], (*entry)[0]});
        }
    } else if (compression == 3) {
        for (int i = 0; i < 3; ++i) {
            // With a 40-byte header the three masks sit where the colour table would start; with a
            // longer header they are read from inside the header at offset 40.
            const auto mask = info.U32(*headerSize == 40 ? tableStart + i * 4 : 40 + i * 4);
            if (!mask)
                return std::nullopt;
            masks[i] = *mask;
        }
    }
    // Scales a masked field to 0..255 by shifting it down to bit 0 and dividing by the field's
    // largest value. Example: mask 0x03E0 has shift 5 and max 31, so a pixel with all five bits
    // set gives 31 * 255 / 31 = 255.
    auto channel = [](uint32_t value, uint32_t mask) -> uint8_t {
        if (mask == 0)
            return 0;
        int shift = 0;
        while (((mask >> shift) & 1) == 0)
            ++shift;
        const uint32_t max = mask >> shift;
        return static_cast<uint8_t>(((value & mask) >> shift) * 255 / std::max<uint32_t>(max, 1));
    };

    // Each stored row is padded to a whole number of 32-bit words. Example: width 10 at 4 bits
    // needs 40 bits, so (40 + 31) / 32 * 4 = 8 bytes per row.
    const uint64_t rowBytes = (static_cast<uint64_t>(width) * bitCount + 31) / 32 * 4;
    // Checking the full size of the bits once lets the loop dereference each row span without a
    // further test; the min keeps the product from wrapping when narrowed to size_t.
    if (!bits.Has(0, static_cast<size_t>(std::min<uint64_t>(rowBytes * static_cast<uint64_t>(height), SIZE_MAX))))
        return std::nullopt;
    DecodedBitmap bitmap;
    bitmap.width = static_cast<int>(width);
    bitmap.height = static_cast<int>(height);
    bitmap.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    for (int64_t y = 0; y < height; ++y) {
        // Output rows always run top to bottom, so a bottom-up bitmap is read from its last stored
        // row first.
        const int64_t sourceRow = topDown ? y : height - 1 - y;
        const std::span<const uint8_t> row = *bits.Span(static_cast<size_t>(sourceRow * static_cast<int64_t>(rowBytes)),
                                                        static_cast<size_t>(rowBytes));
        uint8_t *out = bitmap.pixels.data() + static_cast<size_t>(y * width * 3);
        for (int64_t x = 0; x < width; ++x, out += 3) {
            Rgb c{};
            if (bitCount <= 8) {
                const uint64_t bit = static_cast<uint64_t>(x) * bitCount;
                // Pixels fill each byte from its high bits. Example: at 4 bits, x 3 starts at bit
                // 12, so it is byte 1 shifted right by 8 - 4 - 4 = 0 and masked to 0xF, its low
                // nibble.
                const uint32_t index = (row[bit / 8] >> (8 - bitCount - bit % 8)) & ((1u << bitCount) - 1);
                c = index < palette.size() ? palette[index] : Rgb{};
            } else if (bitCount == 24) {
                // 24-bit pixels are stored blue, green, red.
                c = {row[x * 3 + 2], row[x * 3 + 1], row[x * 3]};
            } else {
                uint32_t value = 0;
                // 16 and 32-bit pixels are little-endian words, then split by the masks.
                if (bitCount == 16)
                    value = row[x * 2] | row[x * 2 + 1] << 8;
                else
                    value = row[x * 4] | row[x * 4 + 1] << 8 | row[x * 4 + 2] << 16 |
                            static_cast<uint32_t>(row[x * 4 + 3]) << 24;
                c = {channel(value, masks[0]), channel(value, masks[1]), channel(value, masks[2])};
            }
            out[0] = c.r;
            out[1] = c.g;
            out[2] = c.b;
        }
    }
    return bitmap;
}

// The playing of one file: the device context with its saved states and objects, the mapping
// from logical units to the target, and the path being collected.
class Player {
public:
    // Keeps a reference to the canvas for the whole playing. SetDevicePixelsPerMm must come before
    // SetSource, which rebuilds the map with the current pixels per millimetre, and Begin must
    // come before the first record.
    Player(MetafileFormat format, Canvas &canvas, const DeviceRect &target)
        : m_format(format), m_canvas(canvas), m_target(target)
    {
    }

    // The rectangle, in the units below the logical ones (the reference device's pixels of an
    // enhanced metafile, a plain metafile's logical units), that fills the target.
    void SetSource(double left, double top, double right, double bottom)
    {
        // Builds the scale and shift from source units to target pixels. Example: source 0..100
        // across, target 0..200 across gives m11 2 and dx 0, so source x 50 lands on pixel 100; a
        // zero-width source keeps scale 1.
        m_source = {left, top, right, bottom};
        const double w = right - left, h = bottom - top;
        m_toTarget.m11 = w != 0 ? (m_target.right - m_target.left) / w : 1;
        m_toTarget.m22 = h != 0 ? (m_target.bottom - m_target.top) / h : 1;
        m_toTarget.dx = m_target.left - left * m_toTarget.m11;
        m_toTarget.dy = m_target.top - top * m_toTarget.m22;
        UpdateMap();
    }
    void SetDevicePixelsPerMm(double x, double y)
    {
        // Non-positive values fall back to 96 pixels per inch, about 3.78 pixels per millimetre.
        m_pixelsPerMmX = x > 0 ? x : 96 / 25.4;
        m_pixelsPerMmY = y > 0 ? y : 96 / 25.4;
    }
    // Only presizes the table, capped at MaxObjects; CreateObject grows it when a record names a
    // higher index.
    void SetObjectCount(size_t count) { m_objects.resize(std::min(count, MaxObjects)); }
    // Clips all drawing to the target rectangle, since records may draw outside their frame, and
    // leaves the background transparent because the background mode records are ignored.
    void Begin()
    {
        m_canvas.SetClipRect(m_target);
        m_canvas.SetBackgroundMode(BackgroundMode::Transparent);
    }
    void End() { m_canvas.SetClipRect(std::nullopt); }

    // Filled while playing: SelectObject counts a selection of a missing object as damaged, and
    // PlayMetafile adds the record counts and failures.
    PlayReport report;

    bool PlayEmf(uint32_t type, const ByteReader &r);
    bool PlayWmf(uint16_t function, const ByteReader &r);

private:
    // Mapping.
    void UpdateMap();
    // The only step from logical points to pixels: the composite map followed by DeviceRound.
    DevicePoint ToTarget(Point logical) const
    {
        const Point p = m_map.Map(logical);
        return {DeviceRound(p.x), DeviceRound(p.y)};
    }
    // The length of the image of a logical unit step along x, so it stays correct when the map
    // rotates; it scales pen width, font width and the text advance.
    double ScaleX() const { return std::hypot(m_map.m11, m_map.m12); }
    double ScaleY() const { return std::hypot(m_map.m21, m_map.m22); }
    // True when the map neither rotates nor shears, so a logical ellipse is still an axis-aligned
    // ellipse in pixels and the canvas's own Ellipse can draw it.
    bool AxisAligned() const { return m_map.m12 == 0 && m_map.m21 == 0; }

    // State put into the canvas before drawing.
    void ApplyPen();
    void ApplyBrush(bool second = false);
    void ApplyText();

    // Drawing, or adding to the path when one is being collected.
    void LineTo(Point p);
    void MoveTo(Point p);
    void Polyline(const std::vector<Point> &points);
    void PolylineTo(const std::vector<Point> &points);
    void PolyBezier(const std::vector<Point> &points, bool continueFromPosition);
    void Polygons(const std::vector<std::vector<Point>> &polygons);
    void EllipseBox(Point a, Point b);
    void ArcShape(Point a, Point b, Point start, Point end, int kind); // 0 arc, 1 chord, 2 pie
    void RoundRect(Point a, Point b, double w, double h);
    void Text(Point p, const std::string &utf8, bool updateCp);
    void Bitmap(const DecodedBitmap &bitmap, Point topLeft, Point size, int srcX, int srcY, int srcW, int srcH);
    void PatternFill(Point topLeft, Point size);
    void IntersectClip(Point a, Point b);
    void IntersectClipTarget(DeviceRect r);

    // Figures built in target pixels, drawn as outlines or filled.
    void DrawFigures(const std::vector<DevicePath::Figure> &figures, bool stroke, bool fill);
    void AppendArc(std::vector<DevicePath::Figure> &figures, Point centre, double rx, double ry, double from,
                   double sweep, bool startFigure);

    void SaveDc();
    void RestoreDc(int32_t which);
    void CreateObject(std::optional<uint32_t> index, Object object);
    void SelectObject(uint32_t index);
    void DeleteObject(uint32_t index);

    MetafileFormat m_format;
    Canvas &m_canvas;
    DeviceRect m_target;
    // Source rectangle units to target pixels, set by SetSource; the enhanced clip region record
    // uses it alone because its box is in device units.
    Affine m_toTarget;
    // Rebuilt by UpdateMap after every change to window, viewport, map mode or world transform,
    // and after RestoreDc.
    Affine m_map; // logical units to target pixels
    double m_pixelsPerMmX = 96 / 25.4, m_pixelsPerMmY = 96 / 25.4;
    struct {
        double left = 0, top = 0, right = 1, bottom = 1;
    } m_source;          // the rectangle that fills the target
    // Until a plain metafile sets its window extent, its logical units are taken as the source
    // rectangle's own units.
    bool m_windowSet = false; // a plain metafile set its window's extent
    DcState m_dc;
    // A stack in save order; RestoreDc pops it back to the restored entry.
    std::vector<DcState> m_saved;
    // Indexed by object handle; an empty slot is free, which plain metafiles rely on to place new
    // objects.
    std::vector<std::optional<Object>> m_objects;

    // While true, drawing calls append figures to m_path instead of reaching the canvas; FillPath,
    // StrokePath, StrokeAndFillPath, SelectClipPath, EndPath and AbortPath clear it.
    bool m_inPath = false;
    std::vector<DevicePath::Figure> m_path;
    // The logical start of the latest figure, where CloseFigure moves the current position.
    Point m_pathStart;

    friend PlayReport PlayMetafile(std::span<const uint8_t>, Canvas &, const DeviceRect &);
};

void Player::UpdateMap()
{
    // Logical to page (the world transform of enhanced metafiles), page to device (the map
    // mode), device to target.
    Affine page;
    const DcState &dc = m_dc;
    // Builds a page map for a fixed map mode from units per millimetre. Example: the 0.1 mm mode
    // has 10 units per mm, so at 96 dpi one unit is about 3.78 / 10 = 0.378 pixels, and y is
    // negated so it grows upward.
    auto fixed = [&](double unitsPerMm, bool flipY) {
        page.m11 = m_pixelsPerMmX / unitsPerMm;
        page.m22 = (flipY ? -1 : 1) * m_pixelsPerMmY / unitsPerMm;
        page.dx = dc.viewportOrg.x - dc.windowOrg.x * page.m11;
        page.dy = dc.viewportOrg.y - dc.windowOrg.y * page.m22;
    };
    // The map mode and viewport are not used for plain metafiles; only the window origin and
    // extent and the source rectangle decide the scale.
    if (m_format == MetafileFormat::Wmf) {
        // The window the file sets maps onto its frame (the placeable box); the reader, not the
        // file, owns the viewport. Until a window extent is set, logical units are the box's.
        page.m11 = 1;
        page.m22 = 1;
        // Example: a source 1000 units wide with a window extent of 2000 gives m11 0.5, and the
        // window origin lands on the source's left edge.
        if (m_windowSet && dc.windowExt.x != 0 && dc.windowExt.y != 0) {
            page.m11 = (m_source.right - m_source.left) / dc.windowExt.x;
            page.m22 = (m_source.bottom - m_source.top) / dc.windowExt.y;
            page.dx = m_source.left - dc.windowOrg.x * page.m11;
            page.dy = m_source.top - dc.windowOrg.y * page.m22;
        } else {
            // Without a window extent, logical units equal source units and only the window origin
            // shifts them.
            page.dx = -dc.windowOrg.x;
            page.dy = -dc.windowOrg.y;
        }
        m_map = m_toTarget.After(page);
        return;
    }
    switch (dc.mapMode) {
    case gdi::MapLoMetric: fixed(10, true); break;
    case gdi::MapHiMetric: fixed(100, true); break;
    case gdi::MapLoEnglish: fixed(100 / 25.4, true); break;
    case gdi::MapHiEnglish: fixed(1000 / 25.4, true); break;
    case gdi::MapTwips: fixed(1440 / 25.4, true); break;
    // Anisotropic keeps the two ratios apart; isotropic uses the smaller magnitude for both,
    // keeping each sign. Example: sx 2 and sy -3 become 2 and -2.
    case gdi::MapIsotropic:
    case gdi::MapAnisotropic: {
        double sx = dc.windowExt.x != 0 ? dc.viewportExt.x / dc.windowExt.x : 1;
        double sy = dc.windowExt.y != 0 ? dc.viewportExt.y / dc.windowExt.y : 1;
        if (dc.mapMode == gdi::MapIsotropic) {
            const double s = std::min(std::abs(sx), std::abs(sy));
            sx = sx < 0 ? -s : s;
            sy = sy < 0 ? -s : s;
        }
        page.m11 = sx;
        page.m22 = sy;
        page.dx = dc.viewportOrg.x - dc.windowOrg.x * sx;
        page.dy = dc.viewportOrg.y - dc.windowOrg.y * sy;
        break;
    }
    // Text mode and unknown modes map one logical unit to one reference pixel, shifted by the two
    // origins.
    default:
        page.dx = dc.viewportOrg.x - dc.windowOrg.x;
        page.dy = dc.viewportOrg.y - dc.windowOrg.y;
        break;
    }
    // Points pass through the world transform, then the page map, then the source-to-target map.
    m_map = m_toTarget.After(page.After(dc.world));
}

void Player::ApplyPen()
{
    Pen pen;
    pen.colour = m_dc.pen.colour;
    pen.style = m_dc.pen.style;
    // A cosmetic pen is one pixel wide whatever the map; a geometric one scales with the geometric
    // mean of the two axis scales. Example: width 3 with both scales 2 gives 6 pixels.
    const double width = m_dc.pen.cosmetic ? 1.0 : m_dc.pen.width * std::sqrt(ScaleX() * ScaleY());
    // The width is capped at 10000 pixels and never falls below 1.
    pen.width = std::max(1, static_cast<int>(std::lround(std::min(width, 10000.0))));
    // The pen is only set when it differs, so repeated shapes with the same pen cost no canvas
    // change.
    if (!(m_canvas.CurrentPen() == pen))
        m_canvas.SetPen(pen);
}

void Player::ApplyBrush(bool second)
{
    Brush brush;
    const BrushObject &b = m_dc.brush;
    brush.colour = b.colour.value_or(Rgb{});
    // A brush without a colour always fills hollow; the second pass of a cross hatch forces the
    // vertical style.
    brush.style = !b.colour ? BrushStyle::Hollow : second ? BrushStyle::Vertical : b.style;
    if (!(m_canvas.CurrentBrush() == brush))
        m_canvas.SetBrush(brush);
}

void Player::ApplyText()
{
    FontDesc font = m_dc.font.font;
    const double sy = ScaleY();
    // Text far larger than the picture shows nothing of itself and costs the raster canvas
    // dearly; it is kept to a few times the target's size.
    const double largest = 4.0 * std::max({m_target.right - m_target.left, m_target.bottom - m_target.top, 16});
    // Example: a target 300 by 200 allows 4 * 300 = 1200 pixels of height, so a mapped height of
    // -5000 is clamped to -1200; the sign of the height survives the clamp.
    font.height = DeviceRound(std::clamp(font.height * sy, -largest, largest));
    // A small non-zero font that rounds to zero keeps a height of 1 with its original sign instead
    // of falling to zero.
    if (font.height == 0 && m_dc.font.font.height != 0)
        font.height = m_dc.font.font.height < 0 ? -1 : 1;
    font.width = DeviceRound(std::clamp(std::abs(font.width * ScaleX()), 0.0, 1e5));
    // A map that turns the page turns the text with it; one that mirrors the vertical axis
    // (the metric map modes) keeps text upright, as the platform does.
    const double turn = std::atan2(-m_map.m12, m_map.m11) * 180 / Pi;
    font.escapement = static_cast<int>(std::lround(m_dc.font.font.escapement + turn * 10)) % 3600;
    if (!(m_canvas.CurrentFont() == font))
        m_canvas.SetFont(font);
    // Only the horizontal and vertical alignment bits reach the canvas; the update-position bit is
    // handled by Text.
    const uint32_t align = m_dc.textAlign & (TextAlignHorizontalMask | TextAlignVerticalMask);
    if (m_canvas.CurrentTextAlign() != align)
        m_canvas.SetTextAlign(align);
    if (!(m_canvas.CurrentTextColour() == m_dc.textColour))
        m_canvas.SetTextColour(m_dc.textColour);
}

// In a path each move starts a new open figure at the mapped point.
void Player::MoveTo(Point p)
{
    m_dc.position = p;
    if (m_inPath) {
        m_path.push_back({ToTarget(p), {}, {}, false});
        m_pathStart = p;
    }
}

// In a path a line with no figure yet starts one at the current position, so a path may begin with
// a line; outside a path it is drawn at once.
void Player::LineTo(Point p)
{
    const Point from = m_dc.position;
    m_dc.position = p;
    if (m_inPath) {
        if (m_path.empty())
            m_path.push_back({ToTarget(from), {}, {}, false});
        m_path.back().segments.push_back(DevicePath::Segment::Line);
        m_path.back().points.push_back(ToTarget(p));
        return;
    }
    ApplyPen();
    m_canvas.MoveTo(ToTarget(from));
    m_canvas.LineTo(ToTarget(p));
}

// The current position is never changed: in a path the calls through MoveTo and LineTo move it, so
// it is put back afterwards.
void Player::Polyline(const std::vector<Point> &points)
{
    if (points.empty())
        return;
    const Point saved = m_dc.position;
    if (m_inPath) {
        MoveTo(points[0]);
        for (size_t i = 1; i < points.size(); ++i)
            LineTo(points[i]);
        m_dc.position = saved;
        return;
    }
    ApplyPen();
    m_canvas.MoveTo(ToTarget(points[0]));
    for (size_t i = 1; i < points.size(); ++i)
        m_canvas.LineTo(ToTarget(points[i]));
}

// Each point becomes the new current position, so the next record continues from the last one.
void Player::PolylineTo(const std::vector<Point> &points)
{
    for (const Point &p : points)
        LineTo(p);
}

// Points are consumed in groups of three (two controls and an end); a trailing group of one or two
// is ignored. Without continuation the first point is the start and the current position stays as
// it was.
void Player::PolyBezier(const std::vector<Point> &points, bool continueFromPosition)
{
    size_t first = 0;
    Point start = m_dc.position;
    if (!continueFromPosition) {
        if (points.empty())
            return;
        start = points[0];
        first = 1;
    }
    std::vector<DevicePoint> mapped;
    for (size_t i = first; i + 2 < points.size(); i += 3) {
        mapped.push_back(ToTarget(points[i]));
        mapped.push_back(ToTarget(points[i + 1]));
        mapped.push_back(ToTarget(points[i + 2]));
    }
    if (m_inPath) {
        // A continued curve joins the last figure when there is one; otherwise, and for a curve
        // with its own start, a new figure begins.
        if (!continueFromPosition || m_path.empty())
            m_path.push_back({ToTarget(start), {}, {}, false});
        for (size_t i = 0; i < mapped.size(); i += 3)
            m_path.back().segments.push_back(DevicePath::Segment::Bezier);
        m_path.back().points.insert(m_path.back().points.end(), mapped.begin(), mapped.end());
    } else if (!mapped.empty()) {
        ApplyPen();
        m_canvas.MoveTo(ToTarget(start));
        m_canvas.PolyBezierTo(mapped);
    }
    // Only continued curves move the position, to the end of the last whole curve. Example: 7
    // points from the current position give 7 / 3 * 3 - 1 = 5, so the position becomes the sixth
    // point and the seventh is dropped.
    if (continueFromPosition && points.size() >= 3)
        m_dc.position = points[first + (points.size() - first) / 3 * 3 - 1];
}

// Each non-empty polygon becomes a closed figure; empty ones are skipped, so an all-empty record
// draws nothing.
void Player::Polygons(const std::vector<std::vector<Point>> &polygons)
{
    std::vector<DevicePath::Figure> figures;
    for (const std::vector<Point> &polygon : polygons) {
        if (polygon.empty())
            continue;
        DevicePath::Figure figure{ToTarget(polygon[0]), {}, {}, true};
        for (size_t i = 1; i < polygon.size(); ++i) {
            figure.segments.push_back(DevicePath::Segment::Line);
            figure.points.push_back(ToTarget(polygon[i]));
        }
        figures.push_back(std::move(figure));
    }
    if (m_inPath) {
        m_path.insert(m_path.end(), figures.begin(), figures.end());
        return;
    }
    if (figures.size() == 1) {
        // One polygon goes to the canvas as such, outline and fill in one call.
        std::vector<DevicePoint> points{figures[0].start};
        points.insert(points.end(), figures[0].points.begin(), figures[0].points.end());
        ApplyPen();
        ApplyBrush();
        m_canvas.Polygon(points);
        if (m_dc.brush.cross) {
            // The second, vertical pass of a cross hatch uses a null pen so the outline is not
            // drawn twice.
            m_canvas.SetPen(Pen{std::nullopt, PenStyle::Solid, 1});
            ApplyBrush(true);
            m_canvas.Polygon(points);
        }
        return;
    }
    // Several polygons go through DrawFigures so they fill as one path and holes can show.
    DrawFigures(figures, true, true);
}

void Player::DrawFigures(const std::vector<DevicePath::Figure> &figures, bool stroke, bool fill)
{
    // Filling is skipped for a hollow brush; a cross hatch fills twice, each pass building the
    // whole path again on the canvas.
    if (fill && m_dc.brush.colour) {
        for (int pass = 0; pass < (m_dc.brush.cross ? 2 : 1); ++pass) {
            ApplyBrush(pass == 1);
            m_canvas.BeginPath();
            for (const DevicePath::Figure &figure : figures) {
                m_canvas.MoveTo(figure.start);
                size_t next = 0;
                for (const DevicePath::Segment segment : figure.segments) {
                    // Segments consume points in order, one for a line and three for a curve; a
                    // segment whose points are missing is passed over instead of reading past the
                    // list.
                    if (segment == DevicePath::Segment::Line && next < figure.points.size()) {
                        m_canvas.LineTo(figure.points[next]);
                        next += 1;
                    } else if (segment == DevicePath::Segment::Bezier && next + 3 <= figure.points.size()) {
                        m_canvas.PolyBezierTo(std::span(figure.points).subspan(next, 3));
                        next += 3;
                    }
                }
            }
            m_canvas.EndPath();
            m_canvas.FillPath();
        }
    }
    // The stroke is drawn figure by figure after the fill so the outline lies on top; a null pen
    // draws nothing.
    if (!stroke || !m_dc.pen.colour)
        return;
    ApplyPen();
    for (const DevicePath::Figure &figure : figures) {
        m_canvas.MoveTo(figure.start);
        size_t next = 0;
        for (const DevicePath::Segment segment : figure.segments) {
            if (segment == DevicePath::Segment::Line && next < figure.points.size()) {
                m_canvas.LineTo(figure.points[next]);
                next += 1;
            } else if (segment == DevicePath::Segment::Bezier && next + 3 <= figure.points.size()) {
                m_canvas.PolyBezierTo(std::span(figure.points).subspan(next, 3));
                next += 3;
            }
        }
        // Closed figures get a final line back to their start; open ones, such as an arc, stay
        // open.
        if (figure.closed)
            m_canvas.LineTo(figure.start);
    }
}

void Player::AppendArc(std::vector<DevicePath::Figure> &figures, Point centre, double rx, double ry, double from,
                       double sweep, bool startFigure)
{
    // Angles turn counter-clockwise as seen with the vertical axis pointing down; each piece of
    // at most a quarter turn is one Bezier segment.
    auto at = [&](double a) { return Point{centre.x + rx * std::cos(a), centre.y - ry * std::sin(a)}; };
    // Example: a full turn gives ceil(4 - 1e-9) = 4 pieces and three quarters give 3; the small
    // subtraction keeps an exact quarter turn from rounding up to 2 pieces.
    const int pieces = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / (Pi / 2) - 1e-9)));
    const double step = sweep / pieces;
    // The usual length of the control arms for a Bezier copy of a circular arc, about 0.5523 of
    // the radius for a quarter turn, scaled per axis by rx and ry.
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    // When not starting a figure, the arc is joined to the end of the last figure with a straight
    // line; pies and round rectangle corners rely on this.
    if (startFigure || figures.empty())
        figures.push_back({ToTarget(at(from)), {}, {}, false});
    else {
        figures.back().segments.push_back(DevicePath::Segment::Line);
        figures.back().points.push_back(ToTarget(at(from)));
    }
    for (int i = 0; i < pieces; ++i) {
        const double a0 = from + i * step, a1 = a0 + step;
        const Point p0 = at(a0), p3 = at(a1);
        const Point p1{p0.x - k * rx * std::sin(a0), p0.y - k * ry * std::cos(a0)};
        const Point p2{p3.x + k * rx * std::sin(a1), p3.y + k * ry * std::cos(a1)};
        figures.back().segments.push_back(DevicePath::Segment::Bezier);
        figures.back().points.push_back(ToTarget(p1));
        figures.back().points.push_back(ToTarget(p2));
        figures.back().points.push_back(ToTarget(p3));
    }
}

void Player::EllipseBox(Point a, Point b)
{
    // The canvas's own ellipse is used only outside a path and when the map keeps the axes;
    // otherwise the ellipse becomes four closed Bezier pieces in target pixels.
    if (!m_inPath && AxisAligned()) {
        const DevicePoint p = ToTarget(a), q = ToTarget(b);
        ApplyPen();
        ApplyBrush();
        const DeviceRect box{std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y)};
        m_canvas.Ellipse(box);
        if (m_dc.brush.cross) {
            m_canvas.SetPen(Pen{std::nullopt, PenStyle::Solid, 1});
            ApplyBrush(true);
            m_canvas.Ellipse(box);
        }
        return;
    }
    std::vector<DevicePath::Figure> figures;
    AppendArc(figures, {(a.x + b.x) / 2, (a.y + b.y) / 2}, std::abs(b.x - a.x) / 2, std::abs(b.y - a.y) / 2, 0, 2 * Pi,
              true);
    figures.back().closed = true;
    if (m_inPath)
        m_path.insert(m_path.end(), figures.begin(), figures.end());
    else
        DrawFigures(figures, true, true);
}

void Player::ArcShape(Point a, Point b, Point start, Point end, int kind)
{
    const Point centre{(a.x + b.x) / 2, (a.y + b.y) / 2};
    const double rx = std::abs(b.x - a.x) / 2, ry = std::abs(b.y - a.y) / 2;
    // A box with no width or height draws nothing.
    if (rx == 0 || ry == 0)
        return;
    // The angles of the radials through the start and end points, on the ellipse's own scale.
    const double from = std::atan2(-(start.y - centre.y) / ry, (start.x - centre.x) / rx);
    const double to = std::atan2(-(end.y - centre.y) / ry, (end.x - centre.x) / rx);
    // The sweep always runs in the arc direction and is never zero. Example counter-clockwise:
    // from pi/2 to 0 gives -pi/2, raised to 3pi/2; clockwise from 0 to pi/2 gives pi/2, lowered to
    // -3pi/2; equal angles give a full turn.
    double sweep = to - from;
    if (m_dc.clockwise) {
        if (sweep >= 0)
            sweep -= 2 * Pi;
    } else if (sweep <= 0) {
        sweep += 2 * Pi;
    }
    std::vector<DevicePath::Figure> figures;
    // A pie starts a closed figure at the centre and joins the arc to it with a line, so closing
    // draws the second radius; a chord closes straight between the arc's ends; an arc is never
    // filled.
    if (kind == 2) {
        figures.push_back({ToTarget(centre), {}, {}, true});
        AppendArc(figures, centre, rx, ry, from, sweep, false);
    } else {
        AppendArc(figures, centre, rx, ry, from, sweep, true);
        figures.back().closed = kind == 1;
    }
    if (m_inPath)
        m_path.insert(m_path.end(), figures.begin(), figures.end());
    else
        DrawFigures(figures, true, kind != 0);
}

void Player::RoundRect(Point a, Point b, double w, double h)
{
    const double left = std::min(a.x, b.x), right = std::max(a.x, b.x);
    const double top = std::min(a.y, b.y), bottom = std::max(a.y, b.y);
    // Corner radii are half the given sizes, capped at half the box. Example: corner width 20 on a
    // box 10 wide gives rx 5, so the ends become half ellipses.
    const double rx = std::min(std::abs(w) / 2, (right - left) / 2), ry = std::min(std::abs(h) / 2, (bottom - top) / 2);
    std::vector<DevicePath::Figure> figures;
    // Quarter arcs run counter-clockwise from the top-right corner; each later one joins the
    // previous with a straight edge, and closing adds the right edge.
    AppendArc(figures, {right - rx, top + ry}, rx, ry, 0, Pi / 2, true);
    AppendArc(figures, {left + rx, top + ry}, rx, ry, Pi / 2, Pi / 2, false);
    AppendArc(figures, {left + rx, bottom - ry}, rx, ry, Pi, Pi / 2, false);
    AppendArc(figures, {right - rx, bottom - ry}, rx, ry, 3 * Pi / 2, Pi / 2, false);
    figures.back().closed = true;
    if (m_inPath)
        m_path.insert(m_path.end(), figures.begin(), figures.end());
    else
        DrawFigures(figures, true, true);
}

void Player::Text(Point p, const std::string &utf8, bool updateCp)
{
    if (utf8.empty())
        return;
    ApplyText();
    // With the update-position bit the record's point is ignored and text starts at the current
    // position.
    const Point at = updateCp ? m_dc.position : p;
    m_canvas.TextOut(ToTarget(at), utf8);
    if (updateCp) {
        // The advance is measured in pixels and turned back into logical units. Example: 120
        // pixels of text with ScaleX 2 moves the position 60 units right.
        const double width = m_canvas.TextExtent(utf8).width;
        const double scale = ScaleX();
        if (scale > 0)
            m_dc.position.x += width / scale;
    }
}

void Player::Bitmap(const DecodedBitmap &bitmap, Point topLeft, Point size, int srcX, int srcY, int srcW, int srcH)
{
    // The part of the bitmap the record names, cut out when it is not the whole.
    const DecodedBitmap *source = &bitmap;
    DecodedBitmap part;
    // The source rectangle is clamped into the bitmap. Example: a 100 wide bitmap with srcX 90 and
    // srcW 20 keeps a width of 10; an empty result draws nothing.
    srcX = std::clamp(srcX, 0, bitmap.width);
    srcY = std::clamp(srcY, 0, bitmap.height);
    srcW = std::clamp(srcW, 0, bitmap.width - srcX);
    srcH = std::clamp(srcH, 0, bitmap.height - srcY);
    if (srcW == 0 || srcH == 0)
        return;
    if (srcX != 0 || srcY != 0 || srcW != bitmap.width || srcH != bitmap.height) {
        part.width = srcW;
        part.height = srcH;
        part.pixels.resize(static_cast<size_t>(srcW) * static_cast<size_t>(srcH) * 3);
        for (int y = 0; y < srcH; ++y)
            std::copy_n(bitmap.pixels.data() + (static_cast<size_t>(srcY + y) * bitmap.width + srcX) * 3,
                        static_cast<size_t>(srcW) * 3, part.pixels.data() + static_cast<size_t>(y) * srcW * 3);
        source = &part;
    }
    // Only the two mapped corners are passed, so a rotated map still gives an axis-aligned
    // destination; corners are passed as mapped, so their order may be reversed.
    const DevicePoint a = ToTarget(topLeft), b = ToTarget({topLeft.x + size.x, topLeft.y + size.y});
    m_canvas.StretchBitmap(source->View(), {a.x, a.y, b.x, b.y});
}

// Fills a rectangle with the brush alone: a hollow brush draws nothing, and the pen is nulled
// during the fill and then restored. Blits without a bitmap, PatBlt and SetPixel use it.
void Player::PatternFill(Point topLeft, Point size)
{
    if (!m_dc.brush.colour)
        return;
    const Pen saved = m_canvas.CurrentPen();
    m_canvas.SetPen(Pen{std::nullopt, PenStyle::Solid, 1});
    ApplyBrush();
    const DevicePoint a = ToTarget(topLeft), b = ToTarget({topLeft.x + size.x, topLeft.y + size.y});
    const DevicePoint corners[] = {a, {b.x, a.y}, b, {a.x, b.y}};
    m_canvas.Polygon(corners);
    m_canvas.SetPen(saved);
}

void Player::IntersectClipTarget(DeviceRect r)
{
    const DeviceRect base = m_dc.clip.value_or(m_target);
    // The new box is normalised and intersected with the current clip, or the target when there is
    // none. Example: current 0,0,100,100 and new 50,120,80,150 give top 120 and bottom 100.
    DeviceRect clip{std::max(base.left, std::min(r.left, r.right)), std::max(base.top, std::min(r.top, r.bottom)),
                    std::min(base.right, std::max(r.left, r.right)), std::min(base.bottom, std::max(r.top, r.bottom))};
    // An empty intersection collapses to a zero-size box instead of inverting, so later clips stay
    // empty.
    if (clip.right < clip.left)
        clip.right = clip.left;
    if (clip.bottom < clip.top)
        clip.bottom = clip.top;
    m_dc.clip = clip;
    m_canvas.SetClipRect(clip);
}

void Player::IntersectClip(Point a, Point b)
{
    const DevicePoint p = ToTarget(a), q = ToTarget(b);
    IntersectClipTarget({p.x, p.y, q.x, q.y});
}

void Player::SaveDc()
{
    // Saves past MaxSavedStates are not pushed, so their matching restores refer to older states.
    if (m_saved.size() < MaxSavedStates)
        m_saved.push_back(m_dc);
}

void Player::RestoreDc(int32_t which)
{
    // Negative: that many states back; positive: the state saved as that number.
    size_t keep = 0;
    // Example with three saved states: -1 keeps 2 and restores the last saved, clearing the stack
    // to 2; 1 restores the first saved and empties the stack. Numbers outside the stack do
    // nothing.
    if (which < 0) {
        const size_t back = static_cast<size_t>(-static_cast<int64_t>(which));
        if (back > m_saved.size())
            return;
        keep = m_saved.size() - back;
    } else {
        if (which == 0 || static_cast<size_t>(which) > m_saved.size())
            return;
        keep = static_cast<size_t>(which) - 1;
    }
    m_dc = m_saved[keep];
    m_saved.resize(keep);
    // The map and the canvas clip are derived from the device context, so both are applied again.
    UpdateMap();
    m_canvas.SetClipRect(m_dc.clip.value_or(m_target));
}

void Player::CreateObject(std::optional<uint32_t> index, Object object)
{
    if (!index) {
        // Plain metafiles put a new object into the lowest free slot.
        const auto free = std::find_if(m_objects.begin(), m_objects.end(), [](const auto &o) { return !o; });
        if (free == m_objects.end()) {
            if (m_objects.size() >= MaxObjects)
                return;
            m_objects.emplace_back(std::move(object));
        } else {
            *free = std::move(object);
        }
        return;
    }
    // Enhanced records name their slot; indexes at or past MaxObjects are dropped, and a higher
    // index grows the table.
    if (*index >= MaxObjects)
        return;
    if (*index >= m_objects.size())
        m_objects.resize(*index + 1);
    m_objects[*index] = std::move(object);
}

void Player::SelectObject(uint32_t index)
{
    // Stock objects exist only in the enhanced format; the plain one looks every index up in the
    // table.
    if (m_format == MetafileFormat::Emf && (index & emf::StockObject)) {
        switch (index) {
        case emf::StockWhiteBrush: m_dc.brush = {Rgb{255, 255, 255}, BrushStyle::Solid, false}; break;
        // The three stock indexes between the white and black brushes give the greys 192, 128 and
        // 64.
        case 0x80000001: m_dc.brush = {Rgb{192, 192, 192}, BrushStyle::Solid, false}; break;
        case 0x80000002: m_dc.brush = {Rgb{128, 128, 128}, BrushStyle::Solid, false}; break;
        case 0x80000003: m_dc.brush = {Rgb{64, 64, 64}, BrushStyle::Solid, false}; break;
        case emf::StockBlackBrush: m_dc.brush = {Rgb{0, 0, 0}, BrushStyle::Solid, false}; break;
        case emf::StockNullBrush: m_dc.brush = {std::nullopt, BrushStyle::Solid, false}; break;
        case emf::StockWhitePen: m_dc.pen = {Rgb{255, 255, 255}, PenStyle::Solid, 0, true}; break;
        case emf::StockBlackPen: m_dc.pen = {Rgb{0, 0, 0}, PenStyle::Solid, 0, true}; break;
        case emf::StockNullPen: m_dc.pen = {std::nullopt, PenStyle::Solid, 0, true}; break;
        default:
            // The stock fonts: the system's default face at a common size.
            if (index >= 0x8000000A && index <= 0x80000011)
                m_dc.font = FontObject{FontDesc{-16, 0, 0, 400, false, false, false, "Arial"}, gdi::DefaultCharset};
            break;
        }
        return;
    }
    // Selecting an index with no object is counted as damage here, although the record itself
    // still decodes.
    if (index >= m_objects.size() || !m_objects[index]) {
        ++report.damaged;
        return;
    }
    const Object &object = *m_objects[index];
    if (const auto *pen = std::get_if<PenObject>(&object))
        m_dc.pen = *pen;
    else if (const auto *brush = std::get_if<BrushObject>(&object))
        m_dc.brush = *brush;
    else if (const auto *font = std::get_if<FontObject>(&object))
        m_dc.font = *font;
}

void Player::DeleteObject(uint32_t index)
{
    // Only frees the slot; whatever was selected from it stays in the device context.
    if (index < m_objects.size())
        m_objects[index].reset();
}

// Reads a LOGFONT's fields after the height and width, as both formats lay them out (the
// enhanced one with 32-bit numbers, the plain one with 16-bit ones).
FontObject ReadFont(const ByteReader &r, size_t at, bool wide)
{
    FontObject font;
    // Field index 3 is never read; weight is field 4, so five numbers precede the byte fields (20
    // bytes wide, 10 narrow).
    auto number = [&](size_t index) -> int {
        if (wide)
            return r.I32(at + index * 4).value_or(0);
        return r.I16(at + index * 2).value_or(0);
    };
    font.font.height = number(0);
    font.font.width = number(1);
    font.font.escapement = number(2);
    font.font.weight = number(4);
    const size_t bytes = at + (wide ? 20 : 10);
    font.font.italic = r.U8(bytes).value_or(0) != 0;
    font.font.underline = r.U8(bytes + 1).value_or(0) != 0;
    font.font.strikeOut = r.U8(bytes + 2).value_or(0) != 0;
    font.charset = r.U8(bytes + 3).value_or(0);
    // Four more bytes follow the charset before the face name, which is at most 32 characters and
    // stops at the first zero.
    const size_t face = bytes + 8;
    if (wide) {
        std::u16string name;
        for (size_t i = 0; i < 32; ++i) {
            const auto c = r.U16(face + i * 2);
            if (!c || *c == 0)
                break;
            name.push_back(static_cast<char16_t>(*c));
        }
        font.font.face = Utf16ToUtf8(name);
    } else {
        std::string name;
        for (size_t i = 0; i < 32; ++i) {
            const auto c = r.U8(face + i);
            if (!c || *c == 0)
                break;
            name.push_back(static_cast<char>(*c));
        }
        font.font.face = DecodeCharsetText(name, 0);
    }
    // An empty or unreadable face name becomes Arial.
    if (font.font.face.empty())
        font.font.face = "Arial";
    return font;
}

// Returns false only when the record cannot be decoded or its type is not handled; PlayMetafile
// then counts it as damaged or unknown. Offsets are from the record's start, whose first 8 bytes
// are type and size.
bool Player::PlayEmf(uint32_t type, const ByteReader &r)
{
    // Points in a record's body, 16 or 32-bit, from `at`; nothing when the record is too short.
    auto points = [&](size_t at, uint32_t count, bool narrow) -> std::optional<std::vector<Point>> {
        const size_t size = narrow ? 4 : 8;
        // One length check covers every point, so the reads in the loop are dereferenced without
        // testing.
        if (!r.Has(at, static_cast<size_t>(count) * size))
            return std::nullopt;
        std::vector<Point> out(count);
        for (uint32_t i = 0; i < count; ++i) {
            if (narrow)
                out[i] = {static_cast<double>(*r.I16(at + i * 4)), static_cast<double>(*r.I16(at + i * 4 + 2))};
            else
                out[i] = {static_cast<double>(*r.I32(at + i * 8)), static_cast<double>(*r.I32(at + i * 8 + 4))};
        }
        return out;
    };
    auto point = [&](size_t at) -> std::optional<Point> {
        const auto x = r.I32(at), y = r.I32(at + 4);
        if (!x || !y)
            return std::nullopt;
        return Point{static_cast<double>(*x), static_cast<double>(*y)};
    };
    auto u32 = [&](size_t at) { return r.U32(at); };

    switch (type) {
    case emf::Header:
    case emf::Eof:
    case emf::SetBkMode:
    case emf::SetBkColor:
    case emf::SetPolyFillMode:
    case emf::SetRop2:
    case emf::SetStretchBltMode:
    case emf::SetMiterLimit:
    case emf::SetIcmMode:
    case emf::SetBrushOrgEx:
    case emf::SetMapperFlags:
    case emf::SetLayout:
    case emf::SetTextJustification:
    case emf::GdiComment:
    case emf::FlattenPath:
    case emf::WidenPath:
    case emf::SetMetaRgn:
    case emf::RealizePalette:
    case emf::SelectPalette:
    case emf::ExcludeClipRect:
        // The background stays transparent, fills follow the even-odd rule, and the rest of
        // these settings change nothing the Canvas can show.
        return true;
    // The window and viewport records carry one point after the record header.
    case emf::SetWindowExtEx:
    case emf::SetWindowOrgEx:
    case emf::SetViewportExtEx:
    case emf::SetViewportOrgEx: {
        const auto p = point(8);
        if (!p)
            return false;
        Point &target = type == emf::SetWindowExtEx    ? m_dc.windowExt
                        : type == emf::SetWindowOrgEx  ? m_dc.windowOrg
                        : type == emf::SetViewportExtEx ? m_dc.viewportExt
                                                        : m_dc.viewportOrg;
        target = *p;
        UpdateMap();
        return true;
    }
    case emf::SetMapMode: {
        const auto mode = u32(8);
        if (!mode)
            return false;
        m_dc.mapMode = *mode;
        UpdateMap();
        return true;
    }
    case emf::SetWorldTransform:
    case emf::ModifyWorldTransform: {
        // Six floats make the matrix; a short record or a non-finite value rejects it without
        // changing the transform.
        float f[6];
        for (int i = 0; i < 6; ++i) {
            const auto v = r.F32(8 + i * 4);
            if (!v || !std::isfinite(*v))
                return false;
            f[i] = *v;
        }
        const Affine x{f[0], f[1], f[2], f[3], f[4], f[5]};
        // Without a mode field the record replaces the transform, taking the default branch.
        uint32_t mode = 4;
        if (type == emf::ModifyWorldTransform) {
            const auto m = u32(32);
            if (!m)
                return false;
            mode = *m;
        }
        switch (mode) {
        case 1: m_dc.world = Affine{}; break;
        case 2: m_dc.world = m_dc.world.After(x); break; // the new one applies first
        // Here the record's matrix applies after the current transform.
        case 3: m_dc.world = x.After(m_dc.world); break;
        default: m_dc.world = x; break;
        }
        UpdateMap();
        return true;
    }
    case emf::SetArcDirection: {
        const auto d = u32(8);
        if (!d)
            return false;
        // Only the value 2 selects clockwise; any other value makes arcs turn counter-clockwise.
        m_dc.clockwise = *d == 2;
        return true;
    }
    case emf::SaveDc: SaveDc(); return true;
    case emf::RestoreDc: {
        const auto which = r.I32(8);
        if (!which)
            return false;
        RestoreDc(*which);
        return true;
    }
    case emf::SetTextAlign: {
        const auto a = u32(8);
        if (!a)
            return false;
        m_dc.textAlign = *a;
        return true;
    }
    case emf::SetTextColor: {
        const auto c = u32(8);
        if (!c)
            return false;
        m_dc.textColour = FromColourRef(*c);
        return true;
    }
    case emf::MoveToEx: {
        const auto p = point(8);
        if (!p)
            return false;
        MoveTo(*p);
        return true;
    }
    case emf::LineTo: {
        const auto p = point(8);
        if (!p)
            return false;
        LineTo(*p);
        return true;
    }
    case emf::Polyline:
    case emf::Polyline16:
    case emf::PolylineTo:
    case emf::PolylineTo16:
    case emf::Polygon:
    case emf::Polygon16:
    case emf::PolyBezier:
    case emf::PolyBezier16:
    case emf::PolyBezierTo:
    case emf::PolyBezierTo16: {
        const bool narrow = type == emf::Polyline16 || type == emf::PolylineTo16 || type == emf::Polygon16 ||
                            type == emf::PolyBezier16 || type == emf::PolyBezierTo16;
        // The point count sits at offset 24 and the points start at 28, four or eight bytes each.
        const auto count = u32(24);
        if (!count)
            return false;
        const auto list = points(28, *count, narrow);
        if (!list)
            return false;
        switch (type) {
        case emf::Polyline:
        case emf::Polyline16: Polyline(*list); break;
        case emf::PolylineTo:
        case emf::PolylineTo16: PolylineTo(*list); break;
        case emf::Polygon:
        case emf::Polygon16: Polygons({*list}); break;
        case emf::PolyBezier:
        case emf::PolyBezier16: PolyBezier(*list, false); break;
        default: PolyBezier(*list, true); break;
        }
        return true;
    }
    case emf::PolyPolyline:
    case emf::PolyPolyline16:
    case emf::PolyPolygon:
    case emf::PolyPolygon16: {
        const bool narrow = type == emf::PolyPolyline16 || type == emf::PolyPolygon16;
        const auto polys = u32(24), total = u32(28);
        // The per-polygon counts start at 32, followed by all the points together.
        if (!polys || !total || !r.Has(32, static_cast<size_t>(*polys) * 4))
            return false;
        const auto all = points(32 + static_cast<size_t>(*polys) * 4, *total, narrow);
        if (!all)
            return false;
        std::vector<std::vector<Point>> lists;
        size_t used = 0;
        for (uint32_t i = 0; i < *polys; ++i) {
            const uint32_t n = *u32(32 + i * 4);
            // The counts must not run past the total. Example: counts 3 and 4 with total 7 split
            // points 0..2 and 3..6; a count of 5 after 3 with total 7 rejects the record.
            if (n > all->size() - used)
                return false;
            lists.emplace_back(all->begin() + static_cast<ptrdiff_t>(used), all->begin() + static_cast<ptrdiff_t>(used + n));
            used += n;
        }
        if (type == emf::PolyPolygon || type == emf::PolyPolygon16) {
            Polygons(lists);
        } else {
            for (const std::vector<Point> &list : lists)
                Polyline(list);
        }
        return true;
    }
    case emf::Rectangle:
    case emf::Ellipse: {
        const auto a = point(8), b = point(16);
        if (!a || !b)
            return false;
        if (type == emf::Ellipse)
            EllipseBox(*a, *b);
        else
            Polygons({{*a, {b->x, a->y}, *b, {a->x, b->y}}});
        return true;
    }
    case emf::RoundRect: {
        const auto a = point(8), b = point(16), corner = point(24);
        if (!a || !b || !corner)
            return false;
        RoundRect(*a, *b, corner->x, corner->y);
        return true;
    }
    case emf::Arc:
    case emf::Chord:
    case emf::Pie: {
        const auto a = point(8), b = point(16), start = point(24), end = point(32);
        if (!a || !b || !start || !end)
            return false;
        ArcShape(*a, *b, *start, *end, type == emf::Arc ? 0 : type == emf::Chord ? 1 : 2);
        return true;
    }
    case emf::BeginPath:
        // Any earlier unfinished path is discarded.
        m_inPath = true;
        m_path.clear();
        return true;
    // The path is kept for a later fill, stroke or clip record.
    case emf::EndPath: m_inPath = false; return true;
    case emf::AbortPath:
        m_inPath = false;
        m_path.clear();
        return true;
    case emf::CloseFigure:
        // Closing marks the last figure and moves the position back to where it began; with no
        // figure it does nothing.
        if (!m_path.empty()) {
            m_path.back().closed = true;
            m_dc.position = m_pathStart;
        }
        return true;
    case emf::FillPath:
    case emf::StrokePath:
    case emf::StrokeAndFillPath: {
        m_inPath = false;
        // The path is moved out and cleared, so a second fill without a new path draws nothing.
        std::vector<DevicePath::Figure> figures = std::move(m_path);
        m_path.clear();
        DrawFigures(figures, type != emf::FillPath, type != emf::StrokePath);
        return true;
    }
    case emf::SelectClipPath: {
        // The clip becomes the bounding box of the path: the Canvas clips to rectangles.
        std::vector<DevicePoint> all;
        for (const DevicePath::Figure &figure : m_path) {
            all.push_back(figure.start);
            all.insert(all.end(), figure.points.begin(), figure.points.end());
        }
        m_path.clear();
        m_inPath = false;
        // An empty path leaves the clip as it was.
        if (!all.empty()) {
            DeviceRect box{all[0].x, all[0].y, all[0].x, all[0].y};
            for (const DevicePoint &p : all)
                box = {std::min(box.left, p.x), std::min(box.top, p.y), std::max(box.right, p.x), std::max(box.bottom, p.y)};
            IntersectClipTarget(box);
        }
        return true;
    }
    case emf::IntersectClipRect: {
        const auto a = point(8), b = point(16);
        if (!a || !b)
            return false;
        IntersectClip(*a, *b);
        return true;
    }
    case emf::ExtSelectClipRgn: {
        const auto size = u32(8), mode = u32(12);
        if (!size || !mode)
            return false;
        if (*size == 0) {
            // No region with the copy mode: no clip at all.
            if (*mode == 5) {
                m_dc.clip.reset();
                m_canvas.SetClipRect(m_target);
            }
            return true;
        }
        // A region is clipped to by its bounding box, which its header gives in device units.
        const auto left = r.I32(16 + 16), top = r.I32(16 + 20), right = r.I32(16 + 24), bottom = r.I32(16 + 28);
        if (!left || !top || !right || !bottom)
            return false;
        // The box is in device units, so only the source-to-target map applies, not the world
        // transform or map mode.
        const Point a = m_toTarget.Map({static_cast<double>(*left), static_cast<double>(*top)});
        const Point b = m_toTarget.Map({static_cast<double>(*right), static_cast<double>(*bottom)});
        const DeviceRect box{DeviceRound(a.x), DeviceRound(a.y), DeviceRound(b.x), DeviceRound(b.y)};
        // With the copy mode the box replaces the clip; other modes intersect it with the current
        // clip.
        if (*mode == 5)
            m_dc.clip.reset();
        IntersectClipTarget(box);
        return true;
    }
    case emf::CreatePen: {
        const auto index = u32(8);
        const auto style = u32(12);
        const auto width = r.I32(16);
        const auto colour = u32(24);
        if (!index || !style || !width || !colour)
            return false;
        const auto penStyle = PenStyleOf(*style);
        // A null style drops the colour; widths of 1 or less are cosmetic, others scale with the
        // map.
        PenObject pen{penStyle ? std::optional<Rgb>(FromColourRef(*colour)) : std::nullopt, penStyle.value_or(PenStyle::Solid),
                      static_cast<double>(std::abs(*width)), *width <= 1};
        CreateObject(*index, pen);
        return true;
    }
    case emf::ExtCreatePen: {
        const auto index = u32(8), style = u32(28), width = u32(32), brushStyle = u32(36), colour = u32(40);
        if (!index || !style || !width || !brushStyle || !colour)
            return false;
        const auto penStyle = PenStyleOf(*style);
        const bool geometric = (*style & gdi::PenGeometric) != 0;
        // A pen that is not geometric, or is no wider than 1, is cosmetic; a null pen style or a
        // null brush style in the record drops its colour.
        PenObject pen{penStyle && *brushStyle != gdi::BrushNull ? std::optional<Rgb>(FromColourRef(*colour)) : std::nullopt,
                      penStyle.value_or(PenStyle::Solid), static_cast<double>(*width), !geometric || *width <= 1};
        CreateObject(*index, pen);
        return true;
    }
    case emf::CreateBrushIndirect: {
        const auto index = u32(8), style = u32(12), colour = u32(16), hatch = u32(20);
        if (!index || !style || !colour || !hatch)
            return false;
        CreateObject(*index, MakeBrush(*style, *colour, *hatch));
        return true;
    }
    case emf::CreateMonoBrush:
    case emf::CreateDibPatternBrushPt: {
        const auto index = u32(8);
        if (!index)
            return false;
        // Pattern and mono brushes keep no bitmap; they become the grey that MakeBrush gives
        // unhandled styles.
        CreateObject(*index, MakeBrush(3, 0, 0));
        return true;
    }
    case emf::CreatePalette:
    case emf::CreateColorSpace:
    case emf::CreateColorSpaceW: {
        const auto index = u32(8);
        if (!index)
            return false;
        // The slot is filled so a later select or delete of that index finds an object.
        CreateObject(*index, OtherObject{});
        return true;
    }
    case emf::ExtCreateFontIndirectW: {
        const auto index = u32(8);
        // The font fields must all be present before ReadFont reads them.
        if (!index || !r.Has(12, 92))
            return false;
        CreateObject(*index, ReadFont(r, 12, true));
        return true;
    }
    case emf::SelectObject: {
        const auto index = u32(8);
        if (!index)
            return false;
        SelectObject(*index);
        return true;
    }
    case emf::DeleteObject: {
        const auto index = u32(8);
        if (!index)
            return false;
        DeleteObject(*index);
        return true;
    }
    case emf::ExtTextOutW:
    case emf::ExtTextOutA: {
        // The reference point, character count and string offset follow the record's bounds and
        // graphics mode fields; the offset counts from the record's start.
        const auto reference = point(36);
        const auto count = u32(44);
        const auto offString = u32(48);
        if (!reference || !count || !offString)
            return false;
        std::string text;
        if (type == emf::ExtTextOutW) {
            const auto bytes = r.Span(*offString, static_cast<size_t>(*count) * 2);
            if (!bytes)
                return false;
            std::u16string units(*count, u'\0');
            for (uint32_t i = 0; i < *count; ++i)
                units[i] = static_cast<char16_t>((*bytes)[i * 2] | (*bytes)[i * 2 + 1] << 8);
            text = Utf16ToUtf8(units);
        } else {
            const auto bytes = r.Span(*offString, *count);
            if (!bytes)
                return false;
            text = DecodeCharsetText(std::string_view(reinterpret_cast<const char *>(bytes->data()), bytes->size()),
                                     m_dc.font.charset);
        }
        Text(*reference, text, (m_dc.textAlign & gdi::TextAlignUpdateCp) != 0);
        return true;
    }
    case emf::StretchDiBits:
    case emf::BitBlt:
    case emf::StretchBlt:
    case emf::SetDiBitsToDevice: {
        // The fields differ between the four; each gives a destination, a source rectangle and
        // the offsets of a bitmap that may be absent (a fill with the brush instead).
        int32_t xDest, yDest, cxDest, cyDest, xSrc, ySrc, cxSrc = 0, cySrc = 0;
        uint32_t offBmi, cbBmi, offBits, cbBits, usage;
        auto i32 = [&](size_t at) { return r.I32(at); };
        if (type == emf::StretchDiBits) {
            const auto f = std::array{i32(24), i32(28), i32(32), i32(36), i32(40), i32(44), i32(72), i32(76)};
            const auto g = std::array{u32(48), u32(52), u32(56), u32(60), u32(64)};
            if (std::any_of(f.begin(), f.end(), [](auto v) { return !v; }) ||
                std::any_of(g.begin(), g.end(), [](auto v) { return !v; }))
                return false;
            xDest = *f[0], yDest = *f[1], xSrc = *f[2], ySrc = *f[3], cxSrc = *f[4], cySrc = *f[5];
            cxDest = *f[6], cyDest = *f[7];
            offBmi = *g[0], cbBmi = *g[1], offBits = *g[2], cbBits = *g[3], usage = *g[4];
        } else if (type == emf::SetDiBitsToDevice) {
            const auto f = std::array{i32(24), i32(28), i32(32), i32(36), i32(40), i32(44)};
            const auto g = std::array{u32(48), u32(52), u32(56), u32(60), u32(64)};
            if (std::any_of(f.begin(), f.end(), [](auto v) { return !v; }) ||
                std::any_of(g.begin(), g.end(), [](auto v) { return !v; }))
                return false;
            xDest = *f[0], yDest = *f[1], xSrc = *f[2], ySrc = *f[3], cxDest = cxSrc = *f[4], cyDest = cySrc = *f[5];
            offBmi = *g[0], cbBmi = *g[1], offBits = *g[2], cbBits = *g[3], usage = *g[4];
        } else {
            // BitBlt: destination 24..36, rop 40, source 44..48, transform 52..76, background
            // colour 76, usage 80, then the bitmap's offsets; StretchBlt adds the source size.
            const auto f = std::array{i32(24), i32(28), i32(32), i32(36), i32(44), i32(48)};
            const auto g = std::array{u32(84), u32(88), u32(92), u32(96), u32(80)};
            if (std::any_of(f.begin(), f.end(), [](auto v) { return !v; }) ||
                std::any_of(g.begin(), g.end(), [](auto v) { return !v; }))
                return false;
            xDest = *f[0], yDest = *f[1], cxDest = *f[2], cyDest = *f[3], xSrc = *f[4], ySrc = *f[5];
            offBmi = *g[0], cbBmi = *g[1], offBits = *g[2], cbBits = *g[3], usage = *g[4];
            cxSrc = cxDest, cySrc = cyDest;
            if (type == emf::StretchBlt) {
                const auto w = i32(100), h = i32(104);
                if (!w || !h)
                    return false;
                cxSrc = *w, cySrc = *h;
            }
        }
        const Point topLeft{static_cast<double>(xDest), static_cast<double>(yDest)};
        const Point size{static_cast<double>(cxDest), static_cast<double>(cyDest)};
        // A blit with no bitmap header or no bits fills the destination with the brush.
        if (cbBmi == 0 || cbBits == 0) {
            PatternFill(topLeft, size);
            return true;
        }
        const ByteReader info = r.Sub(offBmi, cbBmi), bits = r.Sub(offBits, cbBits);
        if (info.Size() == 0 || bits.Size() == 0)
            return false;
        // A bitmap that fails to decode makes the record fail and count as damaged, though the
        // record was well formed.
        const std::optional<DecodedBitmap> bitmap = DecodeDib(info, bits, usage);
        if (!bitmap)
            return false;
        // Source rows count from the bottom of a bottom-up bitmap; the whole bitmap is the
        // usual case, and then it does not matter.
        Bitmap(*bitmap, topLeft, size, xSrc, bitmap->height - ySrc - cySrc, cxSrc, cySrc);
        return true;
    }
    default:
        return false;
    }
}

// Returns false when a record cannot be decoded or its function is not handled, as PlayEmf does.
bool Player::PlayWmf(uint16_t function, const ByteReader &r)
{
    // Parameters start after the size and function, six bytes into the record, and are stored
    // in reverse order of the call's arguments.
    auto s16 = [&](size_t index) { return r.I16(6 + index * 2); };
    // Parameters are reversed, so a point reads y first. Example: a record with 10 at offset 6 and
    // 20 at offset 8 gives the point (20, 10).
    auto pointAt = [&](size_t index) -> std::optional<Point> {
        const auto y = s16(index), x = s16(index + 1);
        if (!x || !y)
            return std::nullopt;
        return Point{static_cast<double>(*x), static_cast<double>(*y)};
    };
    // Point lists are stored in order with x before y, unlike single points.
    auto pointList = [&](size_t at, size_t count) -> std::optional<std::vector<Point>> {
        if (!r.Has(at, count * 4))
            return std::nullopt;
        std::vector<Point> out(count);
        for (size_t i = 0; i < count; ++i)
            out[i] = {static_cast<double>(*r.I16(at + i * 4)), static_cast<double>(*r.I16(at + i * 4 + 2))};
        return out;
    };
    // The box of a rectangle, ellipse or arc: bottom, right, top, left.
    auto box = [&](size_t index) -> std::optional<std::pair<Point, Point>> {
        const auto b = s16(index), rt = s16(index + 1), t = s16(index + 2), l = s16(index + 3);
        if (!b || !rt || !t || !l)
            return std::nullopt;
        return std::pair{Point{static_cast<double>(*l), static_cast<double>(*t)},
                         Point{static_cast<double>(*rt), static_cast<double>(*b)}};
    };

    switch (function) {
    // The map mode and viewport records are ignored because plain metafiles are scaled only
    // through their window and the source rectangle.
    case wmf::Eof:
    case wmf::SetBkMode:
    case wmf::SetBkColor:
    case wmf::SetMapMode:
    case wmf::SetRop2:
    case wmf::SetRelabs:
    case wmf::SetPolyFillMode:
    case wmf::SetStretchBltMode:
    case wmf::SetTextCharExtra:
    case wmf::SetTextJustification:
    case wmf::SetMapperFlags:
    case wmf::SetViewportOrg:
    case wmf::SetViewportExt:
    case wmf::SelectPalette:
    case wmf::RealizePalette:
    case wmf::SetPalEntries:
    case wmf::Escape:
    case wmf::ExcludeClipRect:
    case wmf::SelectClipRegion:
    case wmf::SetLayout:
        return true;
    case wmf::SetWindowOrg:
    case wmf::SetWindowExt: {
        const auto p = pointAt(0);
        if (!p)
            return false;
        if (function == wmf::SetWindowOrg) {
            m_dc.windowOrg = *p;
        } else {
            m_dc.windowExt = *p;
            // From the first window extent onward the window, not the raw source units, decides
            // the scale.
            m_windowSet = true;
        }
        UpdateMap();
        return true;
    }
    case wmf::OffsetWindowOrg: {
        const auto p = pointAt(0);
        if (!p)
            return false;
        m_dc.windowOrg.x += p->x;
        m_dc.windowOrg.y += p->y;
        UpdateMap();
        return true;
    }
    case wmf::SaveDc: SaveDc(); return true;
    case wmf::RestoreDc: {
        const auto which = s16(0);
        if (!which)
            return false;
        RestoreDc(*which);
        return true;
    }
    case wmf::SetTextAlign: {
        const auto a = r.U16(6);
        if (!a)
            return false;
        m_dc.textAlign = *a;
        return true;
    }
    case wmf::SetTextColor: {
        const auto c = r.U32(6);
        if (!c)
            return false;
        m_dc.textColour = FromColourRef(*c);
        return true;
    }
    case wmf::MoveTo:
    case wmf::LineTo: {
        const auto p = pointAt(0);
        if (!p)
            return false;
        if (function == wmf::MoveTo)
            MoveTo(*p);
        else
            LineTo(*p);
        return true;
    }
    case wmf::Polyline:
    case wmf::Polygon: {
        // The count is the first parameter and the points start at offset 8; a negative count
        // rejects the record.
        const auto count = s16(0);
        if (!count || *count < 0)
            return false;
        const auto list = pointList(8, static_cast<size_t>(*count));
        if (!list)
            return false;
        if (function == wmf::Polyline)
            Polyline(*list);
        else
            Polygons({*list});
        return true;
    }
    case wmf::PolyPolygon: {
        const auto polys = r.U16(6);
        if (!polys)
            return false;
        std::vector<std::vector<Point>> lists;
        // Example: two polygons read counts at offsets 8 and 10, and their points start at 12, one
        // after the other.
        size_t at = 8 + static_cast<size_t>(*polys) * 2;
        for (uint16_t i = 0; i < *polys; ++i) {
            const auto n = r.U16(8 + i * 2);
            if (!n)
                return false;
            const auto list = pointList(at, *n);
            if (!list)
                return false;
            lists.push_back(*list);
            at += static_cast<size_t>(*n) * 4;
        }
        Polygons(lists);
        return true;
    }
    case wmf::Rectangle:
    case wmf::Ellipse: {
        const auto b = box(0);
        if (!b)
            return false;
        if (function == wmf::Ellipse)
            EllipseBox(b->first, b->second);
        else
            Polygons({{b->first, {b->second.x, b->first.y}, b->second, {b->first.x, b->second.y}}});
        return true;
    }
    case wmf::RoundRect: {
        // Corner height is the first parameter and width the second, followed by the box.
        const auto h = s16(0), w = s16(1);
        const auto b = box(2);
        if (!h || !w || !b)
            return false;
        RoundRect(b->first, b->second, *w, *h);
        return true;
    }
    case wmf::Arc:
    case wmf::Chord:
    case wmf::Pie: {
        // The end point comes first, then the start point, then the box, as the reversed order
        // requires.
        const auto end = pointAt(0), start = pointAt(2);
        const auto b = box(4);
        if (!end || !start || !b)
            return false;
        ArcShape(b->first, b->second, *start, *end, function == wmf::Arc ? 0 : function == wmf::Chord ? 1 : 2);
        return true;
    }
    case wmf::SetPixel: {
        const auto colour = r.U32(6);
        const auto p = pointAt(2);
        if (!colour || !p)
            return false;
        // A pixel is a one-unit fill with a temporary solid brush of the record's colour; the
        // selected brush is put back.
        const BrushObject saved = m_dc.brush;
        m_dc.brush = {FromColourRef(*colour), BrushStyle::Solid, false};
        PatternFill(*p, {1, 1});
        m_dc.brush = saved;
        return true;
    }
    case wmf::TextOut: {
        const auto count = s16(0);
        if (!count || *count < 0)
            return false;
        const auto bytes = r.Span(8, static_cast<size_t>(*count));
        // The string is padded to an even length before the position. Example: 5 characters take 6
        // bytes, so y is read at 14 and x at 16.
        const size_t after = 8 + ((static_cast<size_t>(*count) + 1) & ~size_t{1});
        const auto y = r.I16(after), x = r.I16(after + 2);
        if (!bytes || !x || !y)
            return false;
        Text({static_cast<double>(*x), static_cast<double>(*y)},
             DecodeCharsetText(std::string_view(reinterpret_cast<const char *>(bytes->data()), bytes->size()),
                               m_dc.font.charset),
             (m_dc.textAlign & gdi::TextAlignUpdateCp) != 0);
        return true;
    }
    case wmf::ExtTextOut: {
        const auto y = s16(0);
        const auto x = s16(1);
        const auto count = s16(2);
        // The options are the fourth parameter, after y, x and the count; the string starts at 14.
        const auto options = r.U16(12);
        if (!y || !x || !count || *count < 0 || !options)
            return false;
        // A rectangle follows the options when they ask for clipping or an opaque background.
        const size_t at = 14 + ((*options & 0x0006) != 0 ? 8 : 0);
        const auto bytes = r.Span(at, static_cast<size_t>(*count));
        if (!bytes)
            return false;
        Text({static_cast<double>(*x), static_cast<double>(*y)},
             DecodeCharsetText(std::string_view(reinterpret_cast<const char *>(bytes->data()), bytes->size()),
                               m_dc.font.charset),
             (m_dc.textAlign & gdi::TextAlignUpdateCp) != 0);
        return true;
    }
    case wmf::IntersectClipRect: {
        const auto b = box(0);
        if (!b)
            return false;
        IntersectClip(b->first, b->second);
        return true;
    }
    case wmf::CreatePenIndirect: {
        const auto style = r.U16(6);
        const auto width = r.I16(8);
        const auto colour = r.U32(12);
        // The width is read as a 16-bit value at offset 8 and the colour at 12; as for enhanced
        // pens, widths of 1 or less are cosmetic.
        if (!style || !width || !colour)
            return false;
        const auto penStyle = PenStyleOf(*style);
        CreateObject(std::nullopt, PenObject{penStyle ? std::optional<Rgb>(FromColourRef(*colour)) : std::nullopt,
                                             penStyle.value_or(PenStyle::Solid), static_cast<double>(std::abs(*width)),
                                             *width <= 1});
        return true;
    }
    case wmf::CreateBrushIndirect: {
        const auto style = r.U16(6);
        const auto colour = r.U32(8);
        const auto hatch = r.U16(12);
        if (!style || !colour || !hatch)
            return false;
        CreateObject(std::nullopt, MakeBrush(*style, *colour, *hatch));
        return true;
    }
    case wmf::CreateFontIndirect: {
        // The 18 bytes cover the numeric fields and the charset; the face name is read only as far
        // as the record goes.
        if (!r.Has(6, 18))
            return false;
        CreateObject(std::nullopt, ReadFont(r, 6, false));
        return true;
    }
    case wmf::DibCreatePatternBrush:
    case wmf::CreatePatternBrush:
        CreateObject(std::nullopt, MakeBrush(3, 0, 0));
        return true;
    case wmf::CreatePalette:
    case wmf::CreateRegion:
        // They take a slot like any object, which later indexes count on.
        CreateObject(std::nullopt, OtherObject{});
        return true;
    case wmf::SelectObject:
    case wmf::DeleteObject: {
        const auto index = r.U16(6);
        if (!index)
            return false;
        if (function == wmf::SelectObject)
            SelectObject(*index);
        else
            DeleteObject(*index);
        return true;
    }
    case wmf::PatBlt: {
        // The first two parameters, before the height, are not read; a PatBlt fills with the brush
        // alone, whatever its raster operation.
        const auto h = s16(2), w = s16(3), y = s16(4), x = s16(5);
        if (!h || !w || !y || !x)
            return false;
        PatternFill({static_cast<double>(*x), static_cast<double>(*y)}, {static_cast<double>(*w), static_cast<double>(*h)});
        return true;
    }
    case wmf::StretchDib:
    case wmf::DibStretchBlt:
    case wmf::DibBitBlt:
    case wmf::SetDibToDev: {
        // Each names a destination, a source rectangle and a bitmap after its fields; the
        // blits may come without one (a fill with the brush).
        int xDest, yDest, cxDest, cyDest, xSrc, ySrc, cxSrc, cySrc;
        size_t dibAt = 0;
        uint32_t usage = gdi::DibRgbColours;
        auto all = [](std::initializer_list<std::optional<int16_t>> v) {
            return std::all_of(v.begin(), v.end(), [](const auto &x) { return x.has_value(); });
        };
        if (function == wmf::StretchDib) {
            const auto u = r.U16(10);
            // The usage word is at offset 10 and the bitmap starts after eleven parameters, at 28.
            const auto sh = s16(3), sw = s16(4), sy = s16(5), sx = s16(6), dh = s16(7), dw = s16(8), dy = s16(9), dx = s16(10);
            if (!u || !all({sh, sw, sy, sx, dh, dw, dy, dx}))
                return false;
            usage = *u;
            cySrc = *sh, cxSrc = *sw, ySrc = *sy, xSrc = *sx, cyDest = *dh, cxDest = *dw, yDest = *dy, xDest = *dx;
            dibAt = 28;
        } else if (function == wmf::SetDibToDev) {
            const auto u = r.U16(6);
            const auto sy = s16(3), sx = s16(4), h = s16(5), w = s16(6), dy = s16(7), dx = s16(8);
            if (!u || !all({sy, sx, h, w, dy, dx}))
                return false;
            usage = *u;
            ySrc = *sy, xSrc = *sx, cySrc = cyDest = *h, cxSrc = cxDest = *w, yDest = *dy, xDest = *dx;
            dibAt = 24;
        } else {
            // Without a bitmap the record is three words shorter (no reserved word) and has
            // no bitmap after its fields.
            const bool stretch = function == wmf::DibStretchBlt;
            const size_t fields = stretch ? 8 : 6;
            // Example: for the stretch form with 8 fields the record must exceed 6 + 4 + 18 = 28
            // bytes to carry a bitmap.
            const bool withBitmap = r.Size() > 6 + 4 + (fields + 1) * 2;
            const size_t first = withBitmap ? 2 : 3; // skip the raster operation, and the reserved word
            std::vector<std::optional<int16_t>> f;
            for (size_t i = 0; i < fields; ++i)
                f.push_back(s16(first + i));
            if (!std::all_of(f.begin(), f.end(), [](const auto &v) { return v.has_value(); }))
                return false;
            size_t i = 0;
            if (stretch) {
                cySrc = *f[i++], cxSrc = *f[i++];
            }
            ySrc = *f[i++], xSrc = *f[i++];
            cyDest = *f[i++], cxDest = *f[i++], yDest = *f[i++], xDest = *f[i++];
            if (!stretch)
                cySrc = cyDest, cxSrc = cxDest;
            if (!withBitmap) {
                PatternFill({static_cast<double>(xDest), static_cast<double>(yDest)},
                            {static_cast<double>(cxDest), static_cast<double>(cyDest)});
                return true;
            }
            dibAt = 6 + 4 + fields * 2;
        }
        // The rest of the record after the fields is taken as the bitmap, header first.
        const ByteReader dib = r.Sub(dibAt, r.Size() > dibAt ? r.Size() - dibAt : 0);
        const auto headerSize = dib.U32(0);
        if (!headerSize)
            return false;
        // The bits follow the header and its colour table.
        size_t table = 0;
        if (*headerSize >= 40) {
            const auto bitCount = dib.U16(14);
            const auto used = dib.U32(32);
            const auto compression = dib.U32(16);
            if (!bitCount || !used || !compression)
                return false;
            // The table holds 4-byte entries for colours or 2-byte indexes. Example: 8 bits with 0
            // used and colour usage gives 256 * 4 = 1024 bytes, so with a 40-byte header the bits
            // start at 1064.
            if (*bitCount <= 8)
                table = (*used ? std::min<size_t>(*used, size_t{1} << *bitCount) : size_t{1} << *bitCount) *
                        (usage == gdi::DibRgbColours ? 4 : 2);
            else if (*compression == 3 && *headerSize == 40)
                table = 12;
        } else if (*headerSize == 12) {
            const auto bitCount = dib.U16(10);
            if (!bitCount)
                return false;
            if (*bitCount <= 8)
                table = (size_t{1} << *bitCount) * (usage == gdi::DibRgbColours ? 3 : 2);
        } else {
            return false;
        }
        const size_t bitsAt = *headerSize + table;
        if (bitsAt > dib.Size())
            return false;
        const std::optional<DecodedBitmap> bitmap = DecodeDib(dib, dib.Sub(bitsAt, dib.Size() - bitsAt), usage);
        if (!bitmap)
            return false;
        // Source rows are converted from bottom-up counting. Example: height 100, ySrc 10 and
        // cySrc 20 give a top row of 70.
        Bitmap(*bitmap, {static_cast<double>(xDest), static_cast<double>(yDest)},
               {static_cast<double>(cxDest), static_cast<double>(cyDest)}, xSrc, bitmap->height - ySrc - cySrc, cxSrc,
               cySrc);
        return true;
    }
    default:
        return false;
    }
}

// Whether the player knows a record type (to tell unknown records from damaged ones).
bool KnownEmf(uint32_t type)
{
    // Types that have a name but are listed here are not played; they are reported as unknown by
    // type rather than counted as damaged.
    static const uint32_t Unplayed[] = {emf::SetPixelV, emf::OffsetClipRgn, emf::ScaleViewportExtEx, emf::ScaleWindowExtEx,
                                        emf::AngleArc, emf::SetPaletteEntries, emf::ResizePalette, emf::ExtFloodFill,
                                        emf::ArcTo, emf::PolyDraw, emf::PolyDraw16, emf::FillRgn, emf::FrameRgn,
                                        emf::InvertRgn, emf::PaintRgn, emf::MaskBlt, emf::PlgBlt, emf::PolyTextOutA,
                                        emf::PolyTextOutW, emf::SetColorSpace, emf::DeleteColorSpace, emf::GlsRecord,
                                        emf::GlsBoundedRecord, emf::PixelFormat, emf::DrawEscape, emf::ExtEscape,
                                        emf::SmallTextOut, emf::ForceUfiMapping, emf::NamedEscape,
                                        emf::ColorCorrectPalette, emf::SetIcmProfileA, emf::SetIcmProfileW,
                                        emf::AlphaBlend, emf::TransparentBlt, emf::GradientFill, emf::SetLinkedUfis,
                                        emf::ColorMatchToTargetW, emf::SetColorAdjustment};
    // A type known by name but failing in PlayEmf is counted as damaged.
    return !emf::RecordName(type).empty() && std::find(std::begin(Unplayed), std::end(Unplayed), type) == std::end(Unplayed);
}

bool KnownWmf(uint16_t function)
{
    // Same rule for plain metafiles; BitBlt and StretchBlt are listed here, while their DIB forms
    // are played.
    static const uint16_t Unplayed[] = {wmf::OffsetViewportOrg, wmf::OffsetClipRgn, wmf::FillRegion, wmf::FrameRegion,
                                        wmf::InvertRegion, wmf::PaintRegion, wmf::ScaleWindowExt, wmf::ScaleViewportExt,
                                        wmf::FloodFill, wmf::ExtFloodFill, wmf::AnimatePalette, wmf::ResizePalette,
                                        wmf::BitBlt, wmf::StretchBlt};
    return !wmf::RecordName(function).empty() &&
           std::find(std::begin(Unplayed), std::end(Unplayed), function) == std::end(Unplayed);
}

std::string AtByte(size_t offset)
{
    // Error messages name the failing record by its offset, such as "byte 120".
    return "byte " + std::to_string(offset);
}

} // namespace

std::optional<MetafileFormat> SniffMetafile(std::span<const uint8_t> header)
{
    const ByteReader r(header);
    // The placeable key is tested first; the enhanced format needs both its header record type and
    // the signature at offset 40.
    if (r.U32(0) == wmf::PlaceableKey)
        return MetafileFormat::Wmf;
    if (r.U32(0) == emf::Header && r.U32(40) == emf::Signature)
        return MetafileFormat::Emf;
    // A plain metafile without the placeable header: its own header, 9 words long.
    const auto type = r.U16(0), size = r.U16(2), version = r.U16(4);
    // Without either mark, a header 9 words long with one of the two listed versions and type 1 or
    // 2 is taken as a plain metafile.
    if (type && size && version && (*type == 1 || *type == 2) && *size == 9 && (*version == 0x0100 || *version == 0x0300))
        return MetafileFormat::Wmf;
    return std::nullopt;
}

std::optional<MetafileInfo> ProbeMetafile(std::span<const uint8_t> bytes)
{
    const std::optional<MetafileFormat> format = SniffMetafile(bytes);
    if (!format)
        return std::nullopt;
    const ByteReader r(bytes);
    MetafileInfo info;
    info.format = *format;
    if (*format == MetafileFormat::Emf) {
        const auto size = r.U32(4);
        const auto fl = r.I32(24), ft = r.I32(28), fr = r.I32(32), fb = r.I32(36);
        const auto dx = r.I32(72), dy = r.I32(76), mx = r.I32(80), my = r.I32(84);
        // Non-positive device or millimetre sizes are refused, which also keeps the divisions
        // below away from zero.
        if (!size || !fl || !ft || !fr || !fb || !dx || !dy || !mx || !my || *mx <= 0 || *my <= 0 || *dx <= 0 || *dy <= 0)
            return std::nullopt;
        // The frame in hundredths of a millimetre, in the reference device's pixels.
        info.width = DeviceRound((static_cast<double>(*fr) - *fl) * *dx / (*mx * 100.0));
        info.height = DeviceRound((static_cast<double>(*fb) - *ft) * *dy / (*my * 100.0));
        const auto count = r.U32(60), offset = r.U32(64);
        // The description is read only with a count below 4096 and an offset past the header's 88
        // bytes and inside the stated size.
        if (count && offset && *count > 0 && *count < 4096 && *offset >= 88 && *offset < *size) {
            if (const auto text = r.Span(*offset, static_cast<size_t>(*count) * 2)) {
                std::u16string units;
                for (size_t i = 0; i < *count; ++i) {
                    const char16_t c = static_cast<char16_t>((*text)[i * 2] | (*text)[i * 2 + 1] << 8);
                    // Embedded zeros separate strings: "App", zero, "Pic", zero, zero becomes "App
                    // - Pic"; a trailing zero adds no separator.
                    if (c == 0) {
                        if (!units.empty() && i + 1 < *count && (*text)[(i + 1) * 2] != 0)
                            units += u" - ";
                        continue;
                    }
                    units.push_back(c);
                }
                info.description = Utf16ToUtf8(units);
            }
        }
    } else if (r.U32(0) == wmf::PlaceableKey) {
        const auto left = r.I16(6);
        const auto top = r.I16(8);
        const auto right = r.I16(10);
        const auto bottom = r.I16(12);
        const auto inch = r.U16(14);
        if (!left || !top || !right || !bottom || !inch || *inch == 0)
            return std::nullopt;
        // The box is in units per inch as the header gives them. Example: 2880 units across at
        // 1440 per inch is 2 inches, 192 pixels at 96 dpi.
        info.width = DeviceRound(std::abs(*right - *left) * 96.0 / *inch);
        info.height = DeviceRound(std::abs(*bottom - *top) * 96.0 / *inch);
    } else {
        // No placeable header: the first window extent the records set, in pixels.
        size_t offset = 18;
        while (const auto words = r.U32(offset)) {
            const auto function = r.U16(offset + 4);
            if (!function || *words < 3 || *function == wmf::Eof)
                break;
            if (*function == wmf::SetWindowExt) {
                const auto y = r.I16(offset + 6), x = r.I16(offset + 8);
                if (x && y) {
                    info.width = std::abs(*x);
                    info.height = std::abs(*y);
                }
                break;
            }
            // A record longer than the bytes left ends the scan, as do a size under 3 words, end
            // of file and the first window extent.
            if (*words > (r.Size() - offset) / 2)
                break;
            offset += static_cast<size_t>(*words) * 2;
        }
        // Without a usable window extent the picture has no size and cannot be played.
        if (info.width == 0 || info.height == 0)
            return std::nullopt;
    }
    if (info.width <= 0 || info.height <= 0)
        return std::nullopt;
    return info;
}

std::string RecordTypeName(MetafileFormat format, uint32_t type)
{
    const std::string_view name =
        format == MetafileFormat::Emf ? emf::RecordName(type) : wmf::RecordName(static_cast<uint16_t>(type));
    // A plain record name is used only when the type fits 16 bits. Example: unnamed enhanced type
    // 200 becomes "EMR_200"; an unnamed plain function shows as four hex digits.
    if (!name.empty() && (format == MetafileFormat::Emf || type <= 0xFFFF))
        return std::string(name);
    char text[16];
    std::snprintf(text, sizeof text, format == MetafileFormat::Emf ? "%u" : "0x%04X", type);
    return format == MetafileFormat::Emf ? "EMR_" + std::string(text) : std::string(text);
}

PlayReport PlayMetafile(std::span<const uint8_t> bytes, Canvas &canvas, const DeviceRect &target)
{
    PlayReport empty;
    const std::optional<MetafileFormat> format = SniffMetafile(bytes);
    if (!format) {
        empty.error = "not a metafile";
        return empty;
    }
    const ByteReader file(bytes);
    Player player(*format, canvas, target);
    CanvasStateGuard guard(canvas);
    PlayReport &report = player.report;

    if (*format == MetafileFormat::Emf) {
        const auto fl = file.I32(24), ft = file.I32(28), fr = file.I32(32), fb = file.I32(36);
        const auto dx = file.I32(72), dy = file.I32(76), mx = file.I32(80), my = file.I32(84);
        const auto handles = file.U16(56);
        if (!fl || !ft || !fr || !fb || !dx || !dy || !mx || !my || !handles || *mx <= 0 || *my <= 0) {
            empty.error = "the header is damaged";
            return empty;
        }
        // Reference pixels per millimetre. Example: 1024 pixels across 320 mm gives 3.2.
        const double ppmX = *dx / static_cast<double>(*mx), ppmY = *dy / static_cast<double>(*my);
        player.SetDevicePixelsPerMm(ppmX, ppmY);
        // The frame, in hundredths of a millimetre, becomes reference pixels. Example: a frame
        // right edge of 21000 at 3.2 pixels per mm gives 672.
        player.SetSource(*fl * ppmX / 100, *ft * ppmY / 100, *fr * ppmX / 100, *fb * ppmY / 100);
        player.SetObjectCount(*handles);
        player.Begin();
        size_t offset = 0;
        while (offset < bytes.size()) {
            const auto type = file.U32(offset), size = file.U32(offset + 4);
            // Each record must be at least its 8-byte header, a multiple of 4 bytes, and fit in
            // what is left; the first one that does not stops playing and is reported with its
            // offset.
            if (!type || !size || *size < 8 || *size % 4 != 0 || *size > bytes.size() - offset) {
                report.error = AtByte(offset) + ": a record whose size does not fit the file";
                break;
            }
            ++report.records;
            const ByteReader record = file.Sub(offset, *size);
            if (!player.PlayEmf(*type, record)) {
                if (KnownEmf(*type))
                    ++report.damaged;
                else
                    ++report.unknown[*type];
            }
            offset += *size;
            // Records past the end-of-file record are never read.
            if (*type == emf::Eof)
                break;
        }
    } else {
        size_t offset = 0;
        if (file.U32(0) == wmf::PlaceableKey) {
            const auto left = file.I16(6), top = file.I16(8), right = file.I16(10), bottom = file.I16(12);
            if (!left || !top || !right || !bottom) {
                empty.error = "the header is damaged";
                return empty;
            }
            // The placeable box is in the file's logical units, and the records follow its 22-byte
            // header.
            player.SetSource(*left, *top, *right, *bottom);
            offset = 22;
        } else {
            const std::optional<MetafileInfo> info = ProbeMetafile(bytes);
            if (!info) {
                empty.error = "the picture has no size";
                return empty;
            }
            // Without a placeable header the source is the first window extent in pixels, so its
            // units map one to one until the window rescales them.
            player.SetSource(0, 0, info->width, info->height);
        }
        // The header's word count and object count are at offsets 2 and 10 of the plain header.
        const auto headerWords = file.U16(offset + 2), objects = file.U16(offset + 10);
        if (!headerWords || !objects || *headerWords < 9) {
            empty.error = "the header is damaged";
            return empty;
        }
        player.SetObjectCount(*objects);
        player.Begin();
        offset += static_cast<size_t>(*headerWords) * 2;
        while (offset < bytes.size()) {
            const auto words = file.U32(offset);
            const auto function = file.U16(offset + 4);
            // Sizes count 16-bit words. Example: a record of 5 words takes 10 bytes and must fit
            // in the bytes left.
            if (!words || !function || *words < 3 || *words > (bytes.size() - offset) / 2) {
                report.error = AtByte(offset) + ": a record whose size does not fit the file";
                break;
            }
            ++report.records;
            const ByteReader record = file.Sub(offset, static_cast<size_t>(*words) * 2);
            if (!player.PlayWmf(*function, record)) {
                if (KnownWmf(*function))
                    ++report.damaged;
                else
                    ++report.unknown[*function];
            }
            offset += static_cast<size_t>(*words) * 2;
            if (*function == wmf::Eof)
                break;
        }
    }
    // Removes the clip that Begin set.
    player.End();
    return report;
}

} // namespace corvane
