// PDF and SVG of drawings through the program: vectors and real text, read back and rasterised
// by independent programs, compared with the PNG of the same drawing.

#include "dxf/test_support.h"
#include "support/external_tool.h"
#include "support/ink_compare.h"
#include "support/program_run.h"
#include "support/temporary_folder.h"

#include <QFile>
#include <QImage>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace corvane {
namespace {

using test::Quoted;
using test::RunTool;

// A line, a circle, a filled SOLID, a hatch with a pattern and a text.
const std::string Drawing = test::EntitiesSection({
    {"0", "LINE"}, {"62", "1"}, {"10", "0"}, {"20", "0"}, {"11", "100"}, {"21", "60"},
    {"0", "CIRCLE"}, {"62", "5"}, {"10", "70"}, {"20", "30"}, {"40", "20"},
    {"0", "SOLID"}, {"62", "3"}, {"10", "10"}, {"20", "40"}, {"11", "30"}, {"21", "40"}, {"12", "10"}, {"22", "55"},
    {"13", "30"}, {"23", "55"},
    {"0", "HATCH"}, {"62", "6"}, {"2", "ANSI31"}, {"70", "0"}, {"75", "0"}, {"76", "1"}, {"52", "0"}, {"41", "1"},
    {"91", "1"}, {"92", "2"}, {"72", "1"}, {"73", "1"}, {"93", "4"}, {"10", "40"}, {"20", "0"}, {"10", "60"}, {"20", "0"},
    {"10", "60"}, {"20", "20"}, {"10", "40"}, {"20", "20"}, {"97", "0"},
    {"0", "TEXT"}, {"10", "5"}, {"20", "5"}, {"40", "6"}, {"1", "Ground floor"},
});

// Each test gets its own temporary folder; SetUp writes plan.dxf into it from Drawing, and every
// conversion runs with that folder.
class VectorOutput : public testing::Test {
protected:
    // Binary mode writes the newlines of Drawing unchanged on every platform.
    void SetUp() override { std::ofstream(m_dir / "plan.dxf", std::ios::binary) << Drawing; }

    void Convert(const std::string &output, std::vector<std::string> options = {})
    {
        // The fixed options go in front, so any options a caller passes, such as /rot=90, come
        // after them.
        options.insert(options.begin(), {"plan.dxf", "/sa=" + output, "/sz=3", "/uw=800", "/uh=800", "/noini"});
        const test::ProgramRun run = test::RunCorvane(m_dir, options);
        // An ASSERT in this void helper returns only from Convert; the calling test goes on with
        // its next step.
        ASSERT_EQ(run.status, 0) << run.err;
    }

