// Raster inputs and every output format and format option through the real program, each
// result read back by an independent program.

#include "codecs/write_parameters.h"
#include "output/save_image.h"

#include "support/external_tool.h"
#include "support/program_run.h"
#include "support/temporary_folder.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace corvane {
namespace {

using test::Quoted;
using test::RunTool;

// Fixture that builds three inputs in a fresh temporary folder before each test: a colour gradient
// saved as photo.jpg, a three-page Group 4 fax TIFF named scan.tif, and a copy of the sample
// drawing as plan.dxf.
class RasterConversion : public testing::Test {
protected:
    void SetUp() override
    {
        // A photograph stand-in, a drawing-like scan, and the drawing of the samples.
        QImage photo(160, 100, QImage::Format_RGB888);
        // Red rises from 0 to 255 across the width and green down the height, with blue fixed at
        // 128. For example x = 159 gives 159 * 255 / 159 = 255, and x = 80 gives 20400 / 159 = 128
        // in integer division.
        for (int y = 0; y < photo.height(); ++y)
            for (int x = 0; x < photo.width(); ++x)
                photo.setPixel(x, y, qRgb(x * 255 / 159, y * 255 / 99, 128));
        // A failed save ends SetUp with a fatal failure, so the test body never runs on missing
        // inputs. The 72 by 72 resolution is what the c4.tif case later expects tiffinfo to report
        // back.
        ASSERT_TRUE(SaveImageFile(photo, {72, 72}, m_dir / "photo.jpg").Ok());
        // The scan page is white with one thick black diagonal, so it has only the two colours a
        // 1-bit fax compression stores.
        QImage page(200, 120, QImage::Format_RGB888);
        page.fill(Qt::white);
        QPainter painter(&page);
        painter.setPen(QPen(Qt::black, 4));
        painter.drawLine(10, 10, 190, 110);
        // The painter is ended before the page is saved or mirrored, so the line is fully drawn
        // into the image first.
        painter.end();
        WriteParameters fax;
        fax.tiffCompression = TiffCompression::Group4Fax;
        // The first save creates scan.tif. The two AppendPage saves then add a horizontally and a
        // vertically mirrored copy, giving the three pages that the page-number cases and the
        // final directory count rely on.
        ASSERT_TRUE(SaveImageFile(page, {200, 200}, m_dir / "scan.tif", fax).Ok());
        ASSERT_TRUE(SaveImageFile(page.mirrored(true, false), {200, 200}, m_dir / "scan.tif", fax, SaveMode::AppendPage).Ok());
        ASSERT_TRUE(SaveImageFile(page.mirrored(false, true), {200, 200}, m_dir / "scan.tif", fax, SaveMode::AppendPage).Ok());
        // CORVANE_SOURCE_DIR is a build-time definition. The drawing is copied into the test
        // folder so every input sits beside the outputs the cases look for.
        fs::copy_file(fs::path(CORVANE_SOURCE_DIR) / "samples/floor.dxf", m_dir / "plan.dxf");
    }

    // Runs the program in the test folder, with a settings file of its own.
    test::ProgramRun Corvane(const std::vector<std::string> &arguments) { return test::RunCorvane(m_dir, arguments); }

