// The metafile player: our own files played back, records as other programs write them, and
// damaged files that must end with a clear error rather than a crash.

#include "render/emf_canvas.h"
#include "render/metafile_format.h"
#include "render/metafile_player.h"
#include "render/recording_canvas.h"
#include "render/wmf_canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace corvane {
namespace {

MetafileOptions Options(int width = 200, int height = 100)
{
    MetafileOptions options;
    options.width = width;
    options.height = height;
    return options;
}

// The drawing calls a play made, without the clip to the target that frames every play.
std::vector<std::string> Played(const std::vector<uint8_t> &bytes, const DeviceRect &target, PlayReport *report = nullptr)
{
    RecordingCanvas canvas;
    const PlayReport played = PlayMetafile(bytes, canvas, target);
    if (report)
        *report = played;
    std::vector<std::string> calls = canvas.DrawingCalls();
    std::erase_if(calls, [](const std::string &call) { return call.starts_with("Clip("); });
    return calls;
}

bool Contains(const std::vector<std::string> &calls, const std::string &call)
{
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

void DrawScene(Canvas &c)
{
    static const DevicePoint Triangle[] = {{0, 0}, {10, 0}, {5, 8}};
    static const uint8_t Pixels[2 * 2 * 3] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    c.SetPen({Rgb{255, 0, 0}, PenStyle::Dash, 1});
    c.MoveTo({10, 10});
    c.LineTo({100, 10});
    c.SetPen({Rgb{0, 0, 255}, PenStyle::Solid, 3});
    c.SetBrush({Rgb{0, 128, 0}, BrushStyle::ForwardDiagonal});
    c.Polygon(Triangle);
    c.SetBrush({Rgb{0, 0, 0}, BrushStyle::Hollow});
    c.Ellipse({20, 20, 40, 30});
    c.SetBrush({Rgb{9, 9, 9}, BrushStyle::Solid});
    c.BeginPath();
    c.MoveTo({50, 50});
    c.LineTo({60, 50});
    c.LineTo({60, 60});
    c.EndPath();
    c.FillPath();
    c.SetFont({-20, 0, 900, 700, false, false, false, "Arial"});
    c.SetTextColour({1, 2, 3});
    c.SetTextAlign(TextAlignRight | TextAlignBottom);
    c.TextOut({5, 6}, "Caf\xC3\xA9");
    c.StretchBitmap({2, 2, 6, Pixels}, {0, 0, 20, 20});
    c.SetClipRect(DeviceRect{1, 1, 50, 50});
    c.SetClipRect(std::nullopt);
}

TEST(MetafilePlayer, OwnFilesPlayBackAsTheyWereDrawn)
{
    struct Case {
        const char *name;
        std::function<std::vector<uint8_t>()> write;
        std::vector<std::string> path; // how the filled path comes back
    };
    const Case cases[] = {
        {"EMF", [] { EmfCanvas c(Options()); DrawScene(c); return c.Finish(); },
         {"BeginPath", "FillPath(50,50 L 60,50 L 60,60)"}},
        // A plain metafile has no paths: the fill is a polygon without an outline.
        {"WMF", [] { WmfCanvas c(Options()); DrawScene(c); return c.Finish(); }, {"Polygon(50,50 60,50 60,60)"}},
    };
    for (const Case &c : cases) {
        std::vector<std::string> expected = {"MoveTo(10,10)", "LineTo(100,10)", "Polygon(0,0 10,0 5,8)",
                                             "Ellipse(20,20,40,30)"};
        expected.insert(expected.end(), c.path.begin(), c.path.end());
        expected.push_back("TextOut(5,6,\"Caf\xC3\xA9\")");
        expected.push_back("StretchBitmap(2x2 to 0,0,20,20)");
        SCOPED_TRACE(c.name);
        PlayReport report;
        RecordingCanvas canvas;
        report = PlayMetafile(c.write(), canvas, {0, 0, 200, 100});
        EXPECT_EQ(report.error, std::nullopt);
        EXPECT_TRUE(report.unknown.empty());
        EXPECT_EQ(report.damaged, 0u);
        const std::vector<std::string> &all = canvas.Calls();
        std::vector<std::string> drawing = canvas.DrawingCalls();
        std::erase_if(drawing, [](const std::string &call) { return call.starts_with("Clip("); });
        EXPECT_EQ(drawing, expected);
        // The state each call was drawn with.
        for (const char *state : {"Pen(#FF0000,Dash,1)", "Pen(#0000FF,Solid,3)", "Brush(#008000,ForwardDiagonal)",
                                  "Brush(#090909,Solid)", "Font(-20,0,900,700,---,Arial)", "Text(10,#010203,transparent)"})
            EXPECT_TRUE(Contains(all, state)) << state;
    }
}

TEST(MetafilePlayer, PlaysAtAnySizeAsVectors)
{
    const DevicePoint curve[] = {{40, 0}, {80, 40}, {80, 80}};
    EmfCanvas writer(Options(200, 100));
    writer.SetPen({Rgb{}, PenStyle::Solid, 1});
    writer.MoveTo({20, 10});
    writer.LineTo({200, 100});
    writer.MoveTo({0, 0});
    writer.PolyBezierTo(curve);
    const std::vector<uint8_t> bytes = writer.Finish();
    const std::vector<std::string> half = Played(bytes, {0, 0, 100, 50});
    EXPECT_EQ(half, (std::vector<std::string>{"MoveTo(10,5)", "LineTo(100,50)", "MoveTo(0,0)", "PolyBezierTo(20,0 40,20 40,40)"}));
    const std::vector<std::string> moved = Played(bytes, {1000, 2000, 1400, 2200});
    EXPECT_EQ(moved.at(1), "LineTo(1400,2200)");
}

// Builds an enhanced metafile by hand, record by record, as another program might write it.
class EmfBuilder {
public:
    // A picture of width x height pixels on a 96-dpi reference device.
    EmfBuilder(int width, int height, uint16_t handles = 4)
    {
        Begin(emf::Header);
        for (int v : {0, 0, width - 1, height - 1})
            m_out.I32(v);
        for (int v : {0, 0, width * 2540 / 96, height * 2540 / 96})
            m_out.I32(v);
        m_out.U32(emf::Signature);
        m_out.U32(emf::Version);
        m_out.U32(0);
        m_out.U32(0);
        m_out.U16(handles);
        m_out.U16(0);
        for (int v : {0, 0, 0, 960, 960, 254, 254})
            m_out.I32(v);
        End();
    }
    EmfBuilder &Record(uint32_t type, std::initializer_list<int32_t> fields)
    {
        Begin(type);
        for (int32_t v : fields)
            m_out.I32(v);
        End();
        return *this;
    }
    EmfBuilder &Raw(uint32_t type, const std::vector<uint8_t> &body)
    {
        Begin(type);
        m_out.Bytes(body);
        End();
        return *this;
    }
    std::vector<uint8_t> Finish()
    {
        Record(emf::Eof, {0, 16, 20});
        return m_out.Take();
    }

private:
    void Begin(uint32_t type)
    {
        m_start = m_out.Size();
        m_out.U32(type);
        m_out.U32(0);
    }
    void End()
    {
        m_out.Align(4);
        m_out.PatchU32(m_start + 4, static_cast<uint32_t>(m_out.Size() - m_start));
    }
    ByteWriter m_out;
    size_t m_start = 0;
};

TEST(MetafilePlayer, CommonRecordsOfOtherProgramsEnhancedFiles)
{
    ByteWriter text; // EXTTEXTOUTA: bounds, mode, scales, then the text's fields
    for (int v : {0, 0, -1, -1, 1, 0, 0, 100, 200, 4, 76, 0, 0, 0, -1, -1, 0})
        text.I32(v);
    for (const char c : std::string("caf\xE9"))
        text.U8(static_cast<uint8_t>(c));
    ByteWriter polyline; // POLYLINE16: bounds, count, points
    for (int v : {0, 0, 0, 0, 3})
        polyline.I32(v);
    for (int v : {0, 0, 500, 0, 500, 500})
        polyline.I16(static_cast<int16_t>(v));
    ByteWriter font; // EXTCREATEFONTINDIRECTW, short form: a LOGFONTW alone
    font.U32(3);
    for (int v : {-100, 0, 0, 0, 400})
        font.I32(v);
    for (int v : {0, 0, 0, 0 /* ANSI */, 0, 0, 0, 0})
        font.U8(static_cast<uint8_t>(v));
    for (const char16_t c : std::u16string(u"Courier New"))
        font.U16(c);
    font.Zeros(92 - 28 - 22);

    EmfBuilder file(100, 100);
    file.Record(emf::SetMapMode, {gdi::MapAnisotropic})
        .Record(emf::SetWindowExtEx, {1000, 1000})
        .Record(emf::SetViewportExtEx, {100, 100})
        .Record(emf::CreatePen, {1, gdi::PenSolid, 0, 0, 0x0000FF})
        .Record(emf::SelectObject, {1})
        .Record(emf::MoveToEx, {0, 0})
        .Record(emf::LineTo, {1000, 500})
        .Record(emf::SaveDc, {})
        .Record(emf::SetWindowExtEx, {100, 100})
        .Record(emf::RestoreDc, {-1})
        .Record(emf::Rectangle, {100, 100, 300, 300})
        .Record(emf::CreateBrushIndirect, {2, gdi::BrushHatched, 0xFF0000, gdi::HatchCross})
        .Record(emf::SelectObject, {2})
        .Record(emf::Ellipse, {0, 0, 200, 100})
        .Raw(emf::Polyline16, polyline.Data())
        .Record(emf::Arc, {0, 0, 1000, 1000, 1000, 500, 500, 0})
        .Raw(emf::ExtCreateFontIndirectW, font.Data())
        .Record(emf::SelectObject, {3})
        .Raw(emf::ExtTextOutA, text.Data())
        .Record(emf::IntersectClipRect, {0, 0, 500, 500})
        .Record(emf::AlphaBlend, {1, 2, 3})
        .Record(200, {})
        .Record(200, {});
    PlayReport report;
    RecordingCanvas canvas;
    report = PlayMetafile(file.Finish(), canvas, {0, 0, 100, 100});
    EXPECT_EQ(report.error, std::nullopt);
    EXPECT_EQ(report.damaged, 0u);
    EXPECT_EQ(report.unknown, (std::map<uint32_t, size_t>{{emf::AlphaBlend, 1}, {200, 2}}));
    EXPECT_EQ(RecordTypeName(MetafileFormat::Emf, emf::AlphaBlend), "EMR_ALPHABLEND");
    EXPECT_EQ(RecordTypeName(MetafileFormat::Emf, 200), "EMR_200");
    const std::vector<std::string> &calls = canvas.Calls();
    std::vector<std::string> drawing = canvas.DrawingCalls();
    // The window of 1000 units is mapped onto 100 pixels, also after the saved state returns.
    EXPECT_TRUE(Contains(calls, "Pen(#FF0000,Solid,1)"));
    EXPECT_TRUE(Contains(drawing, "LineTo(100,50)"));
    EXPECT_TRUE(Contains(drawing, "Polygon(10,10 30,10 30,30 10,30)"));
    // A cross hatch is two passes of hatching.
    EXPECT_TRUE(Contains(drawing, "Ellipse(0,0,20,10)"));
    EXPECT_EQ(std::count(drawing.begin(), drawing.end(), "Ellipse(0,0,20,10)"), 2);
    EXPECT_TRUE(Contains(calls, "Brush(#0000FF,Horizontal)"));
    EXPECT_TRUE(Contains(calls, "Brush(#0000FF,Vertical)"));
    EXPECT_TRUE(Contains(drawing, "LineTo(50,50)")) << "the polyline";
    // The arc from the right end counter-clockwise to the top: one Bezier quarter.
    EXPECT_TRUE(Contains(drawing, "PolyBezierTo(100,22 78,0 50,0)"));
    EXPECT_TRUE(Contains(calls, "Font(-10,0,0,400,---,Courier New)"));
    EXPECT_TRUE(Contains(drawing, "TextOut(10,20,\"caf\xC3\xA9\")"));
    EXPECT_TRUE(Contains(calls, "Clip(0,0,50,50)"));
}

// A placeable plain metafile by hand: twips, as office programs write them.
std::vector<uint8_t> WmfByHand(const std::vector<std::pair<uint16_t, std::vector<int16_t>>> &records)
{
    ByteWriter out;
    out.U32(wmf::PlaceableKey);
    out.U16(0);
    for (int v : {0, 0, 1440, 1440})
        out.I16(static_cast<int16_t>(v));
    out.U16(1440);
    out.U32(0);
    out.U16(0); // checksum: the player does not insist on it
    const size_t header = out.Size();
    out.U16(1);
    out.U16(9);
    out.U16(0x0300);
    out.U32(0);
    out.U16(4);
    out.U32(0);
    out.U16(0);
    auto add = [&](uint16_t function, const std::vector<int16_t> &words) {
        out.U32(static_cast<uint32_t>(3 + words.size()));
        out.U16(function);
        for (int16_t w : words)
            out.I16(w);
    };
    for (const auto &[function, words] : records)
        add(function, words);
    add(wmf::Eof, {});
    out.PatchU32(header + 6, static_cast<uint32_t>((out.Size() - header) / 2));
    return out.Take();
}

TEST(MetafilePlayer, CommonRecordsOfOtherProgramsPlainFiles)
{
    auto bytes = [](std::string_view text) {
        std::vector<int16_t> words;
        for (size_t i = 0; i < text.size(); i += 2)
            words.push_back(static_cast<int16_t>(static_cast<uint8_t>(text[i]) |
                                                 (i + 1 < text.size() ? static_cast<uint8_t>(text[i + 1]) << 8 : 0)));
        return words;
    };
    // CREATEFONTINDIRECT: height, width, escapement, orientation, weight, then italic and
    // underline, strike-out and charset (204, Cyrillic), four bytes of precision and family,
    // and the face.
    std::vector<int16_t> font{-240, 0, 0, 0, 400, 0, static_cast<int16_t>(204 << 8), 0, 0};
    const std::vector<int16_t> face = bytes(std::string("Arial\0", 6));
    font.insert(font.end(), face.begin(), face.end());
    std::vector<int16_t> textOut{2};
    const std::vector<int16_t> word = bytes("\xCF\xF0"); // "Пр" in Windows-1251
    textOut.insert(textOut.end(), word.begin(), word.end());
    textOut.push_back(720); // y
    textOut.push_back(144); // x
    const std::vector<uint8_t> file = WmfByHand({
        {wmf::SetWindowOrg, {0, 0}},
        {wmf::SetWindowExt, {1440, 1440}},
        {wmf::CreatePenIndirect, {0, 15, 0, 0x00FF, 0}},      // slot 0: a red pen 15 twips wide
        {wmf::CreateBrushIndirect, {0, 0x0000, 0x00FF, 0}},   // slot 1: a blue brush
        {wmf::DeleteObject, {0}},
        {wmf::CreatePenIndirect, {0, 0, 0, 0x7F00, 0}},       // goes into the freed slot 0
        {wmf::SelectObject, {0}},
        {wmf::SelectObject, {1}},
        {wmf::MoveTo, {0, 0}},
        {wmf::LineTo, {720, 1440}},
        {wmf::Rectangle, {480, 480, 240, 240}},
        {wmf::RoundRect, {100, 100, 960, 960, 0, 0}},
        {wmf::CreateFontIndirect, font},
        {wmf::SelectObject, {2}},
        {wmf::TextOut, textOut},
        {0x0FF1, {1, 2}},
    });
    PlayReport report;
    RecordingCanvas canvas;
    report = PlayMetafile(file, canvas, {0, 0, 96, 96});
    EXPECT_EQ(report.error, std::nullopt);
    EXPECT_EQ(report.damaged, 0u);
    EXPECT_EQ(report.unknown, (std::map<uint32_t, size_t>{{0x0FF1, 1}}));
    EXPECT_EQ(RecordTypeName(MetafileFormat::Wmf, 0x0FF1), "0x0FF1");
    const std::vector<std::string> &calls = canvas.Calls();
    const std::vector<std::string> drawing = canvas.DrawingCalls();
    EXPECT_TRUE(Contains(calls, "Pen(#007F00,Solid,1)")) << "the pen in the reused slot";
    EXPECT_TRUE(Contains(drawing, "LineTo(96,48)"));
    EXPECT_TRUE(Contains(drawing, "Polygon(16,16 32,16 32,32 16,32)"));
    EXPECT_TRUE(Contains(calls, "Font(-16,0,0,400,---,Arial)"));
    EXPECT_TRUE(Contains(drawing, "TextOut(10,48,\"\xD0\x9F\xD1\x80\")"));
    const std::optional<MetafileInfo> info = ProbeMetafile(file);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->width, 96) << "an inch of twips at 96 pixels per inch";
}

TEST(MetafilePlayer, PlainFilesMapTheirWindowOntoTheirFrame)
{
    // The box is an inch of twips, the window 100 units: the window fills the frame.
    const std::vector<uint8_t> file = WmfByHand({
        {wmf::SetWindowOrg, {-50, -50}},
        {wmf::SetWindowExt, {100, 100}},
        {wmf::CreatePenIndirect, {0, 0, 0, 0, 0}},
        {wmf::SelectObject, {0}},
        {wmf::MoveTo, {-50, -50}},
        {wmf::LineTo, {0, 50}},
    });
    EXPECT_EQ(Played(file, {0, 0, 96, 96}), (std::vector<std::string>{"MoveTo(0,0)", "LineTo(96,48)"}));
}

// Damaged files: each stops with an error or skips what it cannot use, and never reads beyond
// its bytes (the sanitizer builds and the fuzz target see to the last part).
TEST(MetafilePlayer, DamagedFilesEndWithAClearError)
{
    EmfCanvas writer(Options());
    writer.MoveTo({0, 0});
    writer.LineTo({5, 5});
    const std::vector<uint8_t> good = writer.Finish();
    auto with = [&](std::function<void(std::vector<uint8_t> &)> change) {
        std::vector<uint8_t> bytes = good;
        change(bytes);
        return bytes;
    };
    auto put32 = [](std::vector<uint8_t> &b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
    };
    const size_t second = *ByteReader(good).U32(4); // where the record after the header starts
    struct Case {
        const char *name;
        std::vector<uint8_t> bytes;
        const char *error; // a part of the error, or null when playing ends normally
        size_t damaged;
    };
    std::vector<Case> cases = {
        {"empty", {}, "not a metafile", 0},
        {"cut inside the header", std::vector<uint8_t>(good.begin(), good.begin() + 60), "header", 0},
        {"cut inside a record", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(second) + 6),
         "does not fit", 0},
        {"a record of size 0", with([&](auto &b) { put32(b, second + 4, 0); }), "does not fit", 0},
        {"a record larger than the file", with([&](auto &b) { put32(b, second + 4, 0x7FFFFFF0); }), "does not fit", 0},
        {"a record size not a multiple of 4", with([&](auto &b) { put32(b, second + 4, 13); }), "does not fit", 0},
        {"a reference device of no millimetres", with([&](auto &b) { put32(b, 80, 0); }), "header", 0},
    };
    // Records whose fields do not fit them, and indexes out of range: skipped and counted.
    EmfBuilder shortRecords(10, 10, 2);
    shortRecords.Record(emf::LineTo, {1})
        .Record(emf::Polyline16, {0, 0, 0, 0, 1000000})
        .Record(emf::PolyPolygon16, {0, 0, 0, 0, 2, 1, 0x7FFFFFFF, 0})
        .Record(emf::SelectObject, {60000})
        .Record(emf::StretchDiBits, {0, 0, 0, 0, 0, 0, 0, 0, 100000, 100000, 80, 40, 120, 4, 0, 0, 10, 10})
        .Record(emf::ExtTextOutW, {0, 0, 0, 0, 1, 0, 0, 0, 0, 1000, 76});
    cases.push_back({"fields beyond their records", shortRecords.Finish(), nullptr, 6});

    // Fixtures: files the fuzz target found trouble with, each kept small.
    const std::filesystem::path fixtures = std::filesystem::path(CORVANE_FIXTURES_DIR) / "metafile";
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator(fixtures, ec)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        cases.push_back({"fixture", std::move(bytes), "", 0});
    }

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingCanvas canvas;
        const PlayReport report = PlayMetafile(c.bytes, canvas, {0, 0, 100, 100});
        if (std::string(c.name) == "fixture")
            continue; // they must play to an end without a fault; what they hold varies
        if (c.error) {
            ASSERT_TRUE(report.error);
            EXPECT_NE(report.error->find(c.error), std::string::npos) << *report.error;
        } else {
            EXPECT_EQ(report.error, std::nullopt);
        }
        EXPECT_EQ(report.damaged, c.damaged);
    }
}

} // namespace
} // namespace corvane
