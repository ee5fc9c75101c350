// The command-line conversion through the real program: exit statuses, messages, the picture.

#include "codecs/png_codec.h"

#include "dxf/drawing_database.h"
#include "dxf/load_dxf.h"
#include "dxf/test_support.h"
#include "support/program_run.h"
#include "support/temporary_folder.h"

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <filesystem>
#include <map>
#include <vector>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace corvane {
namespace {

// Each test gets a new temporary folder. The real program is started through test::RunCorvane with
// that folder, so its outputs and settings file land there.
class Conversion : public testing::Test {
protected:
    // Runs the program with a settings file of its own in the test folder.
    test::ProgramRun Corvane(std::initializer_list<std::string> arguments) { return test::RunCorvane(m_dir, arguments); }

    fs::path Write(const std::string &name, const std::string &text)
    {
        const fs::path path = m_dir / name;
        // Binary mode keeps the '\n' line ends in the file exactly as written.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // A folder of each test's own, made afresh for every test and removed after it.
    test::TemporaryFolder m_folder;
    // m_folder is declared before m_dir, and members are initialised in declaration order, so the
    // folder already exists when its path is read. Swapping the two declarations would read a
    // folder that has not been constructed yet.
    const fs::path m_dir = m_folder.Path();
};

TEST_F(Conversion, SampleDrawingMatchesItsGoldenPicture)
{
    const fs::path sample = m_dir / "floor.dxf";
    // The sample is copied into the test folder so that floor.png is written there and not into
    // the source tree.
    fs::copy_file(fs::path(CORVANE_SOURCE_DIR) / "samples/floor.dxf", sample);
    const test::ProgramRun run = Corvane({sample.string(), "/sa=png", "/sz=3", "/uw=600", "/uh=600", "/noini"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "") << "nothing on stderr, Qt's start-up notes included";
    EXPECT_FALSE(fs::exists(m_dir / "corvane.ini")) << "/noini leaves the settings file alone";

    QImage actual;
    ImageResolution resolution;
    ASSERT_TRUE(PngCodec().Read(m_dir / "floor.png", 0, actual, resolution).Ok());
    // The PNG must record 96 pixels per inch on both axes.
    EXPECT_EQ(resolution, (ImageResolution{96, 96}));

    const fs::path goldenPath = fs::path(CORVANE_FIXTURES_DIR) / "floor.png";
    QImage golden;
    ASSERT_TRUE(PngCodec().Read(goldenPath, 0, golden, resolution).Ok()) << goldenPath;
    ASSERT_EQ(actual.size(), golden.size());
    // Tolerant comparison: a handful of pixels may differ with the platform's rasteriser.
    actual = actual.convertToFormat(QImage::Format_RGB888);
    golden = golden.convertToFormat(QImage::Format_RGB888);
    long differing = 0;
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            const QColor a = actual.pixelColor(x, y);
            const QColor g = golden.pixelColor(x, y);
            // A pixel differs when the absolute differences of its three channels add up to more
            // than 48. For example, channel differences of 10, 20 and 20 add up to 50, so that
            // pixel counts.
            if (std::abs(a.red() - g.red()) + std::abs(a.green() - g.green()) + std::abs(a.blue() - g.blue()) > 48)
                ++differing;
        }
    }
    // One pixel in a thousand may differ; for a 600 x 600 picture that is 360 pixels.
    const long allowed = actual.width() * actual.height() / 1000;
    if (differing > allowed) {
        // The temporary folder is removed after the test, so the picture that was made is copied
        // next to the test binary, where it can be inspected.
        const fs::path saved = fs::path(CORVANE_BINARY).parent_path() / "floor.actual.png";
        fs::copy_file(m_dir / "floor.png", saved, fs::copy_options::overwrite_existing);
        ADD_FAILURE() << differing << " pixels differ from " << goldenPath << "; the picture made is " << saved;
    }

