#include "app/conversion.h"

#include "dxf/drawing_database.h"
#include "dxf/load_dxf.h"
#include "output/open_picture.h"
#include "output/save_image.h"
#include "output/save_metafile.h"
#include "render/qt/render_image.h"

#include <QColor>
#include <QTransform>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <ostream>

namespace fs = std::filesystem;

namespace corvane {

namespace {

std::string LowerExtension(const fs::path &path)
{
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// Turns the picture by `degrees` counter-clockwise, smoothing, with the background colour in
// the corners the turn uncovers.
QImage Rotated(const QImage &image, double degrees, Rgb background)
{
    const QTransform turn = QTransform().rotate(-degrees);
    const QRect bounds = turn.mapRect(image.rect());
    QImage result(bounds.size(), QImage::Format_RGB888);
    result.fill(QColor(background.r, background.g, background.b));
    result.setDotsPerMeterX(image.dotsPerMeterX());
    result.setDotsPerMeterY(image.dotsPerMeterY());
    const QImage turned = image.transformed(turn, Qt::SmoothTransformation).convertToFormat(QImage::Format_ARGB32);
    QPainter painter(&result);
    painter.drawImage(0, 0, turned);
    return result;
}

// A raster picture or a metafile: opened at the size the settings ask, turned, and saved as a
// raster image or as a metafile embedding it.
int ConvertPicture(const fs::path &input, const fs::path &output, double rotation, Settings &settings,
                   std::ostream &err)
{
    OpenedPicture opened = OpenPicture(input, settings);
    if (opened.error) {
        err << *opened.error << std::endl;
        return ConversionInputError;
    }
    if (opened.metafile) {
        size_t unknown = 0;
        for (const auto &entry : opened.metafile->unknown)
            unknown += entry.second;
        if (unknown > 0)
            err << input.string() << ": warning: " << unknown
                << " records of kinds the program does not draw were skipped (corvane --info lists them)." << std::endl;
        // A metafile has no resolution of its own, like a drawing.
        opened.resolution = {static_cast<double>(settings.options.dpix), static_cast<double>(settings.options.dpiy)};
    }
    QImage picture = opened.image;
    if (rotation > 0.0001)
        picture = Rotated(picture, rotation, ResolveWindowsColour(settings.main.bgColor, ClassicSystemColours()));
    settings.main.saveExt = LowerExtension(output);
    if (const std::optional<MetafileKind> kind = MetafileKindOf(output)) {
        const MetafileSaveResult saved = SavePictureMetafile(picture, opened.resolution, output, *kind);
        if (!saved.ok()) {
            err << saved.message() << std::endl;
            return ConversionOutputError;
        }
    } else if (const CodecResult saved = SaveImageFile(picture, opened.resolution, output); !saved.ok()) {
        err << saved.message() << std::endl;
        return ConversionOutputError;
    }
    if (opened.metafile && opened.metafile->error) {
        err << input.string() << ": " << *opened.metafile->error << '.' << std::endl;
        return ConversionLoadError;
    }
    return ConversionOk;
}

} // namespace

int RunConversion(const CommandLine &commandLine, Settings &settings, std::ostream &err)
{
    const fs::path input = commandLine.inputFile;
    std::error_code ec;
    if (input.empty() || !fs::is_regular_file(input, ec)) {
        err << "The file doesn't exist." << std::endl;
        return ConversionInputError;
    }
    if (commandLine.printInsteadOfSave) {
        err << "Printing from the command line is not available in this version." << std::endl;
        return ConversionInputError;
    }
    fs::path output = commandLine.outputFile;
    if (!commandLine.targetFolder.empty()) {
        const fs::path folder = commandLine.targetFolder;
        fs::create_directories(folder, ec);
        if (ec) {
            err << "The target folder " << folder.string() << " cannot be created: " << ec.message() << '.'
                << std::endl;
            return ConversionOutputError;
        }
        output = folder / output.filename();
    }

    double rotation = commandLine.rotation;
    if (rotation < 0)
        rotation += 360;
    if (LowerExtension(input) != ".dxf")
        return ConvertPicture(input, output, rotation, settings, err);

    auto db = std::make_unique<DrawingDatabase>();
    const LoadReport report = LoadDxfFile(input.string(), *db);
    if (report.error && report.error->kind == DxfErrorKind::Io) {
        err << report.error->Message() << std::endl;
        return ConversionInputError;
    }

    for (const std::string &warning : report.warnings)
        err << input.string() << ": warning: " << warning << std::endl;

    ImageRenderOptions options;
    // A drawing has no resolution of its own: it is saved with the one the settings give.
    const ImageResolution resolution{static_cast<double>(settings.options.dpix), static_cast<double>(settings.options.dpiy)};
    if (const std::optional<MetafileKind> kind = MetafileKindOf(output)) {
        // Metafiles keep the vectors: the drawing is drawn into the metafile itself.
        const RenderPlan plan = PlanRender(*db, settings, options.request);
        if (plan.error) {
            err << input.string() << ": " << *plan.error << std::endl;
            return ConversionOutputError;
        }
        settings.main.saveExt = LowerExtension(output);
        const MetafileSaveResult saved = SaveDrawingMetafile(
            *db, settings, {plan, rotation, resolution, options.screenDpi, &options.systemColours}, output, *kind);
        for (const std::string &warning : saved.warnings)
            err << output.string() << ": warning: " << warning << std::endl;
        if (!saved.ok()) {
            err << saved.message() << std::endl;
            return ConversionOutputError;
        }
        if (report.error) {
            err << report.error->Message() << std::endl;
            return ConversionLoadError;
        }
        return ConversionOk;
    }
    const RenderedImage rendered = RenderDrawing(*db, settings, options);
    if (rendered.error) {
        err << input.string() << ": " << *rendered.error << std::endl;
        return ConversionOutputError;
    }
    QImage picture = rendered.image;

    if (rotation > 0.0001)
        picture = Rotated(picture, rotation, ResolveWindowsColour(settings.main.bgColor, options.systemColours));

    settings.main.saveExt = LowerExtension(output);
    const CodecResult saved = SaveImageFile(picture, resolution, output);
    if (!saved.ok()) {
        err << saved.message() << std::endl;
        return ConversionOutputError;
    }
    if (report.error) {
        err << report.error->Message() << std::endl;
        return ConversionLoadError;
    }
    return ConversionOk;
}

} // namespace corvane
