/*
 * Writes WMF and EMF files. Either the drawing is rendered as vectors, optionally turned inside a
 * rotated frame, or a raster picture is embedded as one stretched bitmap. Both paths record
 * through a metafile canvas, collect the finished bytes and write them in one go through a
 * temporary file that is then committed. For drawings, text is measured on a hidden 1 x 1 raster
 * canvas at the screen dpi, so it matches the raster picture.
 */
#include "output/save_metafile.h"

#include "common/safe_file.h"
#include "common/text.h"
#include "render/emf_canvas.h"
#include "render/qt/qpainter_canvas.h"
#include "render/rotated_canvas.h"
#include "render/wmf_canvas.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace corvane {

namespace {

// A canvas that only measures text, with the fonts and resolution of the raster picture.
class TextMeasure {
public:
    explicit TextMeasure(double dpi) : m_image(1, 1, QImage::Format_RGB888)
    {
        // The dpi is converted to dots per metre. For example, 96 dpi gives lround(96 / 0.0254) =
        // lround(3779.5) = 3780.
        const int dotsPerMetre = static_cast<int>(std::lround(dpi / 0.0254));
        m_image.setDotsPerMeterX(dotsPerMetre);
        m_image.setDotsPerMeterY(dotsPerMetre);
        m_canvas = std::make_unique<QPainterCanvas>(&m_image);
    }
    Canvas *TextCanvas() { return m_canvas.get(); }

private:
    QImage m_image;
    // This member is declared after m_image, so it is destroyed first and the painter canvas never
    // outlives the image it paints on.
    std::unique_ptr<QPainterCanvas> m_canvas;
};

// Records through the canvas of the kind asked for and returns the file's bytes.
template <typename Draw>
std::vector<uint8_t> Record(MetafileKind kind, const MetafileOptions &options, Draw &&draw,
                            std::vector<std::string> &warnings)
{
    if (kind == MetafileKind::Emf) {
        EmfCanvas canvas(options);
        draw(static_cast<Canvas &>(canvas));
        return canvas.Finish();
    }
    WmfCanvas canvas(options);
    draw(static_cast<Canvas &>(canvas));
    // Only the WMF canvas reports characters it could not encode. The count becomes a single
    // warning, and the file is still written.
    if (const size_t lost = canvas.UnwritableCharacters(); lost > 0)
        warnings.push_back(std::to_string(lost) +
                           " text characters that no Windows code page holds were written as '?'; save as EMF to keep them.");
    return canvas.Finish();
}

} // namespace

MetafileSaveResult SaveFailure(const std::filesystem::path &path, std::string cause)
{
    MetafileSaveResult result;
    result.error = CodecError{path.string(), std::nullopt, std::move(cause)};
    return result;
}

MetafileSaveResult WriteWholeFile(std::string_view bytes, const std::filesystem::path &path)
{
    SafeFileWriter writer;
    // Each step runs only if the previous one succeeded, and the first failure decides the error.
    // The errno value in the failure is turned into text with strerror.
    std::optional<SafeFileError> failed = writer.Open(path);
    if (!failed)
        failed = writer.Write(bytes);
    if (!failed)
        failed = writer.Commit();
    if (failed)
        return SaveFailure(path, "cannot write the file (" + std::string(std::strerror(failed->error)) + ")");
    return {};
}

std::optional<MetafileKind> MetafileKindOf(const std::filesystem::path &path)
{
    const std::string extension = AsciiLower(path.extension().string());
    if (extension == ".wmf")
        return MetafileKind::Wmf;
    if (extension == ".emf")
        return MetafileKind::Emf;
    return std::nullopt;
}

MetafileSaveResult SaveDrawingMetafile(const DrawingDatabase &db, const RenderOptions &renderOptions,
                                       const DrawingMetafileRequest &request, const std::filesystem::path &path,
                                       MetafileKind kind)
{
    const DeviceSize size{request.plan.width, request.plan.height};
    // std::remainder maps the angle into [-180, 180], so 360 or -720 count as unturned. The
    // tolerance absorbs floating-point noise.
    const bool turned = std::abs(std::remainder(request.rotationDegrees, 360.0)) > 0.0001;
    // A turned picture is framed by the box around the rotated size, so the metafile is large
    // enough to hold it.
    const DeviceSize frame = turned ? RotatedCanvas::TurnedSize(size, request.rotationDegrees) : size;
    if (kind == MetafileKind::Wmf) {
        // The WMF size limit is checked against the frame before any recording is done.
        if (const std::optional<std::string> refused = WmfCanvas::CheckSize(frame.width, frame.height))
            return SaveFailure(path, *refused);
    }

    TextMeasure measure(request.screenDpi);
    MetafileOptions options;
    options.width = frame.width;
    options.height = frame.height;
    options.dpiX = request.resolution.dpiX;
    options.dpiY = request.resolution.dpiY;
    options.description = path.filename().string();
    options.measure = measure.TextCanvas();

    MetafileSaveResult result;
    InstanceBudget budget;
    const std::vector<uint8_t> bytes = Record(
        kind, options,
        [&](Canvas &metafile) {
            std::optional<RotatedCanvas> rotated;
            // The rotated canvas wraps the metafile canvas and turns everything drawn through it.
            // Unturned drawings draw on the metafile canvas directly.
            if (turned)
                rotated.emplace(metafile, size, request.rotationDegrees);
            Canvas &canvas = rotated ? static_cast<Canvas &>(*rotated) : metafile;
            DrawContext ctx{db, renderOptions, request.plan.view, canvas};
            ctx.screenDpi = request.screenDpi;
            // All entities drawn into this file share one instance budget. If it runs out, that is
            // reported as a warning after the write.
            ctx.instanceBudget = &budget;
            DrawVectorPicture(ctx);
        },
        result.warnings);
    MetafileSaveResult written =
        WriteWholeFile(std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()), path);
    // Recording warnings are attached to the write result even when the write failed.
    written.warnings = std::move(result.warnings);
    if (budget.exhausted)
        written.warnings.push_back(*budget.exhausted);
    return written;
}

MetafileSaveResult SavePictureMetafile(const QImage &picture, const ImageResolution &resolution,
                                       const std::filesystem::path &path, MetafileKind kind)
{
    // The picture is converted to RGB888 so the bitmap view below can read three bytes per pixel.
    // A null picture converts to a null image and is refused.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    if (rgb.isNull())
        return SaveFailure(path, "there is no picture to save");
    if (kind == MetafileKind::Wmf) {
        if (const std::optional<std::string> refused = WmfCanvas::CheckSize(rgb.width(), rgb.height()))
            return SaveFailure(path, *refused);
    }
    MetafileOptions options;
    options.width = rgb.width();
    options.height = rgb.height();
    // A missing or non-positive resolution is treated as 96 dpi.
    options.dpiX = resolution.dpiX > 0 ? resolution.dpiX : 96;
    options.dpiY = resolution.dpiY > 0 ? resolution.dpiY : 96;
    options.description = path.filename().string();
    MetafileSaveResult result;
    InstanceBudget budget;
    const std::vector<uint8_t> bytes = Record(
        kind, options,
        [&](Canvas &canvas) {
            // The stride comes from bytesPerLine, because QImage pads each row and rows are not
            // exactly width * 3 bytes apart.
            const RgbImageView view{rgb.width(), rgb.height(), static_cast<int>(rgb.bytesPerLine()), rgb.constBits()};
            canvas.StretchBitmap(view, {0, 0, rgb.width(), rgb.height()});
        },
        result.warnings);
    return WriteWholeFile(std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()), path);
}

} // namespace corvane