    // The golden picture was made by the program itself; this check is not. Every LINE of the
    // sample on a layer that is shown leaves ink at its middle, where the header's window (plus
    // 3 % margins) scaled to fit 600 x 600 puts it; lines on frozen or switched-off layers
    // leave none.
    std::ifstream in(sample);
    // Each line loses its trailing CR and spaces and its leading spaces, so group codes and values
    // compare as plain strings.
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        lines.push_back(line.substr(line.find_first_not_of(' ') == std::string::npos ? 0 : line.find_first_not_of(' ')));
    }
    std::map<std::string, bool> layerShown;
    struct Segment {
        std::string layer;
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    };
    std::vector<Segment> segments;
    // The loop walks (code, value) pairs from the start of the file and keeps only LAYER and LINE
    // records. The inner loop moves two lines at a time, so j always points at a code, and it
    // stops at the next code 0, where the next record begins.
    for (size_t i = 0; i + 1 < lines.size(); i += 2) {
        if (lines[i] != "0" || (lines[i + 1] != "LAYER" && lines[i + 1] != "LINE"))
            continue;
        const bool layer = lines[i + 1] == "LAYER";
        std::string name;
        int flags = 0, colour = 7;
        // A LINE without code 8 stays on layer "0".
        Segment segment{"0"};
        for (size_t j = i + 2; j + 1 < lines.size() && lines[j] != "0"; j += 2) {
            const std::string &code = lines[j];
            const std::string &value = lines[j + 1];
            if (code == "2")
                name = value;
            else if (code == "70")
                flags = std::stoi(value);
            else if (code == "62")
                colour = std::stoi(value);
            else if (code == "8")
                segment.layer = value;
            else if (code == "10")
                segment.x1 = std::stod(value);
            else if (code == "20")
                segment.y1 = std::stod(value);
            else if (code == "11")
                segment.x2 = std::stod(value);
            else if (code == "21")
                segment.y2 = std::stod(value);
        }
        if (layer)
            layerShown[name] = (flags & 1) == 0 && colour >= 0;
        else
            segments.push_back(segment);
    }
    // The sample holds 29 LINE records. If the reader above misparsed the file, the count would
    // differ and the test stops here.
    ASSERT_EQ(segments.size(), 29u);
    // The header window taken here is 0..1200 by 0..800, with a margin of 3 % on each side: left
    // is -36 and top is 824. The scale is min(600/1272, 600/848) ≈ 0.4717, so the width limits it.
    const double left = -0.03 * 1200, top = 800 + 0.03 * 800;
    const double scale = std::min(600 / (1.06 * 1200), 600 / (1.06 * 800));
    auto inkNear = [&](double x, double y) {
        // For example, the drawing point (0, 0) maps to px = round(36 × 0.4717) = 17 and py =
        // round(824 × 0.4717) = 389. The y axis is flipped because picture rows grow downwards.
        const int px = static_cast<int>(std::lround((x - left) * scale));
        const int py = static_cast<int>(std::lround((top - y) * scale));
        // A 3 × 3 area absorbs the rounding. valid() keeps reads inside the picture, and any pixel
        // that is not white counts as ink.
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (actual.valid(px + dx, py + dy) && actual.pixel(px + dx, py + dy) != qRgb(255, 255, 255))
                    return true;
            }
        }
        return false;
    };
    // Dashed line types leave gaps: a stretch of 24 pixels about the middle holds some ink.
    auto inkAlong = [&](const Segment &seg) {
        const double length = std::hypot(seg.x2 - seg.x1, seg.y2 - seg.y1) * scale;
        for (int step = -12; step <= 12; ++step) {
            const double t = 0.5 + (length > 0 ? step / length : 0);
            if (t >= 0 && t <= 1 && inkNear(seg.x1 + (seg.x2 - seg.x1) * t, seg.y1 + (seg.y2 - seg.y1) * t))
                return true;
        }
        return false;
    };
    int shown = 0;
    for (const Segment &seg : segments) {
        // A layer that is missing from the table counts as shown.
        const bool visible = layerShown.contains(seg.layer) ? layerShown[seg.layer] : true;
        shown += visible;
        EXPECT_EQ(inkAlong(seg), visible)
            << "line (" << seg.x1 << ", " << seg.y1 << ") to (" << seg.x2 << ", " << seg.y2 << ") on " << seg.layer;
    }
    // This guards against the check passing trivially with almost every line hidden.
    EXPECT_GT(shown, 20);
}

