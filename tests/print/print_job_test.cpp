// The page loop on a recording device: page roles, tiles, copies, cancelling, missing pages,
// the caption on every page, and where drawings and raster pictures land; the raster print
// filters.

#include "print/print_filters.h"
#include "print/print_job.h"

#include "dxf/test_support.h"
#include "render/recording_canvas.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <algorithm>

namespace corvane {
namespace {

// A device that writes down what the page loop asks of it and keeps each page's canvas calls.
class RecordingDevice : public PrintDevice {
public:
    std::vector<std::string> events;
    std::vector<std::vector<std::string>> pages; // the drawing calls of each finished page
    std::vector<std::vector<std::string>> pageCalls; // every canvas call of each finished page
    bool makesCopies = true;
    int refuseNewPageAt = -1; // the page number whose NewPage fails

    void SetOrientation(PageOrientation orientation) override
    {
        if (orientation != m_orientation)
            events.push_back(orientation == PageOrientation::Landscape ? "landscape" : "portrait");
        m_orientation = orientation;
    }
    PageOrientation Orientation() const override { return m_orientation; }
    PageGeometry Geometry() const override
    {
        // 8 x 11 inches printable at 600 dpi, turned for landscape.
        return m_orientation == PageOrientation::Portrait ? PageGeometry{4800, 6600, 600, 600}
                                                          : PageGeometry{6600, 4800, 600, 600};
    }
    bool MakesCopies() const override { return makesCopies; }
    bool BeginDocument(const DocumentSetup &setup) override
    {
        events.push_back("begin " + setup.title + " x" + std::to_string(setup.copies));
        m_inDocument = true;
        m_canvas.ClearCalls();
        return true;
    }
    bool NewPage() override
    {
        if (static_cast<int>(pages.size()) + 1 == refuseNewPageAt) {
            m_error = "out of paper";
            return false;
        }
        events.push_back("new page");
        Keep();
        return true;
    }
    bool EndDocument() override
    {
        events.push_back("end");
        Keep();
        m_inDocument = false;
        return true;
    }
    void AbortDocument() override
    {
        events.push_back("abort");
        m_inDocument = false;
    }
    bool InDocument() const override { return m_inDocument; }
    Canvas *PageCanvas() override { return &m_canvas; }
    void SetPatternScale(double scale) override
    {
        if (scale > 0)
            patternScales.push_back(scale);
    }
    std::string Error() const override { return m_error; }

