// The command-line conversion through the real program: exit statuses, messages, the picture.

#include "codecs/png_codec.h"

#include "dxf/test_support.h"
#include "support/temporary_folder.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace corvane {
namespace {

struct ProgramRun {
    int status = -1;
    std::string err;
};

class Conversion : public testing::Test {
protected:
    static void AppendQuoted(std::string &command, const std::string &argument)
    {
        command += " '";
        command += argument;
        command += '\'';
    }

    // Runs the program, with a settings file of its own in the test folder.
    ProgramRun Corvane(std::initializer_list<std::string> arguments)
    {
        const fs::path errFile = m_dir / "stderr.txt";
        std::string command = "env CORVANE_INI=";
        command += (m_dir / "corvane.ini").string();
        AppendQuoted(command, CORVANE_BINARY);
        for (const std::string &argument : arguments)
            AppendQuoted(command, argument);
        command += " >/dev/null 2>";
        AppendQuoted(command, errFile.string());
        ProgramRun run;
        const int raw = std::system(command.c_str());
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        std::ifstream in(errFile);
        std::stringstream text;
        text << in.rdbuf();
        run.err = text.str();
        return run;
    }

    fs::path Write(const std::string &name, const std::string &text)
    {
        const fs::path path = m_dir / name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // A folder of each test's own, made afresh for every test and removed after it.
    test::TemporaryFolder m_folder;
    const fs::path m_dir = m_folder.path();
};

TEST_F(Conversion, SampleDrawingMatchesItsGoldenPicture)
{
    const fs::path sample = m_dir / "floor.dxf";
    fs::copy_file(fs::path(CORVANE_SOURCE_DIR) / "samples/floor.dxf", sample);
    const ProgramRun run = Corvane({sample.string(), "/sa=png", "/sz=3", "/uw=600", "/uh=600", "/noini"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "") << "nothing on stderr, Qt's start-up notes included";
    EXPECT_FALSE(fs::exists(m_dir / "corvane.ini")) << "/noini leaves the settings file alone";

    QImage actual;
    ImageResolution resolution;
    ASSERT_TRUE(PngCodec().read(m_dir / "floor.png", 0, actual, resolution).ok());
    EXPECT_EQ(resolution, (ImageResolution{96, 96}));

    const fs::path goldenPath = fs::path(CORVANE_FIXTURES_DIR) / "floor.png";
    QImage golden;
    ASSERT_TRUE(PngCodec().read(goldenPath, 0, golden, resolution).ok()) << goldenPath;
    ASSERT_EQ(actual.size(), golden.size());
    // Tolerant comparison: a handful of pixels may differ with the platform's rasteriser.
    actual = actual.convertToFormat(QImage::Format_RGB888);
    golden = golden.convertToFormat(QImage::Format_RGB888);
    long differing = 0;
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            const QColor a = actual.pixelColor(x, y);
            const QColor g = golden.pixelColor(x, y);
            if (std::abs(a.red() - g.red()) + std::abs(a.green() - g.green()) + std::abs(a.blue() - g.blue()) > 48)
                ++differing;
        }
    }
    const long allowed = actual.width() * actual.height() / 1000;
    if (differing > allowed) {
        const fs::path saved = fs::path(CORVANE_BINARY).parent_path() / "floor.actual.png";
        fs::copy_file(m_dir / "floor.png", saved, fs::copy_options::overwrite_existing);
        ADD_FAILURE() << differing << " pixels differ from " << goldenPath << "; the picture made is " << saved;
    }
}

TEST_F(Conversion, ExitStatusesAndMessages)
{
    // A complete line, then a file that ends inside the next one.
    const fs::path cut = Write("cut.dxf", test::DxfText({{"0", "SECTION"}, {"2", "ENTITIES"}, {"0", "LINE"}, {"10", "0"},
                                                          {"20", "0"}, {"11", "10"}, {"21", "10"}, {"0", "LINE"},
                                                          {"10", "5"}}));
    const fs::path good = Write("good.dxf", test::EntitiesSection({{"0", "LINE"}, {"10", "0"}, {"20", "0"}, {"11", "10"}, {"21", "10"}}));

    const ProgramRun missing = Corvane({(m_dir / "nothing.dxf").string(), "/sa=png"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err, "The file doesn't exist.\n");

    const ProgramRun partial = Corvane({cut.string(), "/sa=png", "/noini"});
    EXPECT_EQ(partial.status, 1) << partial.err;
    EXPECT_NE(partial.err.find("cut.dxf, line"), std::string::npos) << partial.err;
    EXPECT_TRUE(fs::exists(m_dir / "cut.png")) << "what was read is still converted";

    const ProgramRun unwritable = Corvane({good.string(), "/sa=" + (m_dir / "no/such/folder/x.png").string(), "/noini"});
    EXPECT_EQ(unwritable.status, 3);
    EXPECT_FALSE(unwritable.err.empty());

    const ProgramRun huge = Corvane({good.string(), "/sa=png", "/sz=4", "/uw=40000", "/uh=100", "/noini"});
    EXPECT_EQ(huge.status, 3);
    EXPECT_NE(huge.err.find("32767"), std::string::npos) << huge.err;

    const ProgramRun badOption = Corvane({good.string(), "/sa=png", "/uw=wide"});
    EXPECT_EQ(badOption.status, 2);

    // Into a target folder, which is created; the settings file is written at the end.
    const ProgramRun targeted = Corvane({good.string(), "/sa=png", "/tardir=" + (m_dir / "Out").string()});
    EXPECT_EQ(targeted.status, 0) << targeted.err;
    EXPECT_TRUE(fs::exists(m_dir / "Out/good.png"));
    EXPECT_TRUE(fs::exists(m_dir / "corvane.ini"));
}

} // namespace
} // namespace corvane