// The exit statuses: 2 for a missing input or a bad option, 1 when a file was read only in part
// but still converted, 3 when the output cannot be written or the picture is too large, and 0 for
// success.
TEST_F(Conversion, ExitStatusesAndMessages)
{
    // A complete line, then a file that ends inside the next one.
    const fs::path cut = Write("cut.dxf", test::DxfText({{"0", "SECTION"}, {"2", "ENTITIES"}, {"0", "LINE"}, {"10", "0"},
                                                          {"20", "0"}, {"11", "10"}, {"21", "10"}, {"0", "LINE"},
                                                          {"10", "5"}}));
    const fs::path good = Write("good.dxf", test::EntitiesSection({{"0", "LINE"}, {"10", "0"}, {"20", "0"}, {"11", "10"}, {"21", "10"}}));

    const test::ProgramRun missing = Corvane({(m_dir / "nothing.dxf").string(), "/sa=png"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err, "corvane: " + (m_dir / "nothing.dxf").string() + ": The file doesn't exist.\n");

    const test::ProgramRun partial = Corvane({cut.string(), "/sa=png", "/noini"});
    EXPECT_EQ(partial.status, 1) << partial.err;
    EXPECT_NE(partial.err.find("cut.dxf, line"), std::string::npos) << partial.err;
    EXPECT_TRUE(fs::exists(m_dir / "cut.png")) << "what was read is still converted";

    const test::ProgramRun unwritable = Corvane({good.string(), "/sa=" + (m_dir / "no/such/folder/x.png").string(), "/noini"});
    EXPECT_EQ(unwritable.status, 3);
    EXPECT_FALSE(unwritable.err.empty());

    // A width of 40000 is too large, and the message must name the limit of 32767.
    const test::ProgramRun huge = Corvane({good.string(), "/sa=png", "/sz=4", "/uw=40000", "/uh=100", "/noini"});
    EXPECT_EQ(huge.status, 3);
    EXPECT_NE(huge.err.find("32767"), std::string::npos) << huge.err;

    const test::ProgramRun badOption = Corvane({good.string(), "/sa=png", "/uw=wide"});
    EXPECT_EQ(badOption.status, 2);

    // Into a target folder, which is created; the settings file is written at the end.
    const test::ProgramRun targeted = Corvane({good.string(), "/sa=png", "/tardir=" + (m_dir / "Out").string()});
    EXPECT_EQ(targeted.status, 0) << targeted.err;
    EXPECT_TRUE(fs::exists(m_dir / "Out/good.png"));
    EXPECT_TRUE(fs::exists(m_dir / "corvane.ini"));
}

// A drawing large enough to be read in two parts at once: what its second half holds (an overlong
// text, then a malformed number) is reported with the lines a one-thread load names.
TEST_F(Conversion, ALargeDrawingReportsItsSecondHalfByLine)
{
    // 150 000 LINE records. After record 112 500 comes a TEXT whose value is 70 KiB long, which
    // gives the one warning. After record 131 250 comes a LINE whose x is "1.2.3", which gives the
    // error.
    std::string text = "0\nSECTION\n2\nENTITIES\n";
    const int records = 150'000;
    for (int i = 0; i < records; ++i) {
        const std::string x = std::to_string(i % 1000);
        text += "0\nLINE\n8\n0\n10\n" + x + "\n20\n" + std::to_string(i / 1000) + "\n11\n" + x + ".5\n21\n0\n";
        if (i == records * 3 / 4)
            text += "0\nTEXT\n10\n0\n20\n0\n40\n1\n1\n" + std::string(70 * 1024, 'x') + "\n";
        if (i == records * 7 / 8)
            text += "0\nLINE\n10\n1.2.3\n";
    }
    text += "0\nENDSEC\n0\nEOF\n";
    // The file must be larger than LoadOptions().splitFrom, so that the program loads it in parts.
    ASSERT_GT(text.size(), LoadOptions().splitFrom);
    const fs::path big = Write("big.dxf", text);

    DrawingDatabase db;
    // Loading the file in this process with the default options yields the expected warning and
    // error text. The program's stderr must contain the same messages, with the same line numbers.
    const LoadReport alone = LoadDxfFile(big.string(), db, LoadOptions());
    ASSERT_EQ(alone.warnings.size(), 1u);
    ASSERT_TRUE(alone.error);
    // The error's line number must be above half of the file's line count.
    EXPECT_GT(alone.error->line, std::count(text.begin(), text.end(), '\n') / 2) << "the error lies in the second half";

    const test::ProgramRun run = Corvane({big.string(), "/sa=png", "/sz=3", "/uw=300", "/uh=300", "/noini"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("warning: " + alone.warnings[0]), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("corvane: " + alone.error->Message()), std::string::npos) << run.err;
    EXPECT_TRUE(fs::exists(m_dir / "big.png"));
}

} // namespace
} // namespace corvane
