// The enhanced and plain metafile writers, checked record by record: header fields, record
// sizes and alignment, the object table, flattening and cutting to 16-bit coordinates.

#include "render/emf_canvas.h"
#include "render/metafile_format.h"
#include "render/wmf_canvas.h"

#include "render/metafile_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace corvane {
namespace {

using test::EmfRecords;
using test::Types;
using test::WmfRecords;

// Builds square-pixel options. The description is the file name that the header test expects to
// follow the program's name, so the two must change together.
MetafileOptions Options(int width = 800, int height = 600, double dpi = 96)
{
    MetafileOptions options;
    options.width = width;
    options.height = height;
    options.dpiX = dpi;
    options.dpiY = dpi;
    options.description = "plan.emf";
    return options;
}

// This one-unit solid pen is expected to become a plain CreatePen record, while the wider dashed
// pen below becomes ExtCreatePen.
const Pen RedPen{Rgb{255, 0, 0}, PenStyle::Solid, 1};

// Every record of an enhanced metafile is a whole number of 4-byte units, the records fill the
// file exactly, the last is the end record, and the header's counts say so.
void ExpectConsistentEmf(const std::vector<uint8_t> &bytes)
{
    const ByteReader r(bytes);
    // EmfRecords stops at the first size that is missing, under 8 bytes or past the end. A broken
    // size therefore shows up below as records that do not add up to the file length.
    const std::vector<test::RecordSpan> records = EmfRecords(bytes);
    // An ASSERT inside a helper returns only from the helper, and the calling test keeps running.
    ASSERT_FALSE(records.empty());
    size_t total = 0;
    for (const test::RecordSpan &record : records) {
        EXPECT_EQ(record.size % 4, 0u) << "record " << record.type << " at " << record.offset;
        total += record.size;
    }
    EXPECT_EQ(total, bytes.size()) << "the records fill the file";
    EXPECT_EQ(records.front().type, emf::Header);
    EXPECT_EQ(records.back().type, emf::Eof);
    // These offsets follow the EMF header layout: 48 holds the file's byte count and 52 the record
    // count, and both include the header and end records.
    EXPECT_EQ(r.U32(48), bytes.size()) << "header: bytes";
    EXPECT_EQ(r.U32(52), records.size()) << "header: records";
    // The end record here is 20 bytes with no palette entries. Its last field, 16 bytes in,
    // repeats that size so a reader can step back from the file's end.
    EXPECT_EQ(r.U32(records.back().offset + 16), 20u) << "the end record repeats its size";
}

TEST(EmfWriter, HeaderDescribesThePictureAndItsFrame)
{
    struct Case {
        int width, height;
        double dpi;
        // The frame is pixels / dpi * 2540, rounded. For example, 800 / 96 * 2540 = 21166.7 gives
        // 21167, 800 / 300 * 2540 = 6773.3 gives 6773, and 1 / 96 * 2540 = 26.46 gives 26.
        int frameRight, frameBottom; // hundredths of a millimetre
    };
    const Case cases[] = {
        {800, 600, 96, 21167, 15875},
        {800, 600, 300, 6773, 5080},
        {1, 1, 96, 26, 26},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " + std::to_string(c.dpi));
        EmfCanvas canvas(Options(c.width, c.height, c.dpi));
        const std::vector<uint8_t> bytes = canvas.Finish();
        ExpectConsistentEmf(bytes);
        const ByteReader r(bytes);
        EXPECT_EQ(r.I32(8), 0);
        // The bounds at 8 are left, top, right and bottom in pixels. Right and bottom are one less
        // than the size because the last pixel is included.
        EXPECT_EQ(r.I32(16), c.width - 1) << "bounds are inclusive";
        EXPECT_EQ(r.I32(20), c.height - 1);
        EXPECT_EQ(r.I32(32), c.frameRight);
        EXPECT_EQ(r.I32(36), c.frameBottom);
        EXPECT_EQ(r.U32(40), emf::Signature);
        EXPECT_EQ(r.U32(44), emf::Version);
        // The reference device's pixels per millimetre are the picture's resolution.
        EXPECT_NEAR(*r.I32(72) / (*r.I32(80) * 1.0), c.dpi / 25.4, 1e-9);
        EXPECT_NEAR(*r.I32(76) / (*r.I32(84) * 1.0), c.dpi / 25.4, 1e-9);
        // The field at 100 is the same for every case, so it follows neither the resolution nor
        // the picture size.
        EXPECT_EQ(r.U32(100), 254000u) << "micrometres";
        // The description: the program's name, then the file's, each ended by a zero.
        const uint32_t count = *r.U32(60), offset = *r.U32(64);
        std::u16string text;
        for (uint32_t i = 0; i < count; ++i)
            text.push_back(static_cast<char16_t>(*r.U16(offset + i * 2)));
        // The explicit length 18 is needed because, without it, the string would stop at the
        // literal's first embedded zero.
        EXPECT_EQ(text, std::u16string(u"Corvane\0plan.emf\0\0", 18));
    }
}

TEST(EmfWriter, CanvasCallsBecomeTheseRecords)
{
    const DevicePoint curve[] = {{10, 0}, {20, 10}, {30, 30}};
    // 40000 is beyond the signed 16-bit range, which moves the writer from PolyBezierTo16 to the
    // 32-bit PolyBezierTo.
    const DevicePoint far[] = {{10, 0}, {20, 10}, {40000, 30}};
    const DevicePoint triangle[] = {{0, 0}, {10, 0}, {5, 8}};
    const uint8_t pixels[2 * 2 * 3] = {};
    struct Case {
        const char *name;
        std::function<void(Canvas &)> draw;
        std::vector<uint32_t> expected; // after the header, the background mode and the fill mode
    };
    // Cases that never call SetPen still expect CreatePen, so a stroke with no pen set gets a
    // default pen. The fill, text and bitmap cases expect no pen record at all.
    const Case cases[] = {
        {"a line", [](Canvas &c) { c.SetPen(RedPen); c.MoveTo({1, 2}); c.LineTo({30, 40}); },
         {emf::CreatePen, emf::SelectObject, emf::MoveToEx, emf::LineTo}},
        {"a line back onto its end adds nothing",
         [](Canvas &c) { c.SetPen(RedPen); c.MoveTo({1, 2}); c.LineTo({30, 40}); c.LineTo({30, 40}); },
         {emf::CreatePen, emf::SelectObject, emf::MoveToEx, emf::LineTo}},
        {"a wide pen is a geometric one", [](Canvas &c) { c.SetPen({Rgb{}, PenStyle::Dash, 3}); c.MoveTo({1, 2}); c.LineTo({3, 4}); },
         {emf::ExtCreatePen, emf::SelectObject, emf::MoveToEx, emf::LineTo}},
        {"lines without a pen colour are not written",
         [](Canvas &c) { c.SetPen({std::nullopt, PenStyle::Solid, 1}); c.MoveTo({1, 2}); c.LineTo({3, 4}); }, {}},
        {"curves in 16 bits", [&](Canvas &c) { c.MoveTo({0, 0}); c.PolyBezierTo(curve); },
         {emf::CreatePen, emf::SelectObject, emf::MoveToEx, emf::PolyBezierTo16}},
        {"curves beyond 16 bits", [&](Canvas &c) { c.MoveTo({0, 0}); c.PolyBezierTo(far); },
         {emf::CreatePen, emf::SelectObject, emf::MoveToEx, emf::PolyBezierTo}},
        {"a hollow polygon takes the stock null brush",
         [&](Canvas &c) { c.SetBrush({Rgb{}, BrushStyle::Hollow}); c.Polygon(triangle); },
         {emf::CreatePen, emf::SelectObject, emf::SelectObject, emf::Polygon16}},
        {"a hatched ellipse", [](Canvas &c) { c.SetBrush({Rgb{}, BrushStyle::DiagonalCross}); c.Ellipse({0, 0, 10, 10}); },
         {emf::CreatePen, emf::SelectObject, emf::CreateBrushIndirect, emf::SelectObject, emf::Ellipse}},
        {"a filled path",
         [&](Canvas &c) {
             // Inside a path, the expected list writes LineTo as PolylineTo16 and closes the open
             // figure before the polygon. The polygon becomes its own MoveToEx, PolylineTo16 and
             // CloseFigure.
             c.BeginPath();
             c.MoveTo({0, 0});
             c.LineTo({10, 0});
             c.PolyBezierTo(curve);
             c.Polygon(triangle);
             c.EndPath();
             c.FillPath();
         },
         {emf::CreateBrushIndirect, emf::SelectObject, emf::BeginPath, emf::MoveToEx, emf::PolylineTo16,
          emf::PolyBezierTo16, emf::CloseFigure, emf::MoveToEx, emf::PolylineTo16, emf::CloseFigure, emf::EndPath,
          emf::FillPath}},
        {"text", [](Canvas &c) { c.SetFont({-20, 0, 0, 400, false, false, false, "Arial"}); c.TextOut({5, 5}, "Hi"); },
         {emf::ExtCreateFontIndirectW, emf::SelectObject, emf::SetTextAlign, emf::SetTextColor, emf::ExtTextOutW}},
        {"a bitmap", [&](Canvas &c) { c.StretchBitmap({2, 2, 6, pixels}, {0, 0, 20, 20}); }, {emf::StretchDiBits}},
        {"a clip lives in a saved state",
         [](Canvas &c) { c.SetClipRect(DeviceRect{1, 2, 3, 4}); c.SetClipRect(std::nullopt); },
         {emf::SaveDc, emf::IntersectClipRect, emf::RestoreDc}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EmfCanvas canvas(Options());
        c.draw(canvas);
        const std::vector<uint8_t> bytes = canvas.Finish();
        ExpectConsistentEmf(bytes);
        std::vector<uint32_t> types = Types(EmfRecords(bytes));
        // Both the three fixed leading records and the end record must be present before they are
        // stripped. Otherwise the erase and pop_back below would run past the vector.
        ASSERT_GE(types.size(), 4u);
        EXPECT_EQ((std::vector<uint32_t>(types.begin(), types.begin() + 3)),
                  (std::vector<uint32_t>{emf::Header, emf::SetBkMode, emf::SetPolyFillMode}));
        types.erase(types.begin(), types.begin() + 3);
        types.pop_back(); // the end record
        // Objects replaced by later ones are deleted; that is checked on its own below.
        std::erase(types, emf::DeleteObject);
        EXPECT_EQ(types, c.expected);
    }
}

TEST(EmfWriter, ObjectTableReusesFreedSlots)
{
    EmfCanvas canvas(Options());
    // The fourth pen equals the first, yet the expected list creates it again instead of
    // reselecting it, so earlier pens are not looked up.
    const Pen pens[] = {RedPen, {Rgb{0, 255, 0}, PenStyle::Solid, 1}, {Rgb{0, 0, 255}, PenStyle::Dot, 1}, RedPen};
    for (const Pen &pen : pens) {
        canvas.SetPen(pen);
        canvas.MoveTo({0, 0});
        canvas.LineTo({5, 5});
    }
    const std::vector<uint8_t> bytes = canvas.Finish();
    const ByteReader r(bytes);
    // In all three record kinds, offset 8 holds the object's slot index.
    std::vector<std::pair<uint32_t, uint32_t>> objects; // (record type, slot)
    for (const test::RecordSpan &record : EmfRecords(bytes)) {
        if (record.type == emf::CreatePen || record.type == emf::SelectObject || record.type == emf::DeleteObject)
            objects.emplace_back(record.type, *r.U32(record.offset + 8));
    }
    // Each new pen is created before the old one goes, so two slots take turns.
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {emf::CreatePen, 1}, {emf::SelectObject, 1},
        {emf::CreatePen, 2}, {emf::SelectObject, 2}, {emf::DeleteObject, 1},
        {emf::CreatePen, 1}, {emf::SelectObject, 1}, {emf::DeleteObject, 2},
        {emf::CreatePen, 2}, {emf::SelectObject, 2}, {emf::DeleteObject, 1},
    };
    EXPECT_EQ(objects, expected);
    // Slot 0 belongs to the metafile itself, so two pens alive at once need a table of 3. This
    // handle count is a 16-bit field at 56.
    EXPECT_EQ(r.U16(56), 3u) << "header: the table has the metafile's slot and two more";
}

TEST(EmfWriter, TextIsUtf16WithOneAdvancePerUnit)
{
    // With a font height of -20, each character advances 10 units, which the advance checks below
    // rely on.
    EmfCanvas canvas(Options()); // without a measuring canvas: half the height per character
    canvas.SetFont({-20, 0, 450, 700, false, false, false, "Arial"});
    canvas.SetTextAlign(TextAlignCenter | TextAlignBaseline);
    // The string holds three code points in UTF-8: 'a' in 1 byte, e acute in 2 bytes, and a 4-byte
    // one that becomes a UTF-16 surrogate pair. That gives four units.
    canvas.TextOut({100, 50}, "a\xC3\xA9\xF0\x9F\x98\x80"); // a, e acute, a face beyond 16 bits
    const std::vector<uint8_t> bytes = canvas.Finish();
    ExpectConsistentEmf(bytes);
    const ByteReader r(bytes);
    bool sawText = false, sawFont = false;
    for (const test::RecordSpan &record : EmfRecords(bytes)) {
        const size_t at = record.offset;
        if (record.type == emf::ExtCreateFontIndirectW) {
            sawFont = true;
            // The record size is checked as a fixed 332 bytes. The face name starts 40 bytes in
            // and only its first UTF-16 unit is checked.
            EXPECT_EQ(record.size, 332u);
            EXPECT_EQ(r.I32(at + 12), -20);
            EXPECT_EQ(r.I32(at + 20), 450) << "escapement";
            EXPECT_EQ(r.I32(at + 28), 700) << "weight";
            EXPECT_EQ(r.U16(at + 40), u'A');
        }
        if (record.type == emf::SetTextAlign) {
            EXPECT_EQ(r.U32(at + 8), TextAlignCenter | TextAlignBaseline);
        }
        if (record.type != emf::ExtTextOutW)
            continue;
        sawText = true;
        EXPECT_EQ(r.I32(at + 36), 100);
        EXPECT_EQ(r.I32(at + 40), 50);
        ASSERT_EQ(r.U32(at + 44), 4u) << "four UTF-16 units";
        // The text offset at 48 and the advance offset at 72 are relative to the record's start,
        // which is why they are added to at below.
        const uint32_t text = *r.U32(at + 48), dx = *r.U32(at + 72);
        EXPECT_EQ(dx % 4, 0u);
        EXPECT_EQ(r.U16(at + text), u'a');
        EXPECT_EQ(r.U16(at + text + 2), 0xE9);
        EXPECT_EQ(r.U16(at + text + 4), 0xD83D);
        EXPECT_EQ(r.U16(at + text + 6), 0xDE00);
        EXPECT_EQ(r.I32(at + dx), 10);
        EXPECT_EQ(r.I32(at + dx + 4), 10);
        EXPECT_EQ(r.I32(at + dx + 8), 10);
        // Each advance belongs to one UTF-16 unit. The pair's first unit carries the full 10 and
        // the second carries 0, so three characters still span 30.
        EXPECT_EQ(r.I32(at + dx + 12), 0) << "the second unit of a pair advances nothing";
        // The advance array must end exactly at the record's end, leaving no padding after it.
        EXPECT_EQ(at + dx + 16, at + record.size);
    }
    EXPECT_TRUE(sawText);
    EXPECT_TRUE(sawFont);
}

// A placeable metafile: key, box, units per inch and the checksum of its first ten words; then
// the metafile header whose size and largest record match the records.
void ExpectConsistentWmf(const std::vector<uint8_t> &bytes, int width, int height)
{
    const ByteReader r(bytes);
    // 40 bytes covers the 22-byte placeable header plus the 18-byte metafile header that the reads
    // below assume.
    ASSERT_GE(bytes.size(), 40u);
    EXPECT_EQ(r.U32(0), wmf::PlaceableKey);
    EXPECT_EQ(r.I16(6), 0);
    EXPECT_EQ(r.I16(8), 0);
    EXPECT_EQ(r.I16(10), width) << "the frame is the picture in pixels";
    EXPECT_EQ(r.I16(12), height);
    // The checksum XORs the ten 16-bit words before offset 20, which cover the key, the box and
    // the units per inch.
    uint16_t checksum = 0;
    for (size_t i = 0; i < 20; i += 2)
        checksum ^= *r.U16(i);
    EXPECT_EQ(r.U16(20), checksum);
    // The metafile header starts at 22, holding type 1, a header size of 9 words (18 bytes) and
    // version 0x0300.
    EXPECT_EQ(r.U16(22), 1u);
    EXPECT_EQ(r.U16(24), 9u);
    EXPECT_EQ(r.U16(26), 0x0300u);
    // The size at 28 is in 16-bit words and counts from the metafile header on, without the
    // placeable header. For example, a 1000-byte file gives (1000 - 22) / 2 = 489.
    EXPECT_EQ(r.U32(28), (bytes.size() - 22) / 2) << "header: size in words";
    const std::vector<test::RecordSpan> records = WmfRecords(bytes);
    ASSERT_FALSE(records.empty());
    size_t total = 22 + 18, largest = 0;
    for (const test::RecordSpan &record : records) {
        total += record.size;
        // The largest record is compared in words, the unit that the header field at 34 uses.
        largest = std::max(largest, record.size / 2);
    }
    EXPECT_EQ(total, bytes.size()) << "the records fill the file";
    EXPECT_EQ(r.U32(34), largest) << "header: the largest record";
    EXPECT_EQ(records.back().type, wmf::Eof);
}

TEST(WmfWriter, PlaceableHeaderFramesThePictureInPixels)
{
    // 32767 is the largest width a signed 16-bit box field holds, and 1x1 checks the lower edge.
    const std::pair<int, int> sizes[] = {{800, 600}, {1, 1}, {32767, 20}};
    for (const auto &[width, height] : sizes) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        WmfCanvas canvas(Options(width, height));
        canvas.SetPen(RedPen);
        canvas.MoveTo({0, 0});
        // The line ends on the corner one past the inclusive bounds, which still fits in 16 bits
        // for every size here.
        canvas.LineTo({width, height});
        const std::vector<uint8_t> bytes = canvas.Finish();
        ExpectConsistentWmf(bytes, width, height);
        const ByteReader r(bytes);
        // The units per inch at 14 follow the dpi, which Options defaults to 96 here.
        EXPECT_EQ(r.U16(14), 96u) << "units per inch: the picture's resolution";
        // The object count at 32 counts only the pen, since no brush or font was set.
        EXPECT_EQ(r.U16(32), 1u) << "one object, the pen";
        // The window is the picture.
        const std::vector<test::RecordSpan> records = WmfRecords(bytes);
        ASSERT_GE(records.size(), 2u);
        // Record 0 is expected to come before the window extent. Its parameters are stored in
        // reverse, so y is at 6 and x at 8.
        EXPECT_EQ(records[1].type, wmf::SetWindowExt);
        EXPECT_EQ(r.I16(records[1].offset + 6), height);
        EXPECT_EQ(r.I16(records[1].offset + 8), width);
    }
}

