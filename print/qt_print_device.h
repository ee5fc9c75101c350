#pragma once

#include "print/print_device.h"
#include "render/qt/qpainter_canvas.h"

#include <QPageSize>
#include <QPrinter>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// Where a print goes: a queue of the print system, or a PDF file for scripts.
struct PrintDestination {
    std::string queue;          // the queue's name as the print system spells it
    std::filesystem::path file; // when set, the PDF file, and the queue is not used
};

// The destination a run prints on, chosen once for the run.
struct DestinationChoice {
    std::optional<PrintDestination> destination; // nothing when no printer is available
    std::vector<std::string> notes;              // for stderr, one line each
};

// A file when `file` is given. Otherwise the queue whose lower-cased name equals `printerName`;
// without one (with a note naming the queue used instead) or without a name, the default queue,
// and failing that the first queue by name. Nothing when the print system has no queue.
DestinationChoice ChoosePrintDestination(std::string_view printerName, const std::filesystem::path &file);

// The print device over Qt's printer: a job on a print-system queue at the printer's resolution,
// or a PDF file. Page positions count from the printable area of the paper (the whole sheet for a
// file). Every document printed on a file device goes into that one file, a later document
// starting a new page; on a queue every document is a job of its own, sent when it ends.
class QtPrintDevice final : public PrintDevice {
public:
    explicit QtPrintDevice(const PrintDestination &destination);
    ~QtPrintDevice() override;
    QtPrintDevice(const QtPrintDevice &) = delete;
    QtPrintDevice &operator=(const QtPrintDevice &) = delete;

    // Sets the paper for this device's jobs; false when the printer refuses it.
    bool SetPaper(const QPageSize &paper);
    // Ends the file's last document; a queue's jobs are sent as they end.
    bool Finish();

    void SetOrientation(PageOrientation orientation) override;
    PageOrientation Orientation() const override;
    PageGeometry Geometry() const override;
    bool MakesCopies() const override;
    bool BeginDocument(const DocumentSetup &setup) override;
    bool NewPage() override;
    bool EndDocument() override;
    void AbortDocument() override;
    bool InDocument() const override { return m_inDocument; }
    Canvas *PageCanvas() override;
    void SetPatternScale(double scale) override;
    std::string Error() const override { return m_error; }

    const QPrinter &Printer() const { return m_printer; }

private:
    bool ToFile() const { return !m_file.empty(); }

    std::filesystem::path m_file;
    QPrinter m_printer;
    std::optional<QPainterCanvas> m_canvas; // painting on the printer while a job is open
    bool m_inDocument = false;
    std::string m_error;
};

} // namespace corvane
