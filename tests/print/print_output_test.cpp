// Printing through the program: PDF files from "/prn_file=" rasterised by poppler and measured,
// jobs on a private print server with a PDF queue, and runs without a printer.

#include "output/save_image.h"

#include "support/cups_server.h"
#include "support/external_tool.h"
#include "support/program_run.h"
#include "support/temporary_folder.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace corvane {
namespace {

using test::ProgramRun;
using test::Quoted;

// A run of dark pixels along a row or a column of a page rasterised at 254 dpi, where a pixel is a
// tenth of a millimetre.
struct DarkRun {
    int line = -1; // the row (or column)
    int first = -1;
    int last = -1;
    double Start() const { return first / 10.0; }
    double Length() const { return (last - first + 1) / 10.0; }
    double Line() const { return line / 10.0; }
};

bool Dark(const QImage &page, int x, int y)
{
    return qGray(page.pixel(x, y)) < 128;
}

// The longest run of dark pixels in any row (or, `alongColumns`, any column).
DarkRun LongestDarkRun(const QImage &page, bool alongColumns = false)
{
    DarkRun best;
    const int lines = alongColumns ? page.width() : page.height();
    const int length = alongColumns ? page.height() : page.width();
    for (int line = 0; line < lines; ++line) {
        int start = -1;
        for (int i = 0; i <= length; ++i) {
            const bool dark = i < length && (alongColumns ? Dark(page, line, i) : Dark(page, i, line));
            if (dark && start < 0)
                start = i;
            if (!dark && start >= 0) {
                if (i - start > best.last - best.first + 1)
                    best = {line, start, i - 1};
                start = -1;
            }
        }
    }
    return best;
}

// Whether a rasterised page is a sheet of `width` x `height` tenths of a millimetre; poppler
// rounds a sheet's size in points to whole pixels either way.
bool SheetIs(const QImage &page, int width, int height)
{
    return std::abs(page.width() - width) <= 1 && std::abs(page.height() - height) <= 1;
}

// The box of every dark pixel, in tenths of a millimetre.
QRect DarkBox(const QImage &page)
{
    QRect box;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (Dark(page, x, y))
                box |= QRect(x, y, 1, 1);
    return box;
}

class PrintOutput : public testing::Test {
protected:
    void SetUp() override
    {
        // A 100-unit line along x and a 40-unit line along y through its start. The view window,
        // 3 % wider on every side, is 106 x 42.4 units from (-3, -21.2).
        std::ofstream(m_dir / "line.dxf") << "0\nSECTION\n2\nENTITIES\n"
                                             "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n100\n21\n0\n"
                                             "0\nLINE\n8\n0\n10\n0\n20\n-20\n11\n0\n21\n20\n"
                                             "0\nENDSEC\n0\nEOF\n";
        // Three pages of 3 x 3 inches at 100 dpi, each with a black bar 0.2 inch high at
        // 0.5 + 0.8 k inches from the top.
        for (int k = 0; k < 3; ++k) {
            QImage page(300, 300, QImage::Format_RGB888);
            page.fill(Qt::white);
            QPainter(&page).fillRect(QRect(20, 50 + 80 * k, 200, 20), Qt::black);
            ASSERT_TRUE(SaveImageFile(page, {100, 100}, m_dir / "scan.tif", {},
                                      k == 0 ? SaveMode::NewFile : SaveMode::AppendPage)
                            .Ok());
        }
        m_tools.Has("pdftoppm");
        m_tools.Has("pdftotext");
    }

    // Runs the program in the test folder with a settings file of its own, asking the print
    // server at `cupsServer` (by default one that does not exist) for its printers.
    ProgramRun Corvane(std::vector<std::string> arguments, const std::string &cupsServer = {})
    {
        const std::string server = cupsServer.empty() ? (m_dir / "no-server.sock").string() : cupsServer;
        arguments.push_back("/noini");
        return test::RunCorvane(m_dir, arguments, "CUPS_SERVER=" + test::ShellQuoted(server));
    }

