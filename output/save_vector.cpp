/*
 * Renders a drawing, or wraps a raster picture, as a PDF or SVG held in memory, then writes the
 * bytes to the file in one call. VectorDevice builds the Qt paint device for either format over a
 * QBuffer. SaveDrawingVector wraps that device in a QPainterCanvas, adds a RotatedCanvas when the
 * request is turned, and runs the vector renderer through it; SavePictureSvg paints one image with
 * a plain QPainter. In both, the painter and device live in an inner scope so they are destroyed
 * before the buffer is closed and read. An empty buffer counts as failure, and the file is written
 * only once all bytes exist.
 */
#include "output/save_vector.h"

#include "common/text.h"
#include "render/qt/qpainter_canvas.h"
#include "render/rotated_canvas.h"

#include <QBuffer>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>

#include <cmath>
#include <cstring>
#include <memory>

namespace corvane {

namespace {

// A paint device of `size` pixels at `dpi` writing PDF or SVG into `buffer`.
std::unique_ptr<QPaintDevice> VectorDevice(VectorKind kind, QBuffer &buffer, DeviceSize size, double dpi,
                                           const std::string &title)
{
    // The dpi is rounded and kept at 1 or more, because it divides the page size below: 95.6
    // becomes 96, and 0 or a negative dpi becomes 1.
    const int resolution = std::max(1, static_cast<int>(std::lround(dpi)));
    if (kind == VectorKind::Pdf) {
        auto pdf = std::make_unique<QPdfWriter>(&buffer);
        pdf->setResolution(resolution);
        // The page is the frame's pixels divided by the resolution, with zero margins and
        // ExactMatch so Qt keeps the exact size rather than a standard one. For example, 2000 x
        // 1333 pixels at 96 dpi give 20.83 x 13.89 inches, and painter coordinates are pixels at
        // that resolution.
        pdf->setPageLayout(QPageLayout(
            QPageSize(QSizeF(size.width / static_cast<double>(resolution), size.height / static_cast<double>(resolution)),
                      QPageSize::Inch, QString(), QPageSize::ExactMatch),
            QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        pdf->setTitle(QString::fromStdString(title));
        pdf->setCreator(QStringLiteral("Corvane"));
        return pdf;
    }
    // The SVG's size and view box are both the frame in pixels, so drawing coordinates map one to
    // one onto the picture.
    auto svg = std::make_unique<QSvgGenerator>();
    svg->setOutputDevice(&buffer);
    svg->setSize(QSize(size.width, size.height));
    svg->setViewBox(QRect(0, 0, size.width, size.height));
    svg->setResolution(resolution);
    svg->setTitle(QString::fromStdString(title));
    svg->setDescription(QStringLiteral("Corvane"));
    return svg;
}

} // namespace

std::optional<VectorKind> VectorKindOf(const std::filesystem::path &path)
{
    const std::string extension = AsciiLower(path.extension().string());
    if (extension == ".pdf")
        return VectorKind::Pdf;
    if (extension == ".svg")
        return VectorKind::Svg;
    return std::nullopt;
}

MetafileSaveResult SaveDrawingVector(const DrawingDatabase &db, const RenderOptions &renderOptions,
                                     const DrawingMetafileRequest &request, const std::filesystem::path &path,
                                     VectorKind kind)
{
    const DeviceSize size{request.plan.width, request.plan.height};
    // std::remainder brings the angle into -180..180, so any multiple of 360 (such as -360 or 720)
    // counts as unturned, while 90 stays 90 and turns the frame.
    const bool turned = std::abs(std::remainder(request.rotationDegrees, 360.0)) > 0.0001;
    // The page is sized from the turned frame, while size stays the plan's own for the
    // RotatedCanvas, which draws the unturned plan into it.
    const DeviceSize frame = turned ? RotatedCanvas::TurnedSize(size, request.rotationDegrees) : size;

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    MetafileSaveResult result;
    InstanceBudget budget;
    {
        // The device, canvas and rotated wrapper live only in this scope, so they are destroyed,
        // ending the painting, before the buffer is closed.
        const std::unique_ptr<QPaintDevice> device =
            VectorDevice(kind, buffer, frame, request.resolution.dpiX, path.filename().string());
        QPainterCanvas painted(device.get(), renderOptions.antialias ? QPainterCanvas::Antialiasing::On
                                                                     : QPainterCanvas::Antialiasing::Off);
        // A white background is not painted, so the default leaves the page without a filled
        // rectangle.
        if (!(renderOptions.background == Rgb{255, 255, 255}))
            painted.FillBackground(renderOptions.background);
        std::optional<RotatedCanvas> rotated;
        if (turned)
            rotated.emplace(painted, size, request.rotationDegrees);
        // All drawing goes through the rotated wrapper when there is one, and otherwise straight
        // onto the painter canvas.
        Canvas &canvas = rotated ? static_cast<Canvas &>(*rotated) : painted;
        DrawContext ctx{db, renderOptions, request.plan.view, canvas};
        ctx.screenDpi = request.screenDpi;
        // The renderer shares this budget; when it sets exhausted, that message becomes a warning
        // on the result, not a failure.
        ctx.instanceBudget = &budget;
        DrawVectorPicture(ctx);
    }
    buffer.close();
    // An empty buffer means the device produced nothing; this is reported as a failure without
    // touching the file.
    if (bytes.isEmpty())
        return SaveFailure(path, "the page could not be made");
    MetafileSaveResult written = WriteWholeFile(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), path);
    if (budget.exhausted)
        written.warnings.push_back(*budget.exhausted);
    return written;
}

MetafileSaveResult SavePictureSvg(const QImage &picture, const ImageResolution &resolution,
                                  const std::filesystem::path &path)
{
    // A null image fails before any device is made.
    if (picture.isNull())
        return SaveFailure(path, "there is no picture to save");
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        const std::unique_ptr<QPaintDevice> device = VectorDevice(
            VectorKind::Svg, buffer, {picture.width(), picture.height()}, resolution.dpiX, path.filename().string());
        // The generator embeds a drawn image as a PNG.
        QPainter painter(device.get());
        painter.drawImage(QPoint(0, 0), picture);
    }
    buffer.close();
    return WriteWholeFile(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), path);
}

} // namespace corvane
