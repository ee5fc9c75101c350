// Every option and sub-command the README and --help document, run once through the program,
// each checked on what it does to the picture or the run.

#include "dxf/test_support.h"
#include "support/program_run.h"
#include "support/temporary_folder.h"

#include <QImage>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

namespace fs = std::filesystem;

namespace corvane {
namespace {

using test::ProgramRun;

// A red and a blue line, a text, and header extents far wider than the entities.
const std::string Drawing =
    test::DxfText({{"0", "SECTION"}, {"2", "HEADER"}, {"9", "$EXTMIN"}, {"10", "-100"}, {"20", "-10"}, {"9", "$EXTMAX"},
                   {"10", "300"}, {"20", "110"}, {"0", "ENDSEC"}}) +
    test::EntitiesSection({{"0", "LINE"}, {"62", "1"}, {"10", "0"}, {"20", "0"}, {"11", "100"}, {"21", "100"},
                           {"0", "LINE"}, {"62", "5"}, {"10", "0"}, {"20", "100"}, {"11", "100"}, {"21", "0"},
                           {"0", "TEXT"}, {"10", "10"}, {"20", "45"}, {"40", "8"}, {"1", "Plan"}});

// Each test gets a fresh temporary folder with plan.dxf written into it by SetUp, and every run of
// the program works in that folder.
class ProgramOptions : public testing::Test {
protected:
    // Binary mode writes the DXF text byte for byte, with no line-end translation.
    void SetUp() override { std::ofstream(m_dir / "plan.dxf", std::ios::binary) << Drawing; }

    ProgramRun Corvane(const std::vector<std::string> &arguments) { return test::RunCorvane(m_dir, arguments); }

    // Converts plan.dxf with the options into `name` and reads the picture back.
    QImage Picture(const std::string &name, std::vector<std::string> options)
    {
        // The input file, the target name and /noini go in front of the caller's options; /noini
        // keeps the run from writing corvane.ini into the folder.
        options.insert(options.begin(), {"plan.dxf", "/sa=" + name, "/noini"});
        const ProgramRun run = Corvane(options);
        EXPECT_EQ(run.status, 0) << run.err;
        // Converting every picture to one format lets whole images be compared with == regardless
        // of how each file was stored.
        return QImage(QString::fromStdString((m_dir / name).string())).convertToFormat(QImage::Format_RGB888);
    }