TEST(WmfWriter, PicturesBeyondSixteenBitsAreRefused)
{
    // The limit is inclusive: 32767 on both sides passes. One more is refused with a message
    // naming both the asked size and the limit.
    EXPECT_EQ(WmfCanvas::CheckSize(32767, 32767), std::nullopt);
    const std::optional<std::string> refused = WmfCanvas::CheckSize(32768, 10);
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->find("32768 x 10"), std::string::npos) << *refused;
    EXPECT_NE(refused->find("32767"), std::string::npos) << *refused;
    // A canvas built beyond the limit still accepts drawing calls, but Finish returns no bytes.
    WmfCanvas canvas(Options(40000, 10));
    canvas.MoveTo({0, 0});
    canvas.LineTo({5, 5});
    EXPECT_TRUE(canvas.Finish().empty());
}

TEST(WmfWriter, BezierFlatteningStaysWithinAQuarterPixel)
{
    struct Case {
        const char *name;
        DevicePoint from;
        std::vector<DevicePoint> curve;
    };
    const Case cases[] = {
        {"a quarter circle of radius 300", {300, 0}, {{300, 166}, {166, 300}, {0, 300}}},
        {"an S", {0, 0}, {{900, 0}, {-900, 400}, {0, 400}}},
        {"a loop", {0, 0}, {{500, 500}, {-500, 500}, {0, 0}}},
        {"a tiny curve", {0, 0}, {{1, 1}, {2, 1}, {3, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<PrecisePoint> line{{static_cast<double>(c.from.x), static_cast<double>(c.from.y)}};
        // line already holds the start point, and FlattenBeziers is expected to add at least one
        // point after it, using a tolerance of 0.25.
        FlattenBeziers(line.front(), c.curve, 0.25, line);
        ASSERT_GE(line.size(), 2u);
        auto bezier = [&](double t) {
            const double u = 1 - t;
            const DevicePoint &p1 = c.curve[0], &p2 = c.curve[1], &p3 = c.curve[2];
            // This is the cubic Bernstein form, evaluated in doubles from the integer control
            // points and used as the reference curve.
            return PrecisePoint{u * u * u * c.from.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x,
                                u * u * u * c.from.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y};
        };
        auto distanceToLine = [&](const PrecisePoint &p) {
            double best = 1e300;
            for (size_t i = 1; i < line.size(); ++i) {
                const PrecisePoint a = line[i - 1], b = line[i];
                const double dx = b.x - a.x, dy = b.y - a.y, length2 = dx * dx + dy * dy;
                // The projection is clamped to [0, 1], which gives the nearest point on the
                // segment rather than on its infinite line. A zero-length segment uses its start
                // point.
                const double t = length2 == 0 ? 0 : std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0);
                best = std::min(best, std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy));
            }
            return best;
        };
        double worst = 0;
        // The 2001 evenly spaced samples bound the error only at those points; a peak between
        // samples would go unseen.
        for (int i = 0; i <= 2000; ++i)
            worst = std::max(worst, distanceToLine(bezier(i / 2000.0)));
        EXPECT_LE(worst, 0.25);
        // ...and not by using far more points than the tolerance needs: a quarter circle of
        // radius r needs about (pi / 2) / acos(1 - 0.25 / r) / 2 chords, 28 for r = 300.
        if (std::string(c.name).starts_with("a quarter")) {
            // The limit of 56 allows twice the estimated 28 chords.
            EXPECT_LE(line.size(), 2u * 28u);
        }
    }
}

TEST(WmfWriter, GeometryIsCutToSixteenBitsWithoutWrapping)
{
    // Coordinates of 200000 and 100000 lie far beyond 32767. A plain 16-bit cast would wrap 200000
    // to 3392, which the range checks below would catch.
    const DevicePoint farPolygon[] = {{100, 100}, {200000, 100}, {100, 200}};
    const DevicePoint farCurve[] = {{100000, 0}, {100000, 500}, {300, 500}};
    struct Case {
        const char *name;
        std::function<void(Canvas &)> draw;
        uint16_t record; // the drawing record expected
        size_t count;    // how many of them
    };
    const Case cases[] = {
        {"a line from far left to far right", [](Canvas &c) { c.MoveTo({-100000, 300}); c.LineTo({100000, 300}); },
         wmf::LineTo, 1},
        {"a line wholly outside", [](Canvas &c) { c.MoveTo({-100000, 300}); c.LineTo({-90000, 400}); }, wmf::LineTo, 0},
        {"a polygon with a far corner", [&](Canvas &c) { c.Polygon(farPolygon); }, wmf::Polygon, 1},
        {"an ellipse larger than the format", [](Canvas &c) { c.Ellipse({-50000, -50000, 50000, 50000}); }, wmf::Polygon, 1},
        {"a curve reaching far out", [&](Canvas &c) { c.MoveTo({0, 0}); c.PolyBezierTo(farCurve); }, wmf::Polyline, 2},
        {"text far away", [](Canvas &c) { c.TextOut({-70000, 10}, "far"); }, wmf::ExtTextOut, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WmfCanvas canvas(Options());
        canvas.SetPen(RedPen);
        c.draw(canvas);
        const std::vector<uint8_t> bytes = canvas.Finish();
        ExpectConsistentWmf(bytes, 800, 600);
        const ByteReader r(bytes);
        size_t count = 0;
        for (const test::RecordSpan &record : WmfRecords(bytes)) {
            if (record.type == c.record)
                ++count;
            if (record.type != wmf::LineTo && record.type != wmf::MoveTo && record.type != wmf::Polygon &&
                record.type != wmf::Polyline)
                continue;
            // Every coordinate lies within the picture and its margin, none wrapped around.
            const size_t first = record.type == wmf::Polygon || record.type == wmf::Polyline ? 8 : 6;
            for (size_t at = first; at + 4 <= record.size; at += 4) {
                const int a = *r.I16(record.offset + at), b = *r.I16(record.offset + at + 2);
                // The allowed range is the picture widened by 1024 on each side. Using the width
                // 800 for both axes also covers the height of 600.
                EXPECT_GE(std::min(a, b), -1024);
                EXPECT_LE(std::max(a, b), 800 + 1024);
            }
        }
        EXPECT_EQ(count, c.count);
    }
}

TEST(WmfWriter, TextGoesIntoTheCharacterSetsThatHoldIt)
{
    struct Case {
        const char *text;
        std::vector<uint8_t> charsets; // of the fonts of the runs, in order
        size_t unwritable;
    };
    const Case cases[] = {
        {"Plan 1:50", {0}, 0},
        {"Gr\xC3\xBC\xC3\x9F" "e", {0}, 0},                                   // Grüße
        {"\xD0\x9F\xD0\xBB\xD0\xB0\xD0\xBD", {204}, 0},                      // План
        {"\xCE\xA9\xCE\xBC", {161}, 0},                                      // Ωμ
        {"\xE6\x97\xA5\xE6\x9C\xAC", {128}, 0},                              // 日本
        {"\xE0\xB8\x81 \xD0\xAF", {222, 204}, 0},                          // Thai ko kai, Ya: no single set
        {"a\xF0\x9F\x98\x80", {0}, 1},                                       // a and an emoji
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        WmfCanvas canvas(Options());
        canvas.SetFont({-20, 0, 0, 400, false, false, false, "Arial"});
        canvas.TextOut({100, 100}, c.text);
        // The unwritable count is read before Finish. The emoji fits no character set, while the
        // 'a' still gives one run.
        EXPECT_EQ(canvas.UnwritableCharacters(), c.unwritable);
        const std::vector<uint8_t> bytes = canvas.Finish();
        ExpectConsistentWmf(bytes, 800, 600);
        const ByteReader r(bytes);
        std::vector<uint8_t> charsets;
        // 255 marks that no font record has been seen yet, so a text run written before any font
        // would show up as 255.
        uint8_t current = 255;
        for (const test::RecordSpan &record : WmfRecords(bytes)) {
            if (record.type == wmf::CreateFontIndirect)
                current = *r.U8(record.offset + 6 + 13);
            if (record.type == wmf::ExtTextOut)
                charsets.push_back(current);
        }
        EXPECT_EQ(charsets, c.charsets);
    }
}

} // namespace
} // namespace corvane
