// Damaged and hostile drawings through the real program: each gives a clear message and an exit
// status, never a crash, a hang or runaway memory. The small files live in fixtures/hostile; the
// large ones are made here.

#include "support/temporary_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace corvane {
namespace {

// This struct belongs to this file, apart from test::ProgramRun, and adds the run time and the
// peak memory.
struct ProgramRun {
    int status = -1; // the exit status, or -1 when the program did not exit by itself
    std::string err;
    double seconds = 0;
    // The child's peak resident memory, in megabytes.
    long peakMb = 0;
};

// Runs the program on one input, its stderr into a file, killed after `limitSeconds`.
ProgramRun Convert(const fs::path &input, const fs::path &folder, int limitSeconds)
{
    const fs::path errFile = folder / "stderr.txt";
    const std::string output = "/sa=" + (folder / "out.png").string();
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        std::freopen(errFile.c_str(), "w", stderr);
        std::freopen("/dev/null", "w", stdout);
        alarm(static_cast<unsigned>(limitSeconds));
        setenv("CORVANE_INI", (folder / "corvane.ini").c_str(), 1);
        execl(CORVANE_BINARY, CORVANE_BINARY, input.c_str(), output.c_str(), "/sz=3", "/uw=400", "/uh=400", "/noini",
              static_cast<char *>(nullptr));
        _exit(127);
    }
    ProgramRun run;
    int raw = 0;
    rusage usage{};
    // wait4 blocks until this child ends and fills in the child's resource usage.
    wait4(child, &raw, 0, &usage);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A child that was ended by the alarm, or by a signal such as a segmentation fault, has no
    // exit status. It gets -1, which no case expects.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    // On Linux ru_maxrss is counted in kilobytes, so dividing by 1024 gives megabytes.
    run.peakMb = usage.ru_maxrss / 1024;
    std::ifstream in(errFile);
    std::stringstream text;
    text << in.rdbuf();
    run.err = text.str();
    return run;
}

// Each group code and each value go on a line of their own, ended by '\n'.
std::string Pairs(std::initializer_list<std::pair<std::string, std::string>> pairs)
{
    std::string text;
    for (const auto &[code, value] : pairs)
        text += code + '\n' + value + '\n';
    return text;
}

// Wraps the records in an ENTITIES section and closes the file with EOF.
std::string Entities(const std::string &body)
{
    return Pairs({{"0", "SECTION"}, {"2", "ENTITIES"}}) + body + Pairs({{"0", "ENDSEC"}, {"0", "EOF"}});
}

#ifdef CORVANE_SANITIZED
// The limits apply to each program run.
constexpr long MemoryLimitMb = 2500; // the sanitizers' shadow memory comes on top
constexpr int TimeLimitSeconds = 240;
#else
constexpr long MemoryLimitMb = 600;
constexpr int TimeLimitSeconds = 60;
#endif