    std::vector<double> patternScales;

private:
    void Keep()
    {
        pages.push_back(m_canvas.DrawingCalls());
        pageCalls.push_back(m_canvas.Calls());
        m_canvas.ClearCalls();
    }
    RecordingCanvas m_canvas{600};
    PageOrientation m_orientation = PageOrientation::Portrait;
    bool m_inDocument = false;
    std::string m_error;
};

PrintPage Picture(int width, int height, int pageIndex = 0, double dpi = 100)
{
    PrintPage page;
    page.picture = QImage(width, height, QImage::Format_RGB888);
    page.picture.fill(Qt::gray);
    page.resolution = {dpi, dpi};
    page.file = "/scans/scan.tif";
    page.pageIndex = pageIndex;
    return page;
}

// A drawing of one horizontal line from (0, 5) to (160, 5) on a layer of line weight 0.50 mm,
// viewed from 0..160 x 0..10 at 30 pixels a unit: 4800 x 300 pixels, 16 x 1 inches at the
// natural 300 dpi.
PrintPage LineDrawing()
{
    test::Loaded loaded = test::Load(test::DxfText(
        {{"0", "SECTION"}, {"2", "TABLES"}, {"0", "TABLE"}, {"2", "LAYER"}, {"0", "LAYER"}, {"2", "WALLS"},
         {"62", "7"}, {"370", "50"}, {"0", "ENDTAB"}, {"0", "ENDSEC"}, {"0", "SECTION"}, {"2", "ENTITIES"},
         {"0", "LINE"}, {"8", "WALLS"}, {"10", "0"}, {"20", "5"}, {"11", "160"}, {"21", "5"}, {"0", "ENDSEC"},
         {"0", "EOF"}}));
    PrintPage page;
    page.drawing = std::move(loaded.db);
    page.view.viewLeft = 0;
    page.view.viewRight = 160;
    page.view.viewBottom = 0;
    page.view.viewTop = 10;
    page.view.viewScaleX = page.view.viewScaleY = 30;
    page.file = "/plans/line.dxf";
    return page;
}

PageLoader Pictures(int width, int height)
{
    return [=](int index) -> std::optional<PrintPage> { return Picture(width, height, index); };
}

TEST(PrintJob, PagesOfOneDocumentInTheirRoles)
{
    RecordingDevice device;
    const PrintRunResult all = RunPrintJob(device, {}, 0, 2, Pictures(200, 100));
    EXPECT_EQ(device.events, (std::vector<std::string>{"begin scan.tif x1", "new page", "new page", "end"}));
    EXPECT_EQ(all.pages, 3);
    EXPECT_EQ(all.documents, 1);
    EXPECT_FALSE(all.cancelled || all.pageMissing || all.error);

    // One page of a two-page picture: one job of one page, titled with its page index.
    RecordingDevice one;
    const PrintRunResult second = RunPrintJob(one, {}, 1, 1, Pictures(200, 100));
    EXPECT_EQ(one.events, (std::vector<std::string>{"begin scan.tif 1 x1", "end"}));
    EXPECT_EQ(second.pages, 1);

    // The roles by hand, as the batch converter calls them.
    RecordingDevice byHand;
    const PrintJobOptions options;
    EXPECT_TRUE(PrintPageInRole(byHand, options, Picture(10, 10), PageRole::FirstPage));
    EXPECT_TRUE(PrintPageInRole(byHand, options, Picture(10, 10), PageRole::MiddlePage));
    EXPECT_TRUE(PrintPageInRole(byHand, options, Picture(10, 10), PageRole::LastPage));
    EXPECT_TRUE(PrintPageInRole(byHand, options, Picture(10, 10), PageRole::WholeJob));
    EXPECT_EQ(byHand.events, (std::vector<std::string>{"begin scan.tif x1", "new page", "new page", "end",
                                                       "begin scan.tif x1", "end"}));
}

TEST(PrintJob, CopiesCancellingAndFailures)
{
    PrintJobOptions options;
    options.copies = 2;
    // A device that makes copies is told how many.
    RecordingDevice copying;
    RunPrintJob(copying, options, 0, 1, Pictures(20, 20));
    EXPECT_EQ(copying.events, (std::vector<std::string>{"begin scan.tif x2", "new page", "end"}));
    // Otherwise the pages come twice, collated, in one document.
    RecordingDevice file;
    file.makesCopies = false;
    const PrintRunResult twice = RunPrintJob(file, options, 0, 1, Pictures(20, 20));
    EXPECT_EQ(file.events, (std::vector<std::string>{"begin scan.tif x1", "new page", "new page", "new page", "end"}));
    EXPECT_EQ(twice.pages, 4);

    // The cancel flag stops the run before the next page and drops the document.
    std::atomic<bool> cancel{false};
    PrintJobOptions cancellable;
    cancellable.cancel = &cancel;
    RecordingDevice cancelled;
    const PrintRunResult stopped = RunPrintJob(cancelled, cancellable, 0, 2, [&](int index) {
        if (index == 1)
            cancel = true; // as a click on Cancel while page 1 was being opened
        return std::optional<PrintPage>(Picture(20, 20, index));
    });
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_EQ(cancelled.events, (std::vector<std::string>{"begin scan.tif x1", "new page", "abort"}));

    // A cancel while a drawing is drawn ends the drawing and the document.
    RecordingDevice drawing;
    PrintJobOptions alreadyCancelled;
    alreadyCancelled.cancel = &cancel;
    EXPECT_FALSE(PrintPageInRole(drawing, alreadyCancelled, LineDrawing(), PageRole::WholeJob));
    EXPECT_EQ(drawing.events, (std::vector<std::string>{"begin line.dxf x1", "abort"}));

    // A page that cannot be opened ends the document with the pages before it.
    RecordingDevice missing;
    const PrintRunResult partial = RunPrintJob(missing, {}, 0, 2, [](int index) {
        return index == 2 ? std::nullopt : std::optional<PrintPage>(Picture(20, 20, index));
    });
    EXPECT_TRUE(partial.pageMissing);
    EXPECT_EQ(partial.documents, 1);
    EXPECT_EQ(missing.events, (std::vector<std::string>{"begin scan.tif x1", "new page", "end"}));

    // A device that refuses a page: the error is the device's, the document is dropped.
    RecordingDevice refusing;
    refusing.refuseNewPageAt = 1;
    const PrintRunResult refused = RunPrintJob(refusing, {}, 0, 2, Pictures(20, 20));
    EXPECT_EQ(refused.error, "out of paper");
    EXPECT_EQ(refusing.events, (std::vector<std::string>{"begin scan.tif x1", "abort"}));
}

TEST(PrintJob, DrawingPlacedByScalesAndDeviceOffsets)
{
    // Specify Size 4 x 2 inches, centred on the page: 160 x 10 units at 15 pixels a unit
    // (the width decides), 2400 pixels wide, the box 2400 x 1200 centred on 4800 x 6600.
    PrintJobOptions options;
    options.settings.unit = 1;
    options.settings.imgSize = 3;
    options.settings.imgWidth = 4;
    options.settings.imgHeight = 2;
    options.settings.pagePos = 4;
    RecordingDevice device;
    ASSERT_TRUE(PrintPageInRole(device, options, LineDrawing(), PageRole::WholeJob));
    ASSERT_EQ(device.pages.size(), 1u);
    // The box's corner at ((4800 - 2400) / 2, (6600 - 1200) / 2); the line 75 pixels down.
    EXPECT_EQ(device.pages[0], (std::vector<std::string>{"MoveTo(1200,2775)", "LineTo(3600,2775)", "LineTo(3600,2775)"}));
    // Dashes and hatches grow as the drawing does: 15 printed pixels for the picture's 30.
    EXPECT_EQ(device.patternScales, std::vector<double>{0.5});

    // Line weights of the file are sized for the printer's resolution: 0.50 mm is 15 pixels at
    // 600 dpi (the drawers' slightly bold 1/2000 inch a hundredth), where the picture has 2.
    PrintPage weighted = LineDrawing();
    weighted.renderOptions.lineWeightSelect = 0;
    RecordingDevice weights;
    ASSERT_TRUE(PrintPageInRole(weights, options, weighted, PageRole::WholeJob));
    const std::vector<std::string> &calls = weights.pageCalls.at(0);
    EXPECT_NE(std::find(calls.begin(), calls.end(), "Pen(#000000,Solid,15)"), calls.end());
}

TEST(PrintJob, TilesOfADrawingTwoPagesWide)
{
    // 16 x 1 inches at the natural size on pages 8 inches wide: three columns, one row, one
    // document, each tile moved back by a page width.
    PrintJobOptions options;
    options.tiling = Tiling::On;
    options.settings.imgSize = 1;
    options.settings.pagePos = 8; // tiles always start at the top left
    RecordingDevice device;
    const PrintRunResult result =
        RunPrintJob(device, options, 0, 0, [](int) { return std::optional<PrintPage>(LineDrawing()); });
    EXPECT_EQ(result.pages, 3);
    EXPECT_EQ(result.documents, 1);
    EXPECT_EQ(device.events, (std::vector<std::string>{"begin line.dxf x1", "new page", "new page", "end"}));
    ASSERT_EQ(device.pages.size(), 3u);
    // 60 device pixels a unit at 600 dpi; the line at y = 5 is 300 pixels down.
    // (The line drawer ends every line with a second LineTo to its end point.)
    EXPECT_EQ(device.pages[0], (std::vector<std::string>{"MoveTo(0,300)", "LineTo(9600,300)", "LineTo(9600,300)"}));
    EXPECT_EQ(device.pages[1], (std::vector<std::string>{"MoveTo(-4800,300)", "LineTo(4800,300)", "LineTo(4800,300)"}));
    EXPECT_EQ(device.pages[2], (std::vector<std::string>{"MoveTo(-9600,300)", "LineTo(0,300)", "LineTo(0,300)"}));

    // Tiles are for the Default size only.
    options.settings.imgSize = 2;
    RecordingDevice fitted;
    EXPECT_EQ(RunPrintJob(fitted, options, 0, 0, [](int) { return std::optional<PrintPage>(LineDrawing()); }).pages, 1);
}

TEST(PrintJob, PicturesPlacedOrientedAndCaptioned)
{
    PrintJobOptions options;
    options.settings.unit = 1;
    options.settings.imgSize = 3;
    options.settings.imgWidth = 3;
    options.settings.imgHeight = 2;
    options.settings.marLeft = 1;
    options.settings.marTop = 0.5;
    options.orientation = AutoOrientation::ByPicture;
    options.settings.insertCaption = true;
    options.settings.caption = "<Filename> page";
    RecordingDevice device;
    // A wide page, then a tall one: landscape, then portrait.
    const PrintRunResult result = RunPrintJob(device, options, 0, 1, [](int index) {
        return std::optional<PrintPage>(index == 0 ? Picture(400, 200, 0) : Picture(200, 400, 1));
    });
    EXPECT_EQ(result.pages, 2);
    EXPECT_EQ(device.events,
              (std::vector<std::string>{"landscape", "begin scan.tif x1", "portrait", "new page", "end"}));
    ASSERT_EQ(device.pages.size(), 2u);
    // 3 x 2 inches at 600 dpi from (1, 0.5) inch; the picture has fewer pixels than its place.
    EXPECT_EQ(device.pages[0], (std::vector<std::string>{"StretchBitmap(400x200 to 600,300,2400,1500)",
                                                        "TextOut(3300,0,\"scan page\")"}));
    EXPECT_EQ(device.pages[1], (std::vector<std::string>{"StretchBitmap(200x400 to 600,300,2400,1500)",
                                                        "TextOut(2400,0,\"scan page\")"}));

    // Without "InsertCaption" nothing but the picture, even with a caption text.
    options.settings.insertCaption = false;
    options.orientation = AutoOrientation::Off;
    RecordingDevice plain;
    RunPrintJob(plain, options, 0, 0, Pictures(400, 200));
    EXPECT_EQ(plain.pages.at(0), (std::vector<std::string>{"StretchBitmap(400x200 to 600,300,2400,1500)"}));

    // A picture with more pixels than its place is scaled down before it is sent: 6000 x 2000
    // pixels at 100 dpi fitted to a page 4800 pixels wide become 4800 x 1600.
    options.settings.imgSize = 2;
    options.settings.marLeft = options.settings.marTop = 0;
    RecordingDevice fitted;
    RunPrintJob(fitted, options, 0, 0, Pictures(6000, 2000));
    EXPECT_EQ(fitted.pages.at(0), (std::vector<std::string>{"StretchBitmap(4800x1600 to 0,0,4800,1600)"}));
}

QImage PlanScan(QColor paper, QColor ink)
{
    QImage scan(400, 400, QImage::Format_RGB888);
    scan.fill(paper);
    QPainter painter(&scan);
    painter.setPen(QPen(ink, 1));
    for (int x = 10; x < 400; x += 40)
        painter.drawLine(x, 0, x, 399);
    return scan;
}

TEST(PrintFilters, DominantColourDecidesTheFilter)
{
    const QImage plan = PlanScan(Qt::white, Qt::black);
    const DominantColour dominant = FindDominantColour(plan);
    EXPECT_EQ(dominant.colour, (Rgb{255, 255, 255}));
    EXPECT_NEAR(dominant.percent, 97.5, 0.01);
    EXPECT_EQ(ChoosePrintFilter(plan, FastPrint::Off), PrintFilter::ProjectBlackOnWhite);
    EXPECT_EQ(ChoosePrintFilter(plan, FastPrint::On), PrintFilter::None);
    EXPECT_EQ(ChoosePrintFilter(PlanScan(Qt::black, Qt::white), FastPrint::Off), PrintFilter::ProjectWhiteOnBlack);
    // A photograph, or a page of another colour, is smoothed.
    QImage photo(100, 100, QImage::Format_RGB888);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            photo.setPixel(x, y, qRgb(x * 2, y * 2, 100));
    EXPECT_EQ(ChoosePrintFilter(photo, FastPrint::Off), PrintFilter::Smooth);
    EXPECT_EQ(ChoosePrintFilter(PlanScan(QColor(250, 250, 250), Qt::black), FastPrint::Off), PrintFilter::Smooth);
    // Exactly 80 % is not more than 80 %.
    QImage fifths(5, 1, QImage::Format_RGB888);
    fifths.fill(Qt::white);
    fifths.setPixel(0, 0, qRgb(0, 0, 0));
    EXPECT_EQ(ChoosePrintFilter(fifths, FastPrint::Off), PrintFilter::Smooth);
}

TEST(PrintFilters, ProjectionKeepsThinLines)
{
    // One-pixel lines 40 pixels apart, shrunk four times: the projection keeps them black,
    // averaging leaves them a light grey.
    const QImage plan = PlanScan(Qt::white, Qt::black);
    auto darkestColumn = [](const QImage &image) {
        int darkest = 255;
        for (int x = 0; x < image.width(); ++x)
            darkest = std::min(darkest, qGray(image.pixel(x, 50)));
        return darkest;
    };
    const QImage projected = ResampleForPrint(plan, QSize(100, 100), PrintFilter::ProjectBlackOnWhite);
    ASSERT_EQ(projected.size(), QSize(100, 100));
    EXPECT_EQ(darkestColumn(projected), 0);
    int lines = 0;
    for (int x = 0; x < 100; ++x)
        lines += qGray(projected.pixel(x, 50)) == 0;
    EXPECT_EQ(lines, 10);
    EXPECT_GT(darkestColumn(ResampleForPrint(plan, QSize(100, 100), PrintFilter::Smooth)), 128);
    // White on black keeps the light lines.
    const QImage negative = ResampleForPrint(PlanScan(Qt::black, Qt::white), QSize(100, 100),
                                             PrintFilter::ProjectWhiteOnBlack);
    int light = 0;
    for (int x = 0; x < 100; ++x)
        light += qGray(negative.pixel(x, 50)) == 255;
    EXPECT_EQ(light, 10);
}

TEST(PrintFilters, Gamma)
{
    QImage grey(2, 1, QImage::Format_Grayscale8);
    grey.setPixel(0, 0, qRgb(64, 64, 64));
    grey.setPixel(1, 0, qRgb(255, 255, 255));
    const QImage brighter = ApplyGamma(grey, 2.0);
    EXPECT_EQ(brighter.format(), QImage::Format_RGB888);
    EXPECT_EQ(qRed(brighter.pixel(0, 0)), 128); // 255 * sqrt(64 / 255), rounded
    EXPECT_EQ(qRed(brighter.pixel(1, 0)), 255);
    EXPECT_EQ(qRed(ApplyGamma(grey, 0.5).pixel(0, 0)), 16);
    EXPECT_EQ(qRed(ApplyGamma(grey, 1.0).pixel(0, 0)), 64);
    EXPECT_EQ(qRed(ApplyGamma(grey, 0).pixel(0, 0)), 64) << "a gamma of 0 leaves the picture alone";
}

} // namespace
} // namespace corvane
