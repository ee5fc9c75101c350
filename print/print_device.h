#pragma once

#include "print/print_layout.h"

#include <string>

namespace corvane {

class Canvas;

enum class PageOrientation { Portrait, Landscape };

// Whether scaled pictures and lines are smoothed on the device.
enum class Smoothing { Off, On };

// What a document starts with.
struct DocumentSetup {
    std::string title; // the job's name in the print queue
    int copies = 1;    // used only by devices that make copies themselves
    Smoothing smoothing = Smoothing::Off;
};

// A paged output: a print queue's job, a PDF file, or a test's recording. A document is begun,
// given further pages and ended; the page loop drives it through the page roles.
class PrintDevice {
public:
    virtual ~PrintDevice() = default;

    // The orientation of the next page, set before BeginDocument or NewPage; the geometry follows.
    virtual void SetOrientation(PageOrientation orientation) = 0;
    virtual PageOrientation Orientation() const = 0;
    // The printable area of the current (or next) page and the resolution.
    virtual PageGeometry Geometry() const = 0;
    // Whether the device makes the copies of DocumentSetup itself; otherwise the page loop prints
    // the pages that many times.
    virtual bool MakesCopies() const = 0;

    // Each returns false, with Error() saying why, when the device refuses.
    virtual bool BeginDocument(const DocumentSetup &setup) = 0;
    virtual bool NewPage() = 0;
    virtual bool EndDocument() = 0;
    // Drops the document begun, as far as the device allows.
    virtual void AbortDocument() = 0;
    virtual bool InDocument() const = 0;

    // The canvas of the current page, between BeginDocument and EndDocument.
    virtual Canvas *PageCanvas() = 0;
    // Dash and hatch patterns drawn `scale` times the size they have in the rendered picture, so
    // that a print keeps the look of the picture at any resolution; 0 returns to the device's own
    // pattern sizes.
    virtual void SetPatternScale(double scale) = 0;

    virtual std::string Error() const = 0;
};

} // namespace corvane