    test::TemporaryFolder m_folder;
    // Members initialise in declaration order, so m_folder exists before its Path is read here;
    // swapping the two lines would read an unbuilt folder.
    const fs::path m_dir = m_folder.Path();
};

TEST_F(VectorOutput, PdfKeepsVectorsAndTextAtThePicturesSize)
{
    // The PNG comes first: its pixel size gives the expected page size, and it is the reference
    // for the ink comparison.
    Convert("plan.png");
    Convert("plan.pdf");
    const QImage png(QString::fromStdString((m_dir / "plan.png").string()));
    test::MissingTools missing;
    // Each check with an external tool runs only under missing.Has; SKIP_IF_TOOLS_MISSING comes
    // last, so every check that could run has already run.
    if (missing.Has("pdfinfo")) {
        // 96 pixels an inch: the page is the picture's size at 72 points an inch.
        const std::string info = RunTool("pdfinfo " + Quoted((m_dir / "plan.pdf").string())).value_or("");
        // Example: an 800 x 600 picture expects 800 * 72 / 96 = 600 by 450 points; integer
        // division truncates, so 801 pixels also give 600.
        const std::string expected = "Page size:       " + std::to_string(png.width() * 72 / 96) + " x " +
                                     std::to_string(png.height() * 72 / 96) + " pts";
        EXPECT_NE(info.find(expected), std::string::npos) << info;
    }
    if (missing.Has("pdfimages")) {
        // A failed run yields "x" with no newline and fails the count; the list's heading is two
        // lines, so exactly two newlines means no image rows.
        const std::string images = RunTool("pdfimages -list " + Quoted((m_dir / "plan.pdf").string())).value_or("x");
        EXPECT_EQ(std::count(images.begin(), images.end(), '\n'), 2) << "only the heading, no image:\n" << images;
    }
    if (missing.Has("pdftotext")) {
        const std::string text = RunTool("pdftotext " + Quoted((m_dir / "plan.pdf").string()) + " -").value_or("");
        EXPECT_NE(text.find("Ground floor"), std::string::npos) << text;
    }
    if (missing.Has("pdftoppm")) {
        // Rasterising at 96 dpi gives the PNG's pixel size back, and -singlefile names the output
        // fromPdf.png without a page-number suffix.
        ASSERT_TRUE(RunTool("pdftoppm -r 96 -png -singlefile " + Quoted((m_dir / "plan.pdf").string()) + " " +
                            Quoted((m_dir / "fromPdf").string())));
        EXPECT_GE(test::InkF1(m_dir / "plan.png", m_dir / "fromPdf.png"), 0.9);
    }
    // A turned drawing turns its page.
    Convert("turned.pdf", {"/rot=90"});
    if (missing.Has("pdfinfo")) {
        const std::string info = RunTool("pdfinfo " + Quoted((m_dir / "turned.pdf").string())).value_or("");
        // Turned, width and height swap: the 800 x 600 example expects "450 x 600".
        EXPECT_NE(info.find(std::to_string(png.height() * 72 / 96) + " x " + std::to_string(png.width() * 72 / 96)),
                  std::string::npos)
            << info;
    }
    SKIP_IF_TOOLS_MISSING(missing);
}

TEST_F(VectorOutput, SvgIsWellFormedAndDrawsAsThePng)
{
    Convert("plan.png");
    Convert("plan.svg");
    QFile file(QString::fromStdString((m_dir / "plan.svg").string()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    int texts = 0, images = 0;
    // atEnd also turns true on a parse error, so the hasError check after the loop tells a broken
    // file from a finished one.
    while (!xml.atEnd()) {
        xml.readNext();
        // name() is the local name, so a prefixed text element counts too.
        if (xml.isStartElement() && xml.name() == QLatin1String("text"))
            ++texts;
        if (xml.isStartElement() && xml.name() == QLatin1String("image"))
            ++images;
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_GE(texts, 1);
    EXPECT_EQ(images, 0) << "a drawing stays vectors";

    test::MissingTools missing;
    const QImage png(QString::fromStdString((m_dir / "plan.png").string()));
    if (missing.Has("rsvg-convert")) {
        // Rendering at the PNG's width keeps the two pictures the same size, and the white
        // background makes any transparent areas count as paper.
        ASSERT_TRUE(RunTool("rsvg-convert -b white -w " + std::to_string(png.width()) + " -o " +
                            Quoted((m_dir / "fromSvg.png").string()) + " " + Quoted((m_dir / "plan.svg").string())));
        EXPECT_GE(test::InkF1(m_dir / "plan.png", m_dir / "fromSvg.png"), 0.9);
    }

    // A raster picture goes into the SVG as one embedded PNG.
    const test::ProgramRun run = test::RunCorvane(m_dir, {"plan.png", "/sa=photo.svg", "/sz=5", "/noini"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::ifstream in(m_dir / "photo.svg");
    const std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only the presence of a base64 PNG data URI is checked, not the number of embedded pictures.
    EXPECT_NE(svg.find("data:image/png;base64,"), std::string::npos);
    SKIP_IF_TOOLS_MISSING(missing);
}

} // namespace
} // namespace corvane