    // The pages of a PDF file rasterised in grey at 254 dpi.
    std::vector<QImage> Rasterise(const fs::path &pdf)
    {
        const fs::path prefix = m_dir / ("page-" + std::to_string(m_rasterised++));
        std::vector<QImage> pages;
        if (!test::RunTool("pdftoppm -r 254 -gray " + Quoted(pdf.string()) + " " + Quoted(prefix.string())))
            return pages;
        std::vector<fs::path> files;
        for (const auto &entry : fs::directory_iterator(m_dir))
            if (entry.path().filename().string().rfind(prefix.filename().string() + "-", 0) == 0)
                files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        for (const fs::path &file : files)
            pages.emplace_back(QString::fromStdString(file.string()));
        return pages;
    }

    // The text of each page.
    std::vector<std::string> PageTexts(const fs::path &pdf)
    {
        const std::optional<std::string> text = test::RunTool("pdftotext -layout " + Quoted(pdf.string()) + " -");
        std::vector<std::string> pages;
        if (!text)
            return pages;
        std::stringstream in(*text);
        std::string page;
        while (std::getline(in, page, '\f'))
            if (!page.empty())
                pages.push_back(page);
        return pages;
    }

    test::TemporaryFolder m_folder;
    const fs::path m_dir = m_folder.Path();
    test::MissingTools m_tools;
    int m_rasterised = 0;
};

TEST_F(PrintOutput, LineAtSpecifiedSizeMeasuresToScale)
{
    SKIP_IF_TOOLS_MISSING(m_tools);
    // 106 x 100 mm for a window 106 units wide: one millimetre a unit, on A4, 20 mm from the top
    // and the left.
    const ProgramRun run = Corvane({"line.dxf", "/sa=prn", "/prn_file=line.pdf", "/prn_size=3", "/prn_is=3",
                                    "/prn_mu=0", "/prn_ip=106-100", "/prn_mar=20-0-20-0"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::vector<QImage> pages = Rasterise(m_dir / "line.pdf");
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(SheetIs(pages[0], 2100, 2970)) << pages[0].width() << " x " << pages[0].height() << " A4 at 254 dpi";
    const DarkRun line = LongestDarkRun(pages[0]);
    EXPECT_NEAR(line.Length(), 100.0, 0.5);
    EXPECT_NEAR(line.Start(), 23.0, 0.5);
    EXPECT_NEAR(line.Line(), 41.2, 0.5);
    const DarkRun upright = LongestDarkRun(pages[0], true);
    EXPECT_NEAR(upright.Length(), 40.0, 0.5);
    EXPECT_NEAR(upright.Line(), 23.0, 0.5);
}

TEST_F(PrintOutput, SizeModesPositionsAndMargins)
{
    SKIP_IF_TOOLS_MISSING(m_tools);
    struct Case {
        std::vector<std::string> options;
        double start, length, row, upright; // millimetres: the long line and the short one's length
    };
    const Case cases[] = {
        // Fit to Page in the middle of a custom A4 sheet with 10 mm margins: 190 / 106 mm a unit.
        {{"/prn_size=0", "/prn_length=2970", "/prn_width=2100", "/prn_is=2", "/prn_pp=4", "/prn_mu=0",
          "/prn_mar=10-10-10-10"},
         10 + 3 * 190.0 / 106, 100 * 190.0 / 106, 148.5, 40 * 190.0 / 106},
        // Default at the bottom right: the picture of 600 x 600 pixels at most, 600 / 106 pixels a
        // unit, printed at 300 pixels an inch; right margin 15 mm, bottom 25 mm.
        {{"/prn_size=3", "/prn_is=1", "/prn_pp=8", "/prn_mu=0", "/prn_mar=0-25-0-15", "/sz=3", "/uw=600", "/uh=600"},
         210 - 15 - 50.8 + 3 * 50.8 / 106, 100 * 50.8 / 106, 297 - 25 - 21.2 * 50.8 / 106, 40 * 50.8 / 106},
        // Specify Size 4 x 2 inches stretched, top right, one inch from the top and half an inch
        // from the right: each axis has its own scale.
        {{"/prn_size=3", "/prn_is=3", "/prn_pp=2", "/prn_mu=1", "/prn_ip=4-2", "/prn_ar=0", "/prn_mar=1-0-0-0.5"},
         210 - 12.7 - 101.6 + 3 * 101.6 / 106, 100 * 101.6 / 106, 25.4 + 25.4, 40 * 50.8 / 42.4},
    };
    for (const Case &c : cases) {
        std::vector<std::string> arguments = {"line.dxf", "/sa=prn", "/prn_file=case.pdf"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const ProgramRun run = Corvane(arguments);
        std::string name;
        for (const std::string &option : c.options)
            name += option + " ";
        ASSERT_EQ(run.status, 0) << name << run.err;
        const std::vector<QImage> pages = Rasterise(m_dir / "case.pdf");
        ASSERT_EQ(pages.size(), 1u) << name;
        EXPECT_TRUE(SheetIs(pages[0], 2100, 2970)) << pages[0].width() << " x " << pages[0].height() << " " << name;
        const DarkRun line = LongestDarkRun(pages[0]);
        EXPECT_NEAR(line.Start(), c.start, 0.5) << name;
        EXPECT_NEAR(line.Length(), c.length, 0.5) << name;
        EXPECT_NEAR(line.Line(), c.row, 0.5) << name;
        EXPECT_NEAR(LongestDarkRun(pages[0], true).Length(), c.upright, 0.5) << name;
    }
}

TEST_F(PrintOutput, PagesOfATiffCaptionsCopiesAndOrientation)
{
    SKIP_IF_TOOLS_MISSING(m_tools);
    // Every page in one job, each with the caption; the bars keep their places (natural size,
    // 100 dpi, top left).
    ProgramRun run = Corvane({"scan.tif", "/sa=prn", "/prn_file=scan.pdf", "/prn_size=3", "/prn_capt=<FILENAME> page"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<QImage> pages = Rasterise(m_dir / "scan.pdf");
    ASSERT_EQ(pages.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        // The bar is the longest dark run; the caption's letters at the top are short ones.
        const DarkRun bar = LongestDarkRun(pages[k]);
        EXPECT_NEAR(bar.Start(), 5.08, 0.5) << k;
        EXPECT_NEAR(bar.Length(), 50.8, 0.5) << k;
        EXPECT_NEAR(bar.Line(), (50 + 80 * k) * 0.254, 0.5) << k;
    }
    const std::vector<std::string> texts = PageTexts(m_dir / "scan.pdf");
    ASSERT_EQ(texts.size(), 3u);
    for (const std::string &text : texts)
        EXPECT_NE(text.find("scan page"), std::string::npos) << text;

    // "/prn_pn=2" prints the second page alone.
    run = Corvane({"scan.tif", "/sa=prn", "/prn_file=second.pdf", "/prn_pn=2"});
    ASSERT_EQ(run.status, 0) << run.err;
    pages = Rasterise(m_dir / "second.pdf");
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NEAR(DarkBox(pages[0]).top(), 130 * 2.54, 5);
    EXPECT_TRUE(PageTexts(m_dir / "second.pdf").empty()) << "no caption unless asked for";

    // Specify Size 3 x 2 inches prints a raster picture 3 x 2 inches, whatever its proportions.
    run = Corvane({"scan.tif", "/sa=prn", "/prn_file=sized.pdf", "/prn_pn=1", "/prn_is=3", "/prn_mu=1", "/prn_ip=3-2",
                   "/prn_mar=1-0-1-0"});
    ASSERT_EQ(run.status, 0) << run.err;
    pages = Rasterise(m_dir / "sized.pdf");
    ASSERT_EQ(pages.size(), 1u);
    const QRect bar = DarkBox(pages[0]);
    EXPECT_NEAR(bar.left() / 10.0, 25.4 + 20 / 100.0 * 76.2 / 3, 0.5);
    EXPECT_NEAR(bar.width() / 10.0, 200 / 300.0 * 76.2, 0.5);
    EXPECT_NEAR(bar.height() / 10.0, 20 / 300.0 * 50.8, 0.5);

    // Two copies into a file are the pages twice; "/autorot" turns the wide drawing's page.
    run = Corvane({"line.dxf", "/sa=prn", "/prn_file=copies.pdf", "/prn_copy=2", "/prn_size=3", "/autorot"});
    ASSERT_EQ(run.status, 0) << run.err;
    pages = Rasterise(m_dir / "copies.pdf");
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_TRUE(SheetIs(pages[0], 2970, 2100)) << pages[0].width() << " x " << pages[0].height() << " landscape";
    run = Corvane({"line.dxf", "/sa=prn", "/prn_file=upright.pdf", "/prn_size=3"});
    ASSERT_EQ(run.status, 0) << run.err;
    pages = Rasterise(m_dir / "upright.pdf");
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(SheetIs(pages[0], 2100, 2970)) << pages[0].width() << " x " << pages[0].height() << " portrait without /autorot";
}

TEST_F(PrintOutput, GammaTurnAndMetafiles)
{
    SKIP_IF_TOOLS_MISSING(m_tools);
    // "/prn_gc=2" brightens a grey of 64 to 128; without it the grey stays.
    QImage grey(100, 100, QImage::Format_RGB888);
    grey.fill(QColor(64, 64, 64));
    ASSERT_TRUE(SaveImageFile(grey, {100, 100}, m_dir / "grey.png").Ok());
    for (const auto &[gamma, expected] : {std::pair<std::string, int>{"1", 64}, {"2", 128}}) {
        const ProgramRun run = Corvane({"grey.png", "/sa=prn", "/prn_file=grey.pdf", "/prn_gc=" + gamma});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<QImage> pages = Rasterise(m_dir / "grey.pdf");
        ASSERT_EQ(pages.size(), 1u);
        // One inch square at the top left: its middle is 12.7 mm in.
        EXPECT_NEAR(qGray(pages[0].pixel(127, 127)), expected, 3) << "gamma " << gamma;
    }

    // "/rot=90" turns a raster picture before it is printed: the bar 2 inches long and 0.2 inch
    // high stands upright.
    const ProgramRun run = Corvane({"scan.tif", "/sa=prn", "/prn_file=turned.pdf", "/prn_pn=1", "/rot=90"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<QImage> pages = Rasterise(m_dir / "turned.pdf");
    ASSERT_EQ(pages.size(), 1u);
    const QRect bar = DarkBox(pages[0]);
    EXPECT_NEAR(bar.width() / 10.0, 5.08, 0.5);
    EXPECT_NEAR(bar.height() / 10.0, 50.8, 0.5);

    // A metafile prints as the picture it opens to, here fitted to the width of A4: the line
    // spans 100 of the picture's 106 units.
    ASSERT_EQ(Corvane({"line.dxf", "/sa=emf"}).status, 0);
    const ProgramRun metafile = Corvane({"line.emf", "/sa=prn", "/prn_file=meta.pdf", "/prn_size=3", "/prn_is=2"});
    ASSERT_EQ(metafile.status, 0) << metafile.err;
    const std::vector<QImage> metafilePages = Rasterise(m_dir / "meta.pdf");
    ASSERT_EQ(metafilePages.size(), 1u);
    EXPECT_NEAR(LongestDarkRun(metafilePages[0]).Length(), 210 * 100 / 106.0, 1.0);
}

TEST_F(PrintOutput, RunsWithoutPrinterOrFile)
{
    // No print server: nothing is printed, and the run says so.
    ProgramRun run = Corvane({"line.dxf", "/sa=prn"});
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.err, "corvane: no printer is available\n");

    // A PDF file that cannot be written.
    run = Corvane({"line.dxf", "/sa=prn", "/prn_file=" + (m_dir / "missing" / "out.pdf").string()});
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(run.err.find("missing/out.pdf: the PDF file cannot be written"), std::string::npos) << run.err;

    // Several inputs into one file name: numbered files, one per input. A custom paper without
    // its size is refused with a note.
    std::filesystem::copy_file(m_dir / "line.dxf", m_dir / "other.dxf");
    run = Corvane({"line.dxf", "other.dxf", "/sa=prn", "/prn_file=both.pdf", "/prn_size=0"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::exists(m_dir / "both_1.pdf"));
    EXPECT_TRUE(fs::exists(m_dir / "both_2.pdf"));
    EXPECT_FALSE(fs::exists(m_dir / "both.pdf"));
    EXPECT_NE(run.err.find("corvane: a custom paper of 1 x 1 tenths of a millimetre is too small; the printer's own "
                           "paper is used\n"),
              std::string::npos)
        << run.err;

    // The PDF file never replaces an input.
    const auto before = fs::file_size(m_dir / "line.dxf");
    run = Corvane({"line.dxf", "/sa=prn", "/prn_file=line.dxf"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("the PDF file would overwrite the input"), std::string::npos) << run.err;
    EXPECT_EQ(fs::file_size(m_dir / "line.dxf"), before);

    // A missing input fails alone.
    run = Corvane({"nothing.dxf", "/sa=prn", "/prn_file=nothing.pdf"});
    EXPECT_EQ(run.status, 2);
    EXPECT_FALSE(fs::exists(m_dir / "nothing.pdf"));
}

// Jobs on a private print server whose only queue writes PDF files.
class PrintQueue : public PrintOutput {
protected:
    void SetUp() override
    {
        PrintOutput::SetUp();
        std::string whyNot;
        m_server = test::CupsServer::Start(whyNot);
        if (!m_server)
            GTEST_SKIP() << "no print server for this test: " << whyNot;
    }

    std::unique_ptr<test::CupsServer> m_server;
};

TEST_F(PrintQueue, DrawingPrintsToScaleOnTheNamedQueue)
{
    SKIP_IF_TOOLS_MISSING(m_tools);
    // The queue is named in lower case; the server spells it otherwise.
    const ProgramRun run = Corvane({"line.dxf", "/sa=prn", "/printer=corvane_pdf", "/prn_size=3", "/prn_is=3",
                                    "/prn_mu=0", "/prn_ip=106-100", "/prn_mar=20-0-20-0"},
                                   m_server->Socket());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::vector<fs::path> pdfs = m_server->WaitForPdfs(1);
    ASSERT_EQ(pdfs.size(), 1u) << "see " << m_server->Logs();
    const std::vector<QImage> pages = Rasterise(pdfs[0]);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(SheetIs(pages[0], 2100, 2970)) << pages[0].width() << " x " << pages[0].height();
    const DarkRun line = LongestDarkRun(pages[0]);
    EXPECT_NEAR(line.Length(), 100.0, 0.5);
    EXPECT_NEAR(line.Start(), 23.0, 0.5);
    EXPECT_NEAR(line.Line(), 41.2, 0.5);
}

TEST_F(PrintQueue, ThreePageTiffIsOneJobOnTheDefaultQueue)
{
    SKIP_IF_TOOLS_MISSING(m_tools);
    // An unknown printer leaves the default queue, and says so.
    const ProgramRun run = Corvane({"scan.tif", "/sa=prn", "/printer=nosuch", "/prn_size=3"}, m_server->Socket());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "corvane: there is no printer \"nosuch\"; printing on \"Corvane_PDF\"\n");
    const std::vector<fs::path> pdfs = m_server->WaitForPdfs(1);
    ASSERT_EQ(pdfs.size(), 1u) << "one job; see " << m_server->Logs();
    const std::vector<QImage> pages = Rasterise(pdfs[0]);
    ASSERT_EQ(pages.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        const QRect bar = DarkBox(pages[k]);
        EXPECT_NEAR(bar.top(), (50 + 80 * k) * 2.54, 5) << k;
        EXPECT_NEAR(bar.left(), 20 * 2.54, 5) << k;
        EXPECT_NEAR(bar.width(), 200 * 2.54, 5) << k;
    }
}

} // namespace
} // namespace corvane