TEST(HostileInput, ClearMessagesNoCrashHangOrRunawayMemory)
{
    test::TemporaryFolder folder;
    const fs::path dir = folder.Path();
    const fs::path fixtures = fs::path(CORVANE_FIXTURES_DIR) / "hostile" / "dxf";

    // The large files are made here rather than kept.
    auto write = [&](const std::string &name, const std::string &text) {
        std::ofstream(dir / name, std::ios::binary) << text;
        return dir / name;
    };
    // 100 000 INSERTs of block K on a grid 1000 wide and 100 high. Block K holds 1000 lines, so
    // the inserts would add up to 100 million lines.
    std::string manyInserts;
    for (int i = 0; i < 100'000; ++i)
        manyInserts += Pairs({{"0", "INSERT"}, {"2", "K"}, {"10", std::to_string(i % 1000)}, {"20", std::to_string(i / 1000)}});
    std::string bigBlock = Pairs({{"0", "SECTION"}, {"2", "BLOCKS"}, {"0", "BLOCK"}, {"2", "K"}, {"10", "0"}, {"20", "0"}});
    for (int i = 0; i < 1000; ++i)
        bigBlock += Pairs({{"0", "LINE"}, {"10", std::to_string(i)}, {"20", "0"}, {"11", std::to_string(i)}, {"21", "1"}});
    bigBlock += Pairs({{"0", "ENDBLK"}, {"0", "ENDSEC"}});
    std::string stacks, alignments, heights, fitPoints, chunks;
    // MTEXT format codes repeated many times: \S stacks, \A alignments, and \H heights that lack
    // the closing ';'.
    for (int i = 0; i < 200'000; ++i)
        stacks += "\\S1^2;";
    for (int i = 0; i < 400'000; ++i)
        alignments += "\\A1;";
    for (int i = 0; i < 300'000; ++i)
        heights += "\\H2x";
    for (int i = 0; i < 100'000; ++i)
        fitPoints += Pairs({{"11", std::to_string(i)}, {"21", std::to_string(i % 7)}});
    // 200 000 chunks of 250 characters under code 3 make 50 000 000 bytes of MTEXT.
    for (int i = 0; i < 200'000; ++i)
        chunks += Pairs({{"3", std::string(250, 'x')}});
    const std::string mtext = Pairs({{"0", "MTEXT"}, {"10", "0"}, {"20", "0"}, {"40", "1"}});

    // Cuts of a real drawing at the start of each section and between two of them.
    std::ifstream sampleIn(fs::path(CORVANE_SOURCE_DIR) / "samples/floor.dxf", std::ios::binary);
    const std::string sample((std::istreambuf_iterator<char>(sampleIn)), std::istreambuf_iterator<char>());
    // Three BLOCKS sections, each a fan-out of blocks inserting the last twice, 40 deep: the copy
    // budget is one for the whole file, not one for each section.
    std::string fanOutSections;
    std::string fanOutInserts;
    for (const std::string prefix : {"A", "B", "C"}) {
        fanOutSections += Pairs({{"0", "SECTION"}, {"2", "BLOCKS"}, {"0", "BLOCK"}, {"2", prefix + "0"}, {"10", "0"},
                                 {"20", "0"}, {"0", "LINE"}, {"10", "0"}, {"20", "0"}, {"11", "1"}, {"21", "1"},
                                 {"0", "ENDBLK"}});
        for (int level = 1; level <= 40; ++level) {
            const std::string inner = prefix + std::to_string(level - 1);
            fanOutSections += Pairs({{"0", "BLOCK"}, {"2", prefix + std::to_string(level)}, {"10", "0"}, {"20", "0"},
                                     {"0", "INSERT"}, {"2", inner}, {"10", "0"}, {"20", "0"}, {"0", "INSERT"},
                                     {"2", inner}, {"10", "1"}, {"20", "0"}, {"0", "ENDBLK"}});
        }
        fanOutSections += Pairs({{"0", "ENDSEC"}});
        // One INSERT of each section's top block goes into ENTITIES.
        fanOutInserts += Pairs({{"0", "INSERT"}, {"2", prefix + "40"}, {"10", "0"}, {"20", "0"}});
    }
    // Records of many points, many crossings or many names, arrayed or asked about over and over.
    std::string zigzagBlock = Pairs({{"0", "SECTION"}, {"2", "BLOCKS"}, {"0", "BLOCK"}, {"2", "Z"}, {"10", "0"},
                                     {"20", "0"}, {"0", "LWPOLYLINE"}, {"90", "20000"}, {"70", "0"}});
    std::string star = Pairs({{"0", "WIPEOUT"}, {"10", "0"}, {"20", "0"}, {"11", "100"}, {"21", "0"}, {"12", "0"},
                              {"22", "100"}, {"13", "1"}, {"23", "1"}, {"71", "2"}, {"91", "30000"}});
    for (int i = 0; i < 20'000; ++i)
        zigzagBlock += Pairs({{"10", std::to_string(i * 0.05)}, {"20", i % 2 == 0 ? "0" : "100"}});
    zigzagBlock += Pairs({{"0", "ENDBLK"}, {"0", "ENDSEC"}});
    for (int i = 0; i < 30'000; ++i) {
        // The WIPEOUT boundary points lie on a circle about (0.5, 0.5), with the radius
        // alternating between 0.5 and 0.15. This gives a star of 15 000 spikes.
        const double turn = 6.283185307179586 * i / 30'000, r = i % 2 == 0 ? 0.5 : 0.15;
        star += Pairs({{"14", std::to_string(0.5 + r * std::cos(turn))}, {"24", std::to_string(0.5 + r * std::sin(turn))}});
    }
    // A solid HATCH of 20 000 boundary paths, each the same 100 × 100 square made of four line
    // edges.
    std::string overEachOther = Pairs({{"0", "HATCH"}, {"2", "SOLID"}, {"70", "1"}, {"71", "0"}, {"91", "20000"}});
    for (int i = 0; i < 20'000; ++i)
        overEachOther += Pairs({{"92", "1"}, {"93", "4"}, {"72", "1"}, {"10", "0"}, {"20", "0"}, {"11", "100"},
                                {"21", "0"}, {"72", "1"}, {"10", "100"}, {"20", "0"}, {"11", "100"}, {"21", "100"},
                                {"72", "1"}, {"10", "100"}, {"20", "100"}, {"11", "0"}, {"21", "100"}, {"72", "1"},
                                {"10", "0"}, {"20", "100"}, {"11", "0"}, {"21", "0"}, {"97", "0"}});
    overEachOther += Pairs({{"75", "0"}, {"76", "1"}, {"98", "0"}});
    // $TILEMODE 0, then a LAYER table of 60 000 layers, each with its own handle starting at
    // 100000.
    std::string layers = Pairs({{"0", "SECTION"}, {"2", "HEADER"}, {"9", "$TILEMODE"}, {"70", "0"}, {"0", "ENDSEC"},
                                {"0", "SECTION"}, {"2", "TABLES"}, {"0", "TABLE"}, {"2", "LAYER"}});
    // A paper-space VIEWPORT whose 341 codes name the handle of every layer, so it freezes all of
    // them over 60 000 points on layer A.
    std::string frozenViewport = Pairs({{"0", "VIEWPORT"}, {"67", "1"}, {"10", "50"}, {"20", "50"}, {"40", "100"},
                                        {"41", "100"}, {"12", "50"}, {"22", "50"}, {"45", "120"}});
    std::string farPoints;
    for (int i = 0; i < 60'000; ++i) {
        const std::string handle = std::to_string(100'000 + i);
        layers += Pairs({{"0", "LAYER"}, {"5", handle}, {"2", "L" + std::to_string(i)}, {"70", "0"}});
        frozenViewport += Pairs({{"341", handle}});
        farPoints += Pairs({{"0", "POINT"}, {"8", "A"}, {"10", "5000"}, {"20", "5000"}});
    }
    layers += Pairs({{"0", "ENDTAB"}, {"0", "ENDSEC"}});
    // A HATCH with one polyline path of 25 000 vertices, whose x alternates between 100 and 120.
    // Its pattern has 25 000 lines, with angles cycling through 0 to 179 degrees.
    std::string patternFamilies = Pairs({{"0", "HATCH"}, {"2", "FAMILIES"}, {"70", "0"}, {"71", "0"}, {"91", "1"},
                                         {"92", "2"}, {"72", "0"}, {"73", "1"}, {"93", "25000"}});
    for (int i = 0; i < 25'000; ++i)
        patternFamilies += Pairs({{"10", i % 2 == 0 ? "100" : "120"}, {"20", std::to_string(i * 0.004)}});
    patternFamilies += Pairs({{"97", "0"}, {"75", "0"}, {"76", "1"}, {"52", "0"}, {"41", "1"}, {"77", "0"}, {"78", "25000"}});
    for (int i = 0; i < 25'000; ++i)
        patternFamilies += Pairs({{"53", std::to_string(i % 180)}, {"43", "0"}, {"44", "0"}, {"45", "0"}, {"46", "1000"},
                                  {"79", "0"}});
    patternFamilies += Pairs({{"98", "0"}});
    // 10 000 paper-space viewports, whose centres alternate between y 50 and y 51. They are
    // followed by one model-space LINE and one paper-space LINE.
    std::string manyViewports = Pairs({{"0", "SECTION"}, {"2", "HEADER"}, {"9", "$TILEMODE"}, {"70", "0"},
                                       {"0", "ENDSEC"}, {"0", "SECTION"}, {"2", "ENTITIES"}});
    for (int i = 0; i < 10'000; ++i)
        manyViewports += Pairs({{"0", "VIEWPORT"}, {"67", "1"}, {"10", "50"}, {"20", std::to_string(50 + i % 2)},
                                {"40", "100"}, {"41", "100"}, {"69", "2"}, {"12", "50"}, {"22", "50"}, {"45", "120"}});
    manyViewports += Pairs({{"0", "LINE"}, {"10", "0"}, {"20", "0"}, {"11", "100"}, {"21", "100"}, {"0", "LINE"},
                            {"67", "1"}, {"10", "0"}, {"20", "0"}, {"11", "100"}, {"21", "100"}, {"0", "ENDSEC"},
                            {"0", "EOF"}});
    // Writes the sample up to the first occurrence of marker, plus extra characters; the markers
    // show that the sample has CRLF line ends. When the marker is not found, the EXPECT reports it
    // and an empty file is written.
    auto cutAt = [&](const std::string &name, const std::string &marker, size_t extra) {
        const size_t at = sample.find(marker);
        EXPECT_NE(at, std::string::npos) << marker;
        return write(name, sample.substr(0, at == std::string::npos ? 0 : at + extra));
    };

    struct Case {
        const char *what;
        fs::path file;
        int status;
        const char *message; // part of stderr
    };
    // Each case gives the expected exit status and a piece of stderr. An empty piece matches any
    // output, because find("") returns 0.
    const Case cases[] = {
        {"a SPLINE of degree 2 000 000 000", fixtures / "spline_degree_2e9.dxf", 0, ""},
        {"a SPLINE of degree 100 000 000", fixtures / "spline_degree_1e8.dxf", 0, ""},
        {"counts of 2 000 000 000 with few values behind them", fixtures / "spline_count_2e9.dxf", 0, ""},
        {"nested MINSERT arrays", fixtures / "nested_minsert.dxf", 0, "copying stopped there"},
        {"a fan-out of blocks each inserting the last twice, 40 deep", fixtures / "fanout40.dxf", 0,
         "copying stopped there"},
        // Found by fuzzing.
        {"three BLOCKS sections of fan-outs", write("fanout_sections.dxf", fanOutSections + Entities(fanOutInserts)), 0,
         "copying stopped there"},
        {"arrays of 100 x 100 cells of empty blocks, seven deep", fixtures / "fuzz_empty_minsert_chain.dxf", 0, ""},
        {"MTEXT column data whose numbers lie beyond any integer",
         write("columns.dxf",
               Entities(mtext + Pairs({{"1", "text"}, {"1001", "ACAD"}, {"1000", "ACAD_MTEXT_COLUMN_INFO_BEGIN"},
                                       {"1070", "4686110000000"}, {"1070", "1"}, {"1070", "75"}, {"1070", "1e300"},
                                       {"1070", "76"}, {"1070", "-1e300"}, {"1070", "nan"}, {"1070", "2"},
                                       {"1000", "ACAD_MTEXT_COLUMN_INFO_END"}}))),
         0, ""},
        {"a MINSERT of 200 000 x 200 000 cells of a 1000-line block", fixtures / "minsert_200k.dxf", 0,
         "more block instances than one picture draws"},
        {"100 000 INSERTs of a 1000-line block", write("inserts.dxf", bigBlock + Entities(manyInserts)), 0,
         "more block instances than one picture draws"},
        {"lines, leaders, points, arcs and wide polylines far outside the view", fixtures / "far_entities.dxf", 0, ""},
        {"coordinates of 1e308", fixtures / "coords_1e308.dxf", 0, "too far from the origin"},
        {"NaN and Inf", fixtures / "nan_inf.dxf", 1, "'nan' is not a number"},
        {"MTEXT with many \\A1; codes", write("a1.dxf", Entities(mtext + Pairs({{"1", alignments}}))), 0, ""},
        {"MTEXT with \\H and no ';'", write("h.dxf", Entities(mtext + Pairs({{"1", heights}}))), 0, ""},
        {"MTEXT with many stacks", write("stacks.dxf", Entities(mtext + Pairs({{"1", stacks}}))), 0, ""},
        {"a SPLINE with 100 000 fit points",
         write("fit.dxf", Entities(Pairs({{"0", "SPLINE"}, {"70", "8"}, {"71", "3"}, {"74", "100000"}}) + fitPoints)), 0,
         ""},
        {"a 50 MB MTEXT in chunks", write("chunks.dxf", Entities(mtext + chunks + Pairs({{"1", "end"}}))), 0,
         "the rest is left out"},
        {"a 50 MB TEXT", write("text.dxf", Entities(Pairs({{"0", "TEXT"}, {"10", "0"}, {"20", "0"}, {"40", "1"},
                                                             {"1", std::string(50'000'000, 'a')}}))),
         0, "the rest is left out"},
        {"a 100 MB line without a line end", write("oneline.dxf", std::string(100'000'000, '7')), 1, "no DXF data found"},
        {"cut inside HEADER", cutAt("cut_header.dxf", "9\r\n$EXTMAX", 0), 1, "line 16: the file ends"},
        {"cut inside TABLES", cutAt("cut_tables.dxf", "0\r\nLAYER\r\n", 0), 1, "the file ends inside the TABLES section"},
        {"cut inside ENTITIES between two records", cutAt("cut_entities.dxf", "0\r\nLINE\r\n", 0), 1,
         "the file ends inside the ENTITIES section"},
        {"cut between two sections", cutAt("cut_between.dxf", "0\r\nSECTION\r\n2\r\nENTITIES", 0), 1,
         "the file ends before its EOF marker"},
        {"cut inside a block definition",
         write("cut_blocks.dxf", Pairs({{"0", "SECTION"}, {"2", "BLOCKS"}, {"0", "BLOCK"}, {"2", "B"}, {"10", "0"},
                                        {"20", "0"}, {"0", "LINE"}, {"10", "0"}, {"20", "0"}, {"11", "5"}})),
         1, "the file ends inside the definition of block 'B'"},
        {"cut inside CLASSES",
         write("cut_classes.dxf", Pairs({{"0", "SECTION"}, {"2", "CLASSES"}, {"0", "CLASS"}, {"1", "X"}})), 1,
         "the file ends inside the CLASSES section"},
        {"cut inside OBJECTS",
         write("cut_objects.dxf",
               Pairs({{"0", "SECTION"}, {"2", "ENTITIES"}, {"0", "LINE"}, {"10", "0"}, {"20", "0"}, {"11", "5"},
                      {"21", "5"}, {"0", "ENDSEC"}, {"0", "SECTION"}, {"2", "OBJECTS"}, {"0", "DICTIONARY"},
                      {"5", "C"}, {"3", ""}})),
         1, "the file ends inside the OBJECTS section"},
        {"an LWPOLYLINE declaring 2 000 000 000 vertices",
         write("lw.dxf", Entities(Pairs({{"0", "LWPOLYLINE"}, {"90", "2000000000"}, {"70", "0"}, {"10", "0"},
                                         {"20", "0"}, {"10", "5"}, {"20", "5"}}))),
         0, ""},
        {"a HATCH declaring 2 000 000 000 boundary paths and edges",
         write("hatch.dxf", Entities(Pairs({{"0", "HATCH"}, {"2", "SOLID"}, {"70", "1"}, {"71", "0"}, {"91", "2000000000"},
                                            {"92", "1"}, {"93", "2000000000"}, {"72", "1"}, {"10", "0"}, {"20", "0"},
                                            {"11", "5"}, {"21", "0"}, {"97", "0"}, {"75", "0"}, {"76", "1"}, {"98", "0"}}))),
         0, ""},
        {"a HATCH polyline path declaring 2 000 000 000 vertices",
         write("hatchpoly.dxf", Entities(Pairs({{"0", "HATCH"}, {"2", "SOLID"}, {"70", "1"}, {"71", "0"}, {"91", "1"},
                                                {"92", "2"}, {"72", "0"}, {"73", "1"}, {"93", "2000000000"}, {"10", "0"},
                                                {"20", "0"}, {"10", "5"}, {"20", "0"}, {"97", "0"}, {"75", "0"},
                                                {"76", "1"}, {"98", "0"}}))),
         0, ""},
        {"cut inside an entity", fixtures / "truncated_between.dxf", 1, "the file ends inside a LINE entity"},
        {"cut inside a header variable", fixtures / "truncated_header.dxf", 1, "the file ends where"},
        {"a binary DXF", fixtures / "binary.dxf", 1, "binary DXF files are not supported"},
        {"random bytes", fixtures / "random.dxf", 1, "no DXF data found"},
        {"an empty file", fixtures / "empty.dxf", 1, "no DXF data found"},
        {"UTF-16 with a byte-order mark", fixtures / "utf16.dxf", 0, ""},
        {"LF CR line ends", fixtures / "lfcr.dxf", 0, ""},
        {"a dashed hatch pattern whose base point lies 1e17 away", fixtures / "hatch_far_base_dashes.dxf", 0, ""},
        {"a hatch boundary of 2000 edges zigzagging across a million pattern lines",
         fixtures / "hatch_zigzag_boundary.dxf", 0, "too fine to draw line by line"},
        {"a block hatch of 1.5 million pattern lines in a MINSERT of 30 x 30", fixtures / "hatch_dense_minsert.dxf", 0,
         "its further instances are left out"},
        {"a LINE of length 1e-300", fixtures / "line_1e-300.dxf", 0, ""},
        {"header extents 1e-300 wide", fixtures / "extents_1e-300.dxf", 0, ""},
        {"a TEXT turned by 1e9 degrees", fixtures / "text_rotation_1e9.dxf", 0, ""},
        {"a solid hatch whose boundary zigzags across every row 6000 times", fixtures / "hatch_solid_zigzag.dxf", 0, ""},
        {"a block of one 20 000-vertex LWPOLYLINE in a MINSERT of 100 x 100",
         write("zigzag_minsert.dxf", zigzagBlock + Entities(Pairs({{"0", "INSERT"}, {"2", "Z"}, {"10", "0"}, {"20", "0"},
                                                                   {"70", "100"}, {"71", "100"}, {"44", "0.001"},
                                                                   {"45", "0.001"}}))),
         0, "more block instances than one picture draws"},
        {"a WIPEOUT outlined by a star of 30 000 points", write("star.dxf", Entities(star)), 0, ""},
        {"a solid hatch of 20 000 loops drawn over each other", write("loops.dxf", Entities(overEachOther)), 0, ""},
        {"a viewport freezing 60 000 layers over 60 000 points",
         write("frozen.dxf", layers + Entities(frozenViewport + farPoints)), 0, ""},
        {"a hatch of 25 000 pattern lines over 25 000 edges", write("families.dxf", Entities(patternFamilies)), 0,
         "too fine to draw line by line"},
        {"an MTEXT of 2000 font changes in a MINSERT of 2000 cells", fixtures / "mtext_fonts_minsert.dxf", 0, ""},
        {"300 point circles a million times the page", fixtures / "point_circles_pdsize.dxf", 0, ""},
        {"10 000 viewports over each other", write("viewports.dxf", manyViewports), 0,
         "their views are left out"},
    };
    // Every case writes into the same folder, and out.png is removed after each one, so a picture
    // left by one case cannot satisfy the next case's check.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ProgramRun run = Convert(c.file, dir, TimeLimitSeconds);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_LT(run.peakMb, MemoryLimitMb);
        // Sanitizer reports contain "runtime error", so any sanitizer finding fails the case.
        EXPECT_EQ(run.err.find("runtime error"), std::string::npos) << run.err;
        // The warning about stopped copying may appear at most once, even when the file holds
        // several BLOCKS sections.
        const auto stopped = run.err.find("copying stopped there");
        EXPECT_TRUE(stopped == std::string::npos || run.err.find("copying stopped there", stopped + 1) == std::string::npos)
            << "one warning for the whole file: " << run.err;
        // A picture is required for each status 0 and for status 1 when the message tells where
        // the file ends. Files rejected outright, such as binary, empty or random input or NaN
        // values, need none.
        if (c.status != 1 || std::string(c.message).find("ends") != std::string::npos) {
            EXPECT_TRUE(fs::exists(dir / "out.png")) << "a picture of what was read";
        }
        fs::remove(dir / "out.png");
    }
}

} // namespace
} // namespace corvane
