// A drawing read on two threads must come out as it does on one: the same records in the same
// order with the same numbers, the same report, the same picture.

#include "dxf/drawing_database.h"
#include "dxf/load_dxf.h"
#include "dxf/test_support.h"
#include "render/qt/font_text_metrics.h"
#include "render/recording_canvas.h"
#include "render/render_driver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace corvane {
namespace {

namespace fs = std::filesystem;

// Everything a load gives that a reader of the database or the report could tell apart: each
// list's records with their numbers, names and flags, the block cursor, the extents, the report,
// and every call that drawing model space makes.
std::string Fingerprint(std::string_view text, const LoadOptions &options, int *parseThreads = nullptr)
{
    DrawingDatabase db;
    const LoadReport report = LoadDxfText(text, "part.dxf", db, options);
    if (parseThreads)
        *parseThreads = report.parseThreads;
    std::ostringstream out;
    out << "error: " << (report.error ? report.error->Message() : "none") << '\n';
    for (const std::string &warning : report.warnings)
        out << "warning: " << warning << '\n';
    for (const std::string &name : report.unsupportedNames)
        out << "unsupported: " << name << '\n';
    size_t kind = 0;
    db.ForEachBlockContentList([&](const auto &list) {
        out << BlockContentKindNames[kind++] << ' ' << list.Size() << ':';
        for (const auto &record : list)
            out << ' ' << record.order << '/' << record.layer.View() << '/' << record.blockName.View() << '/'
                << record.ownerHandle.View() << '/' << record.colour << '/' << record.copied << record.paperSpace;
        out << '\n';
    });
    out << "inserts " << db.inserts.Size() << ':';
    for (const Insert &insert : db.inserts)
        out << ' ' << insert.order << '/' << insert.insertedBlock.View() << '/' << insert.layer.View();
    out << "\nviewports " << db.viewports.Size() << " layers " << db.layers.Size() << " blocks " << db.blocks.Size()
        << " cursor " << (db.blocks.HasCursor() ? static_cast<long>(db.blocks.CursorIndex()) : -1L) << '\n';
    const Box &e = db.drawingExtents;
    out << "extents " << e.minX << ' ' << e.minY << ' ' << e.maxX << ' ' << e.maxY << '\n';

    RenderOptions renderOptions;
    renderOptions.size = 3;
    renderOptions.width = 400;
    renderOptions.height = 300;
    const RenderPlan plan = PlanRender(db, renderOptions, RenderRequest{});
    if (!plan.error) {
        RecordingCanvas canvas;
        DrawContext ctx{db, renderOptions, plan.view, canvas};
        RedrawDrawing(ctx);
        for (const std::string &call : canvas.Calls())
            out << call << '\n';
    }
    return out.str();
}

// The one-thread load against two-thread loads whose second part starts at each of `shares`;
// returns how many of those loads kept a second part.
int ExpectSameOnTwoThreads(const std::string &text, const std::string &what, const std::vector<double> &shares,
                           TextMetrics *metrics = nullptr)
{
    LoadOptions one;
    one.textMetrics = metrics;
    const std::string expected = Fingerprint(text, one);
    int inParts = 0;
    for (const double share : shares) {
        LoadOptions two;
        two.textMetrics = metrics;
        two.threads = 2;
        two.splitFrom = 0;
        two.secondPartAt = share;
        int threads = 0;
        const std::string got = Fingerprint(text, two, &threads);
        EXPECT_EQ(got, expected) << what << ", second part from " << share << " of the section";
        inParts += threads == 2 ? 1 : 0;
    }
    return inParts;
}

std::string ReadFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Records around every spot where a second part could start: an insert whose attributes follow
// it, one that is invisible (its attributes are dropped up to the SEQEND), a polyline with
// vertices, a wipeout, an unknown record, and kinds from every list. `extra` goes in the middle.
std::string TrapDrawing(const std::string &extra, const std::string &lineEnd)
{
    std::string body;
    auto pair = [&](const std::string &code, const std::string &value) { body += code + lineEnd + value + lineEnd; };
    pair("0", "SECTION");
    pair("2", "HEADER");
    pair("9", "$PDMODE");
    pair("70", "3");
    pair("0", "ENDSEC");
    pair("0", "SECTION");
    pair("2", "TABLES");
    pair("0", "LAYER");
    pair("2", "WALLS");
    pair("62", "3");
    pair("0", "ENDSEC");
    pair("0", "SECTION");
    pair("2", "BLOCKS");
    pair("0", "BLOCK");
    pair("2", "TAG");
    pair("10", "0");
    pair("20", "0");
    pair("0", "CIRCLE");
    pair("10", "0");
    pair("20", "0");
    pair("40", "1");
    pair("0", "ENDBLK");
    pair("0", "ENDSEC");
    pair("0", "SECTION");
    pair("2", "ENTITIES");
    for (int i = 0; i < 12; ++i) {
        const std::string x = std::to_string(i * 10);
        pair("0", "LINE");
        pair("8", i % 2 ? "WALLS" : "0");
        pair("10", x);
        pair("20", "0");
        pair("11", x + ".5");
        pair("21", "7");
        pair("0", "INSERT");
        pair("8", "WALLS");
        pair("66", "1");
        pair("2", "TAG");
        if (i % 3 == 1)
            pair("60", "1"); // invisible: its attributes are not kept
        pair("10", x);
        pair("20", "20");
        for (int a = 0; a < 2; ++a) {
            pair("0", "ATTRIB");
            pair("1", "A" + std::to_string(a));
            pair("2", "T");
            pair("10", x);
            pair("20", std::to_string(20 + a));
            pair("40", "1");
        }
        pair("0", "SEQEND");
        pair("0", "POLYLINE");
        pair("66", "1");
        pair("70", "1");
        for (int v = 0; v < 3; ++v) {
            pair("0", "VERTEX");
            pair("10", std::to_string(i * 10 + v));
            pair("20", std::to_string(30 + v * v));
        }
        pair("0", "SEQEND");
        pair("0", "MYSTERY");
        pair("1", "unknown kind");
        pair("0", "TEXT");
        pair("1", "Note " + x);
        pair("10", x);
        pair("20", "40");
        pair("40", "2");
        pair("0", "WIPEOUT");
        pair("10", x);
        pair("20", "45");
        pair("11", "4");
        pair("21", "0");
        pair("22", "0");
        pair("12", "0");
        pair("22", "3");
        pair("0", "LWPOLYLINE");
        pair("90", "2");
        pair("10", x);
        pair("20", "50");
        pair("10", x + ".9");
        pair("20", "55");
        if (i == 6)
            body += extra;
    }
    pair("0", "ENDSEC");
    pair("0", "EOF");
    return body;
}

std::vector<double> EveryTwentieth()
{
    std::vector<double> shares;
    for (int i = 0; i <= 20; ++i)
        shares.push_back(i / 20.0);
    return shares;
}

TEST(ParallelLoad, EverySplitOfTrappedDrawingsReadsAsOneThreadDoes)
{
    const std::string lf = "\n";
    struct Case {
        std::string what;
        std::string extra;
        std::string lineEnd;
    };
    const Case cases[] = {
        {"plain, LF", "", "\n"},
        {"plain, CR LF", "", "\r\n"},
        {"plain, CR", "", "\r"},
        {"plain, LF CR", "", "\n\r"},
        // What only the whole-file pass may read, met inside the second part.
        {"a layer among the entities", "0\nLAYER\n2\nLATE\n62\n5\n", lf},
        // ... here between an invisible insert and the attributes it drops.
        {"a header variable in an unknown record",
         "0\nINSERT\n66\n1\n2\nTAG\n60\n1\n10\n5\n20\n5\n0\nODD\n9\n$PDMODE\n70\n35\n"
         "0\nATTRIB\n1\nhidden\n2\nT\n10\n5\n20\n5\n40\n1\n0\nSEQEND\n",
         lf},
        {"a section name in an unknown record", "0\nODD\n2\nBLOCKS\n", lf},
        // Errors and warnings of the second part name the lines the one-thread load names.
        {"a malformed number", "0\nLINE\n10\n1.2.3\n", lf},
        {"an overlong text", "0\nTEXT\n10\n0\n20\n0\n40\n1\n1\n" + std::string(70 * 1024, 'x') + "\n", lf},
        {"a file cut inside a record", "0\nLINE\n10\n", lf},
    };
    for (const Case &c : cases) {
        std::string text = TrapDrawing(c.extra, c.lineEnd);
        if (c.what == "a file cut inside a record")
            text.resize(text.find("0\nLINE\n10\n") + 9);
        // Most starts fall where a part can be kept: after the error or the table record, not.
        EXPECT_GE(ExpectSameOnTwoThreads(text, c.what, EveryTwentieth()), 10) << c.what;
    }
}

// Texts measured in the installed faces: the second part measures with a measurer of its own.
TEST(ParallelLoad, TextsMeasuredInFontsReadAsOneThreadDoes)
{
    FontTextMetrics metrics("Arial");
    const std::string mtext = "0\nMTEXT\n10\n3\n20\n60\n40\n2.5\n41\n30\n1\n{\\fArial|b1;Bold} and \\Hx2;tall\\Pnext\n";
    std::string text = TrapDrawing(mtext, "\n");
    EXPECT_GE(ExpectSameOnTwoThreads(text, "measured texts", EveryTwentieth(), &metrics), 15);
}

TEST(ParallelLoad, FixturesAndCorpusReadAsOneThreadDoes)
{
    std::vector<fs::path> files;
    for (const auto &entry : fs::directory_iterator(CORVANE_FIXTURES_DIR)) {
        if (entry.path().extension() == ".dxf")
            files.push_back(entry.path());
    }
    // Hostile inputs whose drawings stay small (the fan-outs draw millions of calls).
    for (const char *name : {"empty.dxf", "binary.dxf", "coords_1e308.dxf", "far_entities.dxf", "lfcr.dxf",
                             "nan_inf.dxf", "random.dxf", "truncated_between.dxf", "truncated_header.dxf",
                             "utf16.dxf", "spline_count_2e9.dxf"})
        files.push_back(fs::path(CORVANE_FIXTURES_DIR) / "hostile" / "dxf" / name);
    const std::string corpus = test::SharedCorpusDir();
    if (!corpus.empty()) {
        for (const auto &entry : fs::directory_iterator(corpus)) {
            if (entry.path().extension() == ".dxf")
                files.push_back(entry.path());
        }
    }
    ASSERT_GT(files.size(), 10u);
    int inParts = 0;
    for (const fs::path &file : files)
        inParts += ExpectSameOnTwoThreads(ReadFile(file), file.filename().string(), {0.3, 0.5, 0.8});
    // In many corpus drawings the OBJECTS section is larger than ENTITIES, and a second part
    // starting in it is dropped: the loads above compare the two ways only where one was kept.
    EXPECT_GT(inParts, 20);
    if (corpus.empty())
        GTEST_SKIP() << "the shared corpus is not beside this checkout; the fixtures were compared";
}

// A part that starts where the first thread never stands (a value "0" followed by a line
// "LINE" in a record whose groups are out of step) is dropped, and the load is the one-thread
// load.
TEST(ParallelLoad, APartStartingInsideARecordIsDropped)
{
    const std::string text = TrapDrawing("0\nMTEXT\n3\n0\nLINE\n10\n1\n20\n1\n", "\n");
    const size_t section = text.find("ENTITIES\n") + 9;
    const size_t trap = text.find("3\n0\nLINE\n") + 2;
    const double share = static_cast<double>(trap - 1 - section) / static_cast<double>(text.size() - section);
    EXPECT_EQ(ExpectSameOnTwoThreads(text, "a value 0 followed by a line LINE", {share}), 0);
}

} // namespace
} // namespace corvane
