/*
 * Tests the command-line parser and the planning of a run. ParseCommandLine takes the argument
 * list and a Settings object, writes drawing and print option values into that object, and returns
 * a CommandLine holding the inputs, flags, errors and warnings. CommandLineHelp, OutputFileFor,
 * MatchesMask, IsInputPattern and PageOutput are checked against fixed cases. ScanPattern and
 * PlanRun are checked on small folder trees that each test first builds in a temporary folder of
 * its own, so what they find depends only on the files that test wrote.
 */
#include "app/command_line.h"
#include "app/conversion.h"
#include "app/input_scan.h"

#include "support/temporary_folder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace corvane {
namespace {

// Every sort of option in one call. Option names match in any case (/UH, /FontName, /SA), bare
// arguments count as inputs both before and after the options, and /noini may stand among the
// others. Values for the drawing go into settings.options; the rest go into the returned
// CommandLine.
TEST(CommandLine, OptionsSetSettingsAndConversion)
{
    Settings settings;
    const CommandLine cl = ParseCommandLine({"plans/Hall.dxf", "/SA=png", "/sz=3", "/uw=1600", "/UH=1200", "/ex=1",
                                             "/cm=0", "/FontName=Times", "/lineweight=2", "/ma=0", "/noini",
                                             "/rot=-90", "/tardir=Out/PNG", "/aa=1", "second.dxf"},
                                            settings);
    EXPECT_TRUE(cl.errors.empty());
    EXPECT_TRUE(cl.warnings.empty());
    EXPECT_TRUE(cl.conversion);
    EXPECT_TRUE(cl.noIni);
    EXPECT_EQ(cl.inputs, (std::vector<std::string>{"plans/Hall.dxf", "second.dxf"}));
    EXPECT_EQ(cl.saveAs, "png");
    // /tardir keeps the case of its value, while the font name below is lower-cased, so the parser
    // lower-cases only some option values.
    EXPECT_EQ(cl.targetFolder, "Out/PNG") << "folder names keep their case";
    EXPECT_EQ(cl.rotation, -90);
    EXPECT_EQ(settings.options.size, 3);
    EXPECT_EQ(settings.options.width, 1600);
    EXPECT_EQ(settings.options.height, 1200);
    EXPECT_EQ(settings.options.extents, 1);
    EXPECT_EQ(settings.options.colorMode, 0);
    EXPECT_EQ(settings.options.fontName, "times") << "the font name is lower-cased with the option";
    EXPECT_EQ(settings.options.lineWeight, 2);
    EXPECT_FALSE(settings.options.maintainAspectRatio);
    EXPECT_TRUE(settings.options.antialias);
}

// Printing and batch options together. /sa=prn makes the run print instead of save. /prn_mar
// splits its value on '-' into top, bottom, left and right, so "10-x-2.5-" gives 10, 0, 2.5 and 0:
// the "x" and the empty last part both count as 0. /prn_ip=100-50 gives a width of 100 and a
// height of 50, and /shard=1/4 gives index 1 of 4.
TEST(CommandLine, PrintFormatAndBatchOptions)
{
    Settings settings;
    const CommandLine cl = ParseCommandLine(
        {"scan.tif", "/sa=prn", "/printer=Office_PDF", "/prn_is=3", "/prn_pp=8", "/prn_mu=0", "/prn_mar=10-x-2.5-",
         "/prn_ip=100-50", "/prn_ar=0", "/prn_gc=1.8", "/prn_capt=Sheet %F", "/prn_pn=2", "/prn_copy=3", "/prn_size=0",
         "/prn_length=2970", "/prn_width=2100", "/autorot", "/prn_file=Out.pdf", "/col=1", "/tif_comp=4",
         "/PCX-comp=RLE", "/jobs=0", "/shard=1/4", "/keeptree", "/adjustdpi", "/notbar"},
        settings);
    // The ASSERT stops this test before the field checks if parsing failed. gtest evaluates the
    // streamed message only when the assertion fails, so front() is called only when errors holds
    // something.
    ASSERT_TRUE(cl.errors.empty()) << cl.errors.front();
    EXPECT_TRUE(cl.printInsteadOfSave);
    // The printer name is lower-cased, while /prn_file keeps "Out.pdf" as it was written.
    EXPECT_EQ(cl.printer, "office_pdf");
    EXPECT_EQ(cl.printFile, "Out.pdf");
    const PrintSettings &p = settings.print;
    // Putting several fields into one std::array lets a single EXPECT_EQ compare them all and
    // print every value when they differ.
    EXPECT_EQ((std::array{p.imgSize, p.pagePos, p.unit}), (std::array{3, 8, 0}));
    EXPECT_EQ((std::array{p.marTop, p.marBottom, p.marLeft, p.marRight}), (std::array{10.0, 0.0, 2.5, 0.0}))
        << "margin parts that are not numbers are 0";
    EXPECT_EQ((std::array{p.imgWidth, p.imgHeight, p.gammaCorr}), (std::array{100.0, 50.0, 1.8}));
    EXPECT_FALSE(p.imgRatio);
    EXPECT_EQ(p.caption, "Sheet %F") << "a caption keeps its case";
    // /prn_capt both stores the caption and turns on insertCaption.
    EXPECT_TRUE(p.insertCaption);
    EXPECT_FALSE(p.fastPrint);
    EXPECT_EQ((std::array{cl.pageToConvert, cl.copies, cl.paperSize, cl.paperLength, cl.paperWidth}),
              (std::array{2, 3, 0, 2970, 2100}));
    // /notbar is what sets hidden; /autorot, /keeptree and /adjustdpi are bare flags that take no
    // value.
    EXPECT_TRUE(cl.autoRotate && cl.keepTree && cl.adjustDpi && cl.hidden);
    EXPECT_EQ(cl.jobs, 0);
    EXPECT_EQ((std::array{cl.shard.index, cl.shard.count}), (std::array{1, 4}));
    const WriteParameters &w = cl.writeParameters;
    // Numbers and names from the list are mapped to enumerations: /col=1 gives Bilevel,
    // /tif_comp=4 gives Group4Fax, and "/PCX-comp=RLE" gives Rle even though both the option name
    // and its value are upper-case.
    EXPECT_EQ(w.colourDepth, ColourDepth::Bilevel);
    EXPECT_EQ(w.tiffCompression, TiffCompression::Group4Fax);
    EXPECT_EQ(w.pcxCompression, PcxCompression::Rle);
}

// Each case parses one option into fresh Settings. The rows with no effect show the defaults: size
// 0, extents 0, colorMode 1. A size outside its list, or one that is not a number, quietly becomes
// 5. An /ex or /cm value outside its list leaves the default in place and adds a warning. A
// malformed value adds exactly one error, prefixed with the program name.
TEST(CommandLine, ValuesOutsideTheirListsBadNumbersAndUnknownOptions)
{
    struct Case {
        const char *option;
        int size;
        int extents;
        int colorMode;
        bool warning;
        const char *error; // the message, or empty
    };
    // For example, "/ex=9" leaves extents at 0 and warns, while "/ex=2" is in the list and sets
    // extents to 2. "/rot=inf" and "/rot=nan" are rejected even though they spell floating-point
    // values, so the rotation must be finite. "/noini=1" is unknown because /noini takes no value.
    const Case cases[] = {
        {"/sz=7", 5, 0, 1, false, ""}, // any other size gives actual size
        {"/sz=x", 5, 0, 1, false, ""},
        {"/ex=9", 0, 0, 1, true, ""}, // left unchanged, with a word to the user
        {"/cm=2", 0, 0, 1, true, ""},
        {"/ex=2", 0, 2, 1, false, ""},
        {"/uw=abc", 0, 0, 1, false, "corvane: /uw=abc: a whole number is expected"},
        {"/rot=left", 0, 0, 1, false, "corvane: /rot=left: a number is expected"},
        {"/rot=inf", 0, 0, 1, false, "corvane: /rot=inf: a number is expected"},
        {"/rot=nan", 0, 0, 1, false, "corvane: /rot=nan: a number is expected"},
        {"/prn_ip=5", 0, 0, 1, false, "corvane: /prn_ip=5: a width and a height as W-H are expected"},
        {"/shard=4/4", 0, 0, 1, false, "corvane: /shard=4/4: K/N with 0 <= K < N is expected"},
        {"/xyz", 0, 0, 1, false, "corvane: unknown option /xyz"},
        {"/noini=1", 0, 0, 1, false, "corvane: unknown option /noini=1"},
        {"--frobnicate", 0, 0, 1, false, "corvane: unknown option --frobnicate"},
    };
    for (const Case &c : cases) {
        // A fresh Settings for every case, so that a value one option sets cannot carry into the
        // checks of the next case.
        Settings settings;
        const CommandLine cl = ParseCommandLine({"a.dxf", c.option}, settings);
        EXPECT_EQ(settings.options.size, c.size) << c.option;
        EXPECT_EQ(settings.options.extents, c.extents) << c.option;
        EXPECT_EQ(settings.options.colorMode, c.colorMode) << c.option;
        EXPECT_EQ(!cl.warnings.empty(), c.warning) << c.option;
        if (c.warning)
            EXPECT_NE(cl.warnings.front().find("accepted values are"), std::string::npos) << cl.warnings.front();
        // A non-zero first character means the case expects an error message.
        if (*c.error) {
            ASSERT_EQ(cl.errors.size(), 1u) << c.option;
            EXPECT_EQ(cl.errors.front(), c.error);
        } else {
            EXPECT_TRUE(cl.errors.empty()) << c.option;
        }
    }
}

// An argument that starts with '/' but is not a known option, such as "/plan.dxf", is taken as an
// input path. "--jobs" takes its value from the next argument, /adjustdpi is accepted after the
// inputs, and "-h" asks for help.
TEST(CommandLine, PathsAreInputsAndQuotesComeOff)
{
    Settings settings;
    CommandLine cl = ParseCommandLine({"/home/u/plan.dxf", "/plan.dxf", "--jobs", "2", "/adjustdpi", "-h"}, settings);
    EXPECT_TRUE(cl.errors.empty());
    EXPECT_EQ(cl.inputs, (std::vector<std::string>{"/home/u/plan.dxf", "/plan.dxf"}));
    EXPECT_EQ(cl.jobs, 2);
    EXPECT_TRUE(cl.adjustDpi) << "/adjustdpi may come anywhere";
    EXPECT_TRUE(cl.help);

    // /quote comes last here, yet it still strips the single quotes from the arguments before it:
    // from a whole argument and from an option's value. The parser must therefore find /quote
    // before it reads the other arguments. The two masks joined by ';' stay one input.
    cl = ParseCommandLine({"'in/*.dxf;*.dwg'", "'/tardir=out dir'", "/sa='png'", "/quote"}, settings);
    EXPECT_EQ(cl.inputs, (std::vector<std::string>{"in/*.dxf;*.dwg"}));
    EXPECT_EQ(cl.targetFolder, "out dir");
    EXPECT_EQ(cl.saveAs, "png");
    cl = ParseCommandLine({"'a.dxf'"}, settings);
    EXPECT_EQ(cl.inputs, (std::vector<std::string>{"'a.dxf'"})) << "quotes stay without /quote";
}

// Each option must start a help entry, which means it follows two spaces, and it must do so
// exactly once. A second search that starts one character past the first hit finds any repeat.
TEST(CommandLine, HelpListsEveryOptionOnce)
{
    const std::string help = CommandLineHelp();
    for (const char *option : {"/sa=", "/tardir=", "/rot=", "/prn_pn=", "/noini", "/notbar", "/adjustdpi", "/quote",
                               "/sz=", "/uw=", "/uh=", "/ma=", "/ex=", "/cm=", "/lineweight=", "/fontname=", "/aa=",
                               "/printer=", "/prn_file=", "/prn_is=", "/prn_pp=", "/prn_mu=", "/prn_mar=", "/prn_ip=",
                               "/prn_ar=", "/prn_gc=", "/prn_capt=", "/prn_copy=", "/prn_size=", "/prn_length=",
                               "/prn_width=", "/autorot", "/col=", "/jpg_qlt=", "/jpg_cs=", "/jpg_dct=", "/jpg_oh=",
                               "/jpg_prg=", "/jpg_sm=", "/tif_comp=", "/tif_jpeg_qual=", "/bmp_comp=", "/pcx-comp=",
                               "/jobs=", "/shard=", "/keeptree"}) {
        const size_t at = help.find(std::string("  ") + option);
        EXPECT_NE(at, std::string::npos) << option;
        EXPECT_EQ(help.find(std::string("  ") + option, at + 1), std::string::npos) << option << " twice";
    }
}

// When saveAs is a bare extension (in any case), the input's extension is replaced by the
// lower-cased one in the input's own folder, and a name without an extension gets ".png" added.
// When saveAs is a file name, it is used exactly as written.
TEST(CommandLine, OutputFileOfSaveAs)
{
    struct Case {
        const char *input;
        const char *saveAs;
        const char *output;
    };
    const Case cases[] = {
        {"drawing.dxf", "png", "drawing.png"},
        {"dir/drawing.dxf", "PNG", "dir/drawing.png"},
        {"drawing.dxf", "out.bmp", "out.bmp"},
        {"drawing.dxf", "Out/Plan.PNG", "Out/Plan.PNG"},
        {"noext", "png", "noext.png"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(OutputFileFor(c.input, c.saveAs), c.output) << c.input << ' ' << c.saveAs;
}

// '*' matches any run of characters, including none, and '?' matches exactly one character, both
// ignoring case. The last row gives many stars and a name that never matches, so the matcher has
// many ways to split the name and must still answer false.
TEST(InputScan, MasksMatchIgnoringCase)
{
    struct Case {
        const char *name;
        const char *mask;
        bool match;
    };
    const Case cases[] = {
        {"Plan.DXF", "*.dxf", true}, {"plan.dxf.bak", "*.dxf", false}, {"a1.png", "a?.png", true},
        {"a12.png", "a?.png", false}, {"x", "*", true},               {"", "*", true},
        {"abcabd", "*ab?", true},     {"aaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*c", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MatchesMask(c.name, c.mask), c.match) << c.name << " against " << c.mask;
    EXPECT_TRUE(IsInputPattern("in/*.dxf;*.dwg"));
    // Only a wildcard in the file-name part makes an argument a pattern; a wildcard in a folder
    // name does not.
    EXPECT_FALSE(IsInputPattern("in*/plan.dxf")) << "only the file-name part makes a pattern";
}

// The tree mixes extension cases (x.DXF), holds a .txt that no mask matches, and has a folder link
// pointing back to the root. The scan must return every .dxf and .png file, sorted by relative
// path, and nothing reached through b/loop. scan.folder is the folder part of the pattern.
TEST(InputScan, TreeSortedWithoutFollowingFolderLinks)
{
    test::TemporaryFolder folder;
    const fs::path root = folder.Path() / "in";
    fs::create_directories(root / "b/deep");
    fs::create_directories(root / "a");
    for (const char *name : {"b/deep/x.DXF", "a/plan.dxf", "plan.dxf", "notes.txt", "a/pic.png"})
        std::ofstream(root / name) << "0\nEOF\n";
    fs::create_directory_symlink(root, root / "b/loop"); // a cycle the scan must not follow

    // One pattern holding two masks separated by ';'.
    const PatternScan scan = ScanPattern((root / "*.dxf;*.png").string());
    std::vector<std::string> found;
    for (const fs::path &file : scan.files)
        found.push_back(file.lexically_relative(root).string());
    EXPECT_EQ(found, (std::vector<std::string>{"a/pic.png", "a/plan.dxf", "b/deep/x.DXF", "plan.dxf"}));
    EXPECT_EQ(scan.folder, root);
}

// Three files named plan.dxf in different folders all go to one target folder. In the sorted scan
// order, the first keeps its name and the later ones get _1 and _2 and are marked as renamed. With
// keepTree the relative folders are rebuilt under "out", so no renaming is needed.
TEST(RunPlan, CollidingNamesKeptTreesAndShards)
{
    test::TemporaryFolder folder;
    const fs::path root = folder.Path() / "in";
    fs::create_directories(root / "a");
    fs::create_directories(root / "b");
    for (const char *name : {"a/plan.dxf", "b/plan.dxf", "plan.dxf", "z.dxf"})
        std::ofstream(root / name) << "0\nEOF\n";

    Settings settings;
    CommandLine cl = ParseCommandLine({(root / "*.dxf").string(), "/sa=png", "/tardir=out"}, settings);
    RunPlan plan = PlanRun(cl);
    ASSERT_TRUE(plan.wildcardMode);
    std::vector<std::string> outputs;
    for (const PlannedInput &p : plan.inputs)
        outputs.push_back(p.output.string() + (p.renamed ? " (renamed)" : ""));
    EXPECT_EQ(outputs, (std::vector<std::string>{"out/plan.png", "out/plan_1.png (renamed)",
                                                 "out/plan_2.png (renamed)", "out/z.png"}));

    // Only keepTree changes; the parsed CommandLine is reused as it is.
    cl.keepTree = true;
    plan = PlanRun(cl);
    outputs.clear();
    for (const PlannedInput &p : plan.inputs)
        outputs.push_back(p.output.string());
    EXPECT_EQ(outputs, (std::vector<std::string>{"out/a/plan.png", "out/b/plan.png", "out/plan.png", "out/z.png"}));

    // Two shards together cover every input once.
    std::vector<std::string> covered;
    // Shards 0 of 2 and 1 of 2, collected and sorted, must give each input exactly once: a missing
    // input or a duplicate changes the compared vector.
    for (int k = 0; k < 2; ++k) {
        cl.shard = {k, 2};
        for (const PlannedInput &p : PlanRun(cl).inputs)
            covered.push_back(p.input.lexically_relative(root).string());
    }
    std::sort(covered.begin(), covered.end());
    EXPECT_EQ(covered, (std::vector<std::string>{"a/plan.dxf", "b/plan.dxf", "plan.dxf", "z.dxf"}));

    // The page index is zero-based and the suffix is one-based, so index 1 of 3 gives "_2". A file
    // of one page keeps its plain name.
    EXPECT_EQ(PageOutput("out/scan.jpg", 1, 3), fs::path("out/scan_2.jpg"));
    EXPECT_EQ(PageOutput("out/scan.jpg", 0, 1), fs::path("out/scan.jpg"));
}

} // namespace
} // namespace corvane