    test::TemporaryFolder m_folder;
    // Members are initialised in declaration order, so m_folder exists before its Path() is read;
    // swapping these two lines would read from an unbuilt folder.
    const fs::path m_dir = m_folder.Path();
};

int CountPixels(const QImage &image, const std::function<bool(QRgb)> &test)
{
    // Each pixel that passes the test adds 1, since the bool converts to 0 or 1.
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += test(image.pixel(x, y));
    return count;
}

bool IsInk(QRgb p) { return p != qRgb(255, 255, 255); }
// Greys count as uncoloured, and that includes black and white.
bool IsColoured(QRgb p) { return !(qRed(p) == qGreen(p) && qGreen(p) == qBlue(p)); }
// Neither the background, black, nor a pure palette colour: what smoothing leaves at edges.
bool IsBlend(QRgb p)
{
    // White background, black text, and the red (colour 62=1) and blue (62=5) lines.
    for (const QRgb pure : {qRgb(255, 255, 255), qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 0, 255)})
        if (p == pure)
            return false;
    return true;
}

TEST_F(ProgramOptions, EachPictureOptionChangesThePictureAsDocumented)
{
    // The entities span 0 to 100 on both axes, so fitting them with /ex=1 into 400 x 400 gives a
    // square picture.
    const std::vector<std::string> fit = {"/sz=3", "/uw=400", "/uh=400", "/ex=1"};
    const QImage base = Picture("base.png", fit);
    ASSERT_FALSE(base.isNull());
    EXPECT_EQ(base.width(), 400) << "fit inside 400 x 400: the entities are square";

    struct SizeCase {
        std::vector<std::string> options;
        QSize size;
    };
    // The header window runs from -100 to 300 and from -10 to 110, which is 400 x 120, while the
    // entities fill 100 x 100. The union is therefore the header's window and the intersection is
    // the entities. Turning the 400 x 120 picture by -90 swaps its sides to 120 x 400, and a turn
    // of 0.00001 leaves it unturned.
    const SizeCase sizes[] = {
        {{"/sz=1", "/uw=300", "/ex=1"}, QSize(300, 300)},             // by width
        {{"/sz=2", "/uh=200", "/ex=1"}, QSize(200, 200)},             // by height
        {{"/sz=4", "/uw=300", "/uh=100", "/ex=1"}, QSize(300, 100)},  // stretched
        {{"/sz=5", "/uw=300", "/uh=100", "/ex=1"}, QSize(300, 100)},  // a drawing stretches as with 4
        {{"/sz=0", "/uw=250", "/uh=300", "/ex=1"}, QSize(250, 250)},  // no window: within Width and Height
        {{"/sz=3", "/uw=400", "/uh=400", "/ex=0"}, QSize(400, 120)},  // the header's window
        {{"/sz=3", "/uw=400", "/uh=400", "/ex=2"}, QSize(400, 120)},  // the union
        {{"/sz=3", "/uw=400", "/uh=400", "/ex=3"}, QSize(400, 400)},  // the intersection
        {{"/sz=3", "/uw=400", "/uh=400", "/ex=1", "/rot=90"}, QSize(400, 400)},
        {{"/sz=3", "/uw=400", "/uh=200", "/ex=0", "/rot=-90"}, QSize(120, 400)}, // -90 turns by 270
        {{"/sz=3", "/uw=400", "/uh=200", "/ex=0", "/rot=0.00001"}, QSize(400, 120)}, // no turn
    };
    for (const SizeCase &c : sizes) {
        std::string what;
        // Joins the options with spaces so that a failed size names its case.
        for (const std::string &o : c.options)
            what += o + ' ';
        EXPECT_EQ(Picture("size.png", c.options).size(), c.size) << what;
    }

    // Colour mode, pen width, smoothing, the font.
    EXPECT_GT(CountPixels(base, IsColoured), 100) << "red and blue lines";
    std::vector<std::string> options = fit;
    options.push_back("/cm=0");
    EXPECT_EQ(CountPixels(Picture("bw.png", options), IsColoured), 0) << "black and white";
    options = fit;
    options.push_back("/lineweight=5");
    // Pen width 5 must give more than 1.5 times the base picture's ink, using integer arithmetic:
    // 1000 base pixels require more than 1500.
    EXPECT_GT(CountPixels(Picture("wide.png", options), IsInk), 3 * CountPixels(base, IsInk) / 2);
    options = fit;
    options.push_back("/aa=1");
    // Five times the base's blend count plus 50 keeps the few blends the base may already have
    // from passing as smoothing.
    EXPECT_GT(CountPixels(Picture("smooth.png", options), IsBlend), 5 * CountPixels(base, IsBlend) + 50)
        << "smoothing leaves blended edge pixels";
    options = fit;
    options.push_back("/FontName=DejaVu Serif");
    EXPECT_NE(Picture("serif.png", options), base) << "the text in another face";
    options = fit;
    options.push_back("/ma=0");
    // /ma=0 given on the command line must leave the picture equal to the base picture.
    EXPECT_EQ(Picture("aspect.png", options), base) << "the aspect switch belongs to the options dialog";
}

TEST_F(ProgramOptions, OutputPlacesRunsAndSubCommands)
{
    // Into a created target folder; settings written at exit unless /noini.
    ProgramRun run = Corvane({"plan.dxf", "/sa=png", "/tardir=out/pictures"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::exists(m_dir / "out/pictures/plan.png"));
    EXPECT_TRUE(fs::exists(m_dir / "corvane.ini"));
    // Removing the file lets the next check see only what a /noini run writes.
    fs::remove(m_dir / "corvane.ini");
    run = Corvane({"plan.dxf", "/sa=out.bmp", "/noini"});
    EXPECT_FALSE(fs::exists(m_dir / "corvane.ini"));

    // Several inputs, one missing: the others are written, the status is 2, a summary ends it.
    fs::copy_file(m_dir / "plan.dxf", m_dir / "second.dxf");
    run = Corvane({"plan.dxf", "missing.dxf", "second.dxf", "/sa=png", "/noini"});
    // Status 2 is returned even though two of the three files were written.
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("missing.dxf: The file doesn't exist."), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("converted 2 of 3 files in"), std::string::npos) << run.err;
    EXPECT_TRUE(fs::exists(m_dir / "second.png"));

    // A quoted pattern through a tree, names kept apart, sub-folders mirrored with /keeptree.
    fs::create_directories(m_dir / "tree/a");
    fs::create_directories(m_dir / "tree/b");
    fs::copy_file(m_dir / "plan.dxf", m_dir / "tree/a/plan.dxf");
    fs::copy_file(m_dir / "plan.dxf", m_dir / "tree/b/PLAN.DXF");
    // The pattern matches tree/a/plan.dxf and tree/b/PLAN.DXF, and both go into one flat folder
    // under names that differ only in case.
    run = Corvane({"tree/*.dxf", "/sa=png", "/tardir=flat", "/noini"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::exists(m_dir / "flat/plan.png"));
    EXPECT_TRUE(fs::exists(m_dir / "flat/PLAN.png"));
    // With one fixed target name, the second file gets a _1 suffix and the run reports the new
    // name on stderr.
    run = Corvane({"tree/*.dxf", "/sa=plan.png", "/tardir=one", "/noini"});
    EXPECT_TRUE(fs::exists(m_dir / "one/plan.png") && fs::exists(m_dir / "one/plan_1.png")) << run.err;
    EXPECT_NE(run.err.find("was written as"), std::string::npos) << run.err;
    run = Corvane({"tree/*.dxf", "/sa=png", "/tardir=kept", "/keeptree", "/noini"});
    EXPECT_TRUE(fs::exists(m_dir / "kept/a/plan.png") && fs::exists(m_dir / "kept/b/PLAN.png")) << run.err;
    // The pattern is given inside single quotes, and with /quote it must still match the tree's
    // files.
    run = Corvane({"'tree/*.dxf'", "/sa=png", "/tardir=quoted", "/quote", "/noini"});
    EXPECT_TRUE(fs::exists(m_dir / "quoted/plan.png")) << run.err;
    // No /sa= is given, so the pattern yields no conversion and the run ends with status 2.
    run = Corvane({"tree/*.dxf"});
    EXPECT_EQ(run.status, 2) << "a pattern without /sa= opens nothing";

    // Parallel and sharded runs write the same bytes as one job.
    for (int i = 0; i < 6; ++i)
        fs::copy_file(m_dir / "plan.dxf", m_dir / "tree" / ("p" + std::to_string(i) + ".dxf"));
    run = Corvane({"tree/*.dxf", "/sa=png", "/tardir=serial", "/keeptree", "/noini"});
    EXPECT_EQ(run.status, 0) << run.err;
    run = Corvane({"tree/*.dxf", "/sa=png", "/tardir=parallel", "/keeptree", "/jobs=2", "/noini"});
    EXPECT_EQ(run.status, 0) << run.err;
    for (int k = 0; k < 2; ++k)
        Corvane({"tree/*.dxf", "/sa=png", "/tardir=sharded", "/keeptree", "/shard=" + std::to_string(k) + "/2", "/noini"});
    std::set<std::string> serial;
    for (const auto &entry : fs::recursive_directory_iterator(m_dir / "serial")) {
        if (!entry.is_regular_file())
            continue;
        const fs::path relative = entry.path().lexically_relative(m_dir / "serial");
        serial.insert(relative.string());
        // Reads a whole file; a file that can't be opened reads as an empty string.
        auto bytes = [](const fs::path &p) {
            std::ifstream in(p, std::ios::binary);
            return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        };
        EXPECT_EQ(bytes(entry.path()), bytes(m_dir / "parallel" / relative)) << relative;
        EXPECT_EQ(bytes(entry.path()), bytes(m_dir / "sharded" / relative)) << relative;
    }
    // Eight pictures, one for each .dxf in the tree, so no file was skipped by the serial run.
    EXPECT_EQ(serial.size(), 8u);

    // Usage errors.
    run = Corvane({"plan.dxf", "/sa=png", "/xyz", "/noini"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "corvane: unknown option /xyz\n");
    run = Corvane({"plan.dxf", "/sa=png", "/uw=abc", "/noini"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "corvane: /uw=abc: a whole number is expected\n");
    run = Corvane({"plan.dxf", "/sa=png", "/cm=7", "/noini"});
    // An out-of-range /cm value only warns, and the run still succeeds.
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.err.find("/cm=7: accepted values are 0, 1"), std::string::npos) << run.err;

    // Sub-commands.
    run = Corvane({"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("/tif_jpeg_qual="), std::string::npos);
    run = Corvane({"--version"});
    EXPECT_EQ(run.status, 0);
    // rfind from position 0 returns 0 only when the output starts with "corvane ".
    EXPECT_EQ(run.out.rfind("corvane ", 0), 0u) << run.out;
    run = Corvane({"--formats"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("PNG"), std::string::npos);
    run = Corvane({"--info", "plan.dxf"});
    EXPECT_EQ(run.status, 0) << run.err;
    // --info reports the $EXTMIN and $EXTMAX header values and counts the entities by type.
    EXPECT_NE(run.out.find("header extents: (-100, -10) to (300, 110)"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("LINE=2"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("TEXT=1"), std::string::npos) << run.out;
    run = Corvane({"--info", "missing.dxf"});
    EXPECT_EQ(run.status, 2);
}

} // namespace
} // namespace corvane
