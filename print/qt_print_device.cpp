/*
 * Chooses a print destination and drives a QPrinter as the print device. ChoosePrintDestination
 * resolves a file, a named queue or the default queue once per run. BeginDocument opens a
 * QPainterCanvas on the printer, and Finish or AbortDocument releases it. m_canvas marks an open
 * job and m_inDocument an open document: on a file the canvas outlives EndDocument, so later
 * documents add pages to the same PDF, while on a queue EndDocument calls Finish and the job is
 * sent. Finish reads the printer's state once the canvas is gone to report a failed job.
 */
#include "print/qt_print_device.h"

#include "common/text.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QPrinterInfo>

#include <algorithm>

namespace corvane {

namespace {

QPrinterInfo QueueInfo(const PrintDestination &destination)
{
    // A file destination gets an empty QPrinterInfo, so the printer is tied to no queue.
    return destination.file.empty() ? QPrinterInfo::printerInfo(QString::fromStdString(destination.queue))
                                     : QPrinterInfo();
}

} // namespace

DestinationChoice ChoosePrintDestination(std::string_view printerName, const std::filesystem::path &file)
{
    DestinationChoice choice;
    if (!file.empty()) {
        choice.destination = PrintDestination{std::string(), file};
        return choice;
    }
    QStringList queues = QPrinterInfo::availablePrinterNames();
    if (queues.isEmpty())
        return choice;
    // With the names sorted, the fallback is the first queue by name, and of names differing only
    // in case the first in that order wins the match.
    queues.sort();
    QString chosen = QPrinterInfo::defaultPrinterName();
    if (chosen.isEmpty() || !queues.contains(chosen))
        chosen = queues.front();
    if (!printerName.empty()) {
        const std::string wanted = AsciiLower(printerName);
        const auto named = std::find_if(queues.cbegin(), queues.cend(), [&](const QString &queue) {
            return queue.toLower().toStdString() == wanted;
        });
        if (named != queues.cend())
            chosen = *named;
        else
            choice.notes.push_back("corvane: there is no printer \"" + std::string(printerName) + "\"; printing on \"" +
                                   chosen.toStdString() + "\"");
    }
    choice.destination = PrintDestination{chosen.toStdString(), {}};
    return choice;
}

QtPrintDevice::QtPrintDevice(const PrintDestination &destination)
    : m_file(destination.file), m_printer(QueueInfo(destination), QPrinter::HighResolution)
{
    if (ToFile()) {
        m_printer.setOutputFormat(QPrinter::PdfFormat);
        m_printer.setOutputFileName(QString::fromStdString(m_file.string()));
    }
    // Positions count from the printable area, as on a printer's own canvas: margins of zero
    // become the printer's unprintable edges, and nothing on a file.
    m_printer.setFullPage(false);
    m_printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

QtPrintDevice::~QtPrintDevice()
{
    // Destruction ends any open job as Finish does, so a PDF file is completed without an explicit
    // call.
    Finish();
}

bool QtPrintDevice::SetPaper(const QPageSize &paper)
{
    const bool set = m_printer.setPageSize(paper);
    // A new sheet has its own unprintable edges.
    m_printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    return set;
}

bool QtPrintDevice::Finish()
{
    // Without a canvas no job is open, so a second call returns true without touching the printer.
    if (!m_canvas)
        return true;
    m_canvas.reset();
    m_inDocument = false;
    if (m_printer.printerState() == QPrinter::Error) {
        m_error = ToFile() ? m_file.string() + ": the PDF file could not be written" : "the print job was refused";
        return false;
    }
    return true;
}

void QtPrintDevice::SetOrientation(PageOrientation orientation)
{
    const QPageLayout::Orientation wanted =
        orientation == PageOrientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
    // The layout is changed only when the orientation differs.
    if (m_printer.pageLayout().orientation() != wanted)
        m_printer.setPageOrientation(wanted);
}

PageOrientation QtPrintDevice::Orientation() const
{
    return m_printer.pageLayout().orientation() == QPageLayout::Landscape ? PageOrientation::Landscape
                                                                          : PageOrientation::Portrait;
}

PageGeometry QtPrintDevice::Geometry() const
{
    // With full-page mode off this is the printable area; its size is truncated to whole pixels.
    const QRectF printable = m_printer.pageRect(QPrinter::DevicePixel);
    PageGeometry page;
    page.width = static_cast<int>(printable.width());
    page.height = static_cast<int>(printable.height());
    page.dpiX = m_printer.logicalDpiX();
    page.dpiY = m_printer.logicalDpiY();
    return page;
}

bool QtPrintDevice::MakesCopies() const
{
    // A PDF file holds one set of pages; the page loop prints every copy into it.
    return !ToFile() && m_printer.supportsMultipleCopies();
}

bool QtPrintDevice::BeginDocument(const DocumentSetup &setup)
{
    // Documents do not nest: EndDocument must come between two BeginDocument calls.
    if (m_inDocument) {
        m_error = "a document was begun before the last one ended";
        return false;
    }
    // A file whose canvas is still open continues on a fresh page, keeping the first document's
    // title and copy count.
    if (ToFile() && m_canvas) {
        // A further document of the file continues it on a new page.
        if (!m_printer.newPage()) {
            m_error = m_file.string() + ": the PDF file could not be written";
            return false;
        }
        m_inDocument = true;
        return true;
    }
    m_printer.setDocName(QString::fromStdString(setup.title));
    // A device that makes no copies keeps a count of 1, and the page loop repeats the pages; a
    // count below 1 becomes 1.
    m_printer.setCopyCount(MakesCopies() ? std::max(1, setup.copies) : 1);
    m_canvas.emplace(&m_printer,
                     setup.smoothing == Smoothing::On ? QPainterCanvas::Antialiasing::On : QPainterCanvas::Antialiasing::Off);
    // Whether the printer started painting tells whether the job opened; on failure the canvas is
    // dropped so no job counts as open.
    if (!m_printer.paintingActive()) {
        m_canvas.reset();
        m_error = ToFile() ? m_file.string() + ": the PDF file cannot be written"
                           : "the printer \"" + m_printer.printerName().toStdString() + "\" did not start the job";
        return false;
    }
    m_inDocument = true;
    return true;
}

bool QtPrintDevice::NewPage()
{
    if (!m_inDocument || !m_printer.newPage()) {
        m_error = "the printer did not start a new page";
        return false;
    }
    return true;
}

bool QtPrintDevice::EndDocument()
{
    if (!m_inDocument) {
        m_error = "no document was begun";
        return false;
    }
    // The flag is cleared before Finish, so the device is out of the document even when sending
    // the job fails.
    m_inDocument = false;
    // A file stays open for the next document; a job is sent now.
    return ToFile() ? true : Finish();
}

void QtPrintDevice::AbortDocument()
{
    // Without a canvas nothing was started, so there is nothing to abort.
    if (!m_canvas)
        return;
    m_printer.abort();
    m_canvas.reset();
    m_inDocument = false;
}

Canvas *QtPrintDevice::PageCanvas()
{
    // Between documents of a file the canvas still exists but is not handed out.
    return m_inDocument && m_canvas ? &*m_canvas : nullptr;
}

void QtPrintDevice::SetPatternScale(double scale)
{
    // Without an open job the scale is dropped, not kept for the next canvas.
    if (m_canvas)
        m_canvas->SetPatternScale(scale);
}

} // namespace corvane
