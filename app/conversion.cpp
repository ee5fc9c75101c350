#include "app/conversion.h"

#include "app/render_settings.h"
#include "dxf/drawing_database.h"
#include "dxf/load_dxf.h"
#include "output/save_image.h"
#include "render/qt/font_text_metrics.h"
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
    if (LowerExtension(input) != ".dxf") {
        err << input.string() << ": only DXF drawings can be converted in this version." << std::endl;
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

    auto db = std::make_unique<DrawingDatabase>();
    FontTextMetrics metrics(settings.options.fontName);
    LoadOptions loadOptions;
    loadOptions.textMetrics = &metrics;
    const LoadReport report = LoadDxfFile(input.string(), *db, loadOptions);
    if (report.error && report.error->kind == DxfErrorKind::Io) {
        err << report.error->Message() << std::endl;
        return ConversionInputError;
    }

    for (const std::string &warning : report.warnings)
        err << input.string() << ": warning: " << warning << std::endl;

    const RenderOptions renderOptions = RenderOptionsFromSettings(settings);
    const RenderedImage rendered = RenderDrawing(*db, renderOptions, {});
    if (rendered.error) {
        err << input.string() << ": " << *rendered.error << std::endl;
        return ConversionOutputError;
    }
    QImage picture = rendered.image;

    double rotation = commandLine.rotation;
    if (rotation < 0)
        rotation += 360;
    if (rotation > 0.0001)
        picture = Rotated(picture, rotation, renderOptions.background);

    // A drawing has no resolution of its own: it is saved with the one the settings give.
    const ImageResolution resolution{static_cast<double>(settings.options.dpix), static_cast<double>(settings.options.dpiy)};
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