    test::TemporaryFolder m_folder;
    // m_folder is declared before m_dir, so it is constructed first and m_dir can take its path
    // here. Swapping the two declarations would read a folder not yet constructed.
    const fs::path m_dir = m_folder.Path();
};

// Each case runs the program once and checks that the named output exists. When the case's tool is
// available, it also checks that the tool's report contains every expected fragment.
TEST_F(RasterConversion, EveryOutputFormatAndOptionReachesTheFile)
{
    // One conversion: the program's arguments, the output file expected in the test folder, the
    // external tool that reads it back, that tool's command template, and the substrings its
    // report must contain.
    struct Case {
        std::vector<std::string> arguments;
        // The name the program should derive. For example /sa=png on photo.jpg gives photo.png,
        // while /prn_pn=9 on the three-page scan is expected as last_3.gif, named after page 3,
        // the scan's last.
        const char *output;
        const char *tool;
        std::string command; // "{}" is the output file
        std::vector<std::string> expected;
    } cases[] = {
        // Raster inputs.
        {{"photo.jpg", "/sa=png", "/sz=5"}, "photo.png", "identify", "identify -format '%m %wx%h' {}", {"PNG 160x100"}},
        // Size 0 on the command line: within Width and Height (800 x 600), the aspect kept.
        {{"photo.jpg", "/sa=sized.png"}, "sized.png", "identify", "identify -format '%m %wx%h' {}", {"PNG 800x500"}},
        // One page of three keeps its number in its name.
        {{"scan.tif", "/sa=png", "/prn_pn=2", "/sz=5"}, "scan_2.png", "identify",
         "identify -format '%m %wx%h %[png:IHDR.bit-depth-orig]' {}", {"PNG 200x120 1"}},
        {{"scan.tif", "/sa=last.gif", "/prn_pn=9", "/sz=5"}, "last_3.gif", "identify", "identify -format '%m %wx%h' {}",
         {"GIF 200x120"}},
        {{"scan.tif", "/sa=all.tif"}, "all.tif", "tiffinfo", "tiffinfo {}",
         {"TIFF Directory at offset", "Compression Scheme: LZW"}},
        // Drawing into every written format.
        {{"plan.dxf", "/sa=jpg", "/jpg_qlt=50", "/sz=3", "/uw=300", "/uh=300"}, "plan.jpg", "identify",
         "identify -format '%m q%Q' {}", {"JPEG q50"}},
        {{"plan.dxf", "/sa=gif", "/sz=3", "/uw=300", "/uh=300"}, "plan.gif", "identify", "identify -format '%m %c' {}",
         {"GIF Corvane - "}},
        {{"plan.dxf", "/sa=jp2", "/sz=3", "/uw=300", "/uh=300"}, "plan.jp2", "opj_dump", "opj_dump -i {}", {"numcomps=3"}},
        {{"plan.dxf", "/sa=j2k", "/sz=3", "/uw=300", "/uh=300"}, "plan.j2k", "identify", "identify -format '%m' {}", {"J2K"}},
        {{"plan.dxf", "/sa=pdf", "/sz=3", "/uw=300", "/uh=300"}, "plan.pdf", "pdfinfo", "pdfinfo {}", {"Pages:           1"}},
        {{"plan.dxf", "/sa=ps", "/sz=3", "/uw=300", "/uh=300"}, "plan.ps", "gs",
         "gs -q -dSAFER -dNODISPLAY -dBATCH -dNOPAUSE {} && head -c 200 {}", {"%%LanguageLevel: 2"}},
        // Every JPEG option.
        {{"photo.jpg", "/sa=cs.jpg", "/jpg_cs=2"}, "cs.jpg", "identify", "identify -format '%[colorspace]' {}", {"Gray"}},
        {{"photo.jpg", "/sa=cmyk.jpg", "/jpg_cs=4"}, "cmyk.jpg", "identify", "identify -format '%[colorspace]' {}", {"CMYK"}},
        {{"photo.jpg", "/sa=prg.jpg", "/jpg_prg=1", "/jpg_oh=1", "/jpg_dct=2", "/jpg_sm=10"}, "prg.jpg", "identify",
         "identify -verbose {}", {"Interlace: JPEG"}},
        // Every TIFF compression and the JPEG quality inside TIFF.
        {{"photo.jpg", "/sa=t0.tif", "/tif_comp=0"}, "t0.tif", "tiffinfo", "tiffinfo {}", {"Compression Scheme: None"}},
        {{"photo.jpg", "/sa=t1.tif", "/tif_comp=1"}, "t1.tif", "tiffinfo", "tiffinfo {}", {"CCITT RLE"}},
        {{"photo.jpg", "/sa=t2.tif", "/tif_comp=2"}, "t2.tif", "tiffinfo", "tiffinfo {}", {"CCITT Group 3"}},
        {{"photo.jpg", "/sa=t3.tif", "/tif_comp=3"}, "t3.tif", "tiffinfo", "tiffinfo {}", {"2-d encoding"}},
        {{"photo.jpg", "/sa=t4.tif", "/tif_comp=4"}, "t4.tif", "tiffinfo", "tiffinfo {}", {"CCITT Group 4", "Bits/Sample: 1"}},
        {{"photo.jpg", "/sa=t5.tif", "/tif_comp=5"}, "t5.tif", "tiffinfo", "tiffinfo {}", {"LZW"}},
        {{"photo.jpg", "/sa=t6.tif", "/tif_comp=6", "/tif_jpeg_qual=40"}, "t6.tif", "tiffinfo", "tiffinfo {}", {"JPEG"}},
        {{"photo.jpg", "/sa=t7.tif", "/tif_comp=7"}, "t7.tif", "tiffinfo", "tiffinfo {}", {"PackBits"}},
        // Colour depths, and the resolution of a raster input kept.
        {{"photo.jpg", "/sa=c1.png", "/col=1"}, "c1.png", "identify", "identify -format '%[png:IHDR.bit-depth-orig]' {}", {"1"}},
        {{"photo.jpg", "/sa=c2.tif", "/col=2"}, "c2.tif", "tiffinfo", "tiffinfo {}", {"Bits/Sample: 4", "palette"}},
        {{"photo.jpg", "/sa=c3.gif", "/col=3"}, "c3.gif", "identify", "identify -format '%m' {}", {"GIF"}},
        {{"photo.jpg", "/sa=c4.tif", "/col=4"}, "c4.tif", "tiffinfo", "tiffinfo {}", {"Samples/Pixel: 3", "Resolution: 72, 72"}},
    };
    // Shared by every case and by the page count below, and handed to SKIP_IF_TOOLS_MISSING at the
    // end.
    test::MissingTools missing;
    for (const Case &c : cases) {
        // The joined arguments label any failure, e.g. "photo.jpg /sa=png /sz=5 " with a trailing
        // space.
        std::string what;
        for (const std::string &argument : c.arguments)
            what += argument + " ";
        SCOPED_TRACE(what);
        std::vector<std::string> arguments = c.arguments;
        arguments.push_back("/noini");
        const test::ProgramRun run = Corvane(arguments);
        // A non-zero exit status stops the whole test at this case and prints the program's error
        // output.
        ASSERT_EQ(run.status, 0) << run.err;
        const fs::path output = m_dir / c.output;
        ASSERT_TRUE(fs::exists(output));
        // When Has reports false for the case's tool, the read-back is skipped and only the exit
        // status and the file's existence count.
        if (!missing.Has(c.tool))
            continue;
        std::string command = c.command;
        // Every "{}" is replaced, not just the first. The gs case names the file twice: once for
        // Ghostscript to parse and once for head to show its first 200 bytes.
        for (size_t at = command.find("{}"); at != std::string::npos; at = command.find("{}"))
            command.replace(at, 2, Quoted(output.string()));
        // An empty optional means the tool gave no report, which fails the case instead of leaving
        // said unchecked.
        const std::optional<std::string> said = RunTool(command);
        ASSERT_TRUE(said.has_value()) << c.tool << " could not read " << output;
        // EXPECT rather than ASSERT lets all fragments of a case, such as both tiffinfo lines for
        // t4.tif, be reported together.
        for (const std::string &expected : c.expected)
            EXPECT_NE(said->find(expected), std::string::npos) << c.tool << " said: " << *said;
    }

    // Every page of a multi-page input lands in one TIFF when no page is chosen.
    if (missing.Has("tiffinfo")) {
        // all.tif was written by the /sa=all.tif case in the loop without a page option. value_or
        // turns a failed tiffinfo into an empty report and a count of 0.
        const std::string info = RunTool("tiffinfo " + Quoted((m_dir / "all.tif").string())).value_or("");
        size_t pages = 0;
        // Searching from at + 1 moves past the match just found. Each directory heading counts as
        // one page, so the three pages of scan.tif should give 3.
        for (size_t at = info.find("TIFF Directory"); at != std::string::npos; at = info.find("TIFF Directory", at + 1))
            ++pages;
        EXPECT_EQ(pages, 3u) << info;
    }
    // Placed last so every conversion and check above has run before any skip is reported.
    SKIP_IF_TOOLS_MISSING(missing);
}

// Checks that inputs are recognised by their content, that resolution options take effect, and
// that bad inputs and options give non-zero statuses with messages naming the problem.
TEST_F(RasterConversion, InputsByContentResolutionAndRefusals)
{
    // A PNG named .jpg converts; "/adjustdpi" evens out a fax resolution; ChangeRes overrides.
    fs::copy_file(m_dir / "photo.jpg", m_dir / "copy.jpg");
    // lying.png holds PNG data. Renaming it to lying.jpg makes extension and content disagree, yet
    // the conversion that follows must still succeed.
    ASSERT_EQ(Corvane({"copy.jpg", "/sa=lying.png", "/noini"}).status, 0);
    fs::rename(m_dir / "lying.png", m_dir / "lying.jpg");
    const test::ProgramRun lying = Corvane({"lying.jpg", "/sa=fromlying.tif", "/noini"});
    EXPECT_EQ(lying.status, 0) << lying.err;

    QImage page(100, 50, QImage::Format_RGB888);
    page.fill(Qt::white);
    WriteParameters fax;
    fax.tiffCompression = TiffCompression::Group3Fax1D;
    // A white 100 by 50 page stored at 204 by 98 dpi, so its pixels are not square.
    ASSERT_TRUE(SaveImageFile(page, {204, 98}, m_dir / "fax.g3f", fax).Ok());
    const test::ProgramRun adjusted = Corvane({"fax.g3f", "/sa=adjusted.png", "/adjustdpi", "/sz=5", "/noini"});
    ASSERT_EQ(adjusted.status, 0) << adjusted.err;
    // Evening out scales the height by 204 / 98: 50 * 204 / 98 is about 104.08, and the expected
    // size is 100 by 104 with the width unchanged.
    EXPECT_EQ(QImage(QString::fromStdString((m_dir / "adjusted.png").string())).size(), QSize(100, 104));

    test::MissingTools missing;
    // The settings file sits in the test folder the program runs in. It gives different horizontal
    // and vertical values, so a swapped pair would show in the check.
    std::ofstream(m_dir / "corvane.ini") << "[Options]\nChangeRes=1\nDpix=300\nDpiy=150\n";
    const test::ProgramRun changed = Corvane({"photo.jpg", "/sa=changed.tif", "/noini"});
    ASSERT_EQ(changed.status, 0) << changed.err;
    if (missing.Has("tiffinfo")) {
        const std::string info = RunTool("tiffinfo " + Quoted((m_dir / "changed.tif").string())).value_or("");
        EXPECT_NE(info.find("Resolution: 300, 150 pixels/inch"), std::string::npos) << info;
    }
    // Removed so the refusals below do not run with the changed resolution.
    fs::remove(m_dir / "corvane.ini");

    // Refusals: a text file, a raw fax stream, a bad number; nothing is written.
    std::ofstream(m_dir / "notes.png") << "not a picture\n";
    // notes.png exists but holds text; exit status 2 marks an input that cannot be read.
    const test::ProgramRun notImage = Corvane({"notes.png", "/sa=jpg", "/noini"});
    EXPECT_EQ(notImage.status, 2) << "an input that cannot be read";
    EXPECT_NE(notImage.err.find("notes.png"), std::string::npos) << notImage.err;
    // Exactly one newline in the error output means the refusal is reported on a single line.
    EXPECT_EQ(std::count(notImage.err.begin(), notImage.err.end(), '\n'), 1) << notImage.err;
    // With /sa=jpg the output would be notes.jpg, which must not exist after the refusal.
    EXPECT_FALSE(fs::exists(m_dir / "notes.jpg"));

    // The length 7 is passed explicitly so the embedded zero bytes are written; the C-string
    // constructor would stop at the first one.
    std::ofstream(m_dir / "raw.fax", std::ios::binary) << std::string("\x00\x01\x4d\x00\x00\x12\x34", 7);
    const test::ProgramRun rawFax = Corvane({"raw.fax", "/sa=png", "/noini"});
    EXPECT_EQ(rawFax.status, 2);
    // The message must name the missing TIFF header, setting this refusal apart from the text-file
    // one.
    EXPECT_NE(rawFax.err.find("without a TIFF header"), std::string::npos) << rawFax.err;

    const test::ProgramRun badNumber = Corvane({"photo.jpg", "/sa=png", "/jpg_qlt=high", "/noini"});
    EXPECT_EQ(badNumber.status, 2);
    // The error must quote the offending option by its prefix.
    EXPECT_NE(badNumber.err.find("/jpg_qlt="), std::string::npos) << badNumber.err;

    const test::ProgramRun unknownFormat = Corvane({"photo.jpg", "/sa=xyz", "/noini"});
    // An unknown output format gives status 3, unlike the input and option errors above, and the
    // message quotes the extension with its leading dot.
    EXPECT_EQ(unknownFormat.status, 3);
    EXPECT_NE(unknownFormat.err.find("'.xyz'"), std::string::npos) << unknownFormat.err;

    // The list of formats.
    const std::optional<std::string> formats = RunTool(Quoted(CORVANE_BINARY) + " --formats");
    ASSERT_TRUE(formats.has_value());
    // The TIFF entry must list every extension read as TIFF in this order, including the g3f
    // extension used by the fax input above.
    for (const char *expected : {"JPEG", "TIFF", "tif, tiff, fax, g3n, g3f", "JPEG 2000", "PDF", "PostScript", "Camera RAW"})
        EXPECT_NE(formats->find(expected), std::string::npos) << *formats;
    SKIP_IF_TOOLS_MISSING(missing);
}

} // namespace
} // namespace corvane
