#include "app/conversion.h"

#include "dxf/drawing_database.h"
#include "dxf/load_dxf.h"
#include "output/open_picture.h"
#include "output/save_image.h"
#include "render/qt/render_image.h"

#include <QColor>
#include <QTransform>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <ostream>
#include <vector>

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

    // A raster input becomes the picture as it is; a drawing is rendered with the settings and
    // saved with the resolution they give, as it has none of its own.
    const bool drawing = LowerExtension(input) == ".dxf";
    QImage picture;
    ImageResolution resolution{static_cast<double>(settings.options.dpix), static_cast<double>(settings.options.dpiy)};
    LoadReport report;
    RasterPicture raster;
    const DpiAdjustment adjustment = commandLine.adjustDpi ? DpiAdjustment::EqualiseAxes : DpiAdjustment::Keep;
    if (drawing) {
        auto db = std::make_unique<DrawingDatabase>();
        report = LoadDxfFile(input.string(), *db);
        if (report.error && report.error->kind == DxfErrorKind::Io) {
            err << report.error->Message() << std::endl;
            return ConversionInputError;
        }
        for (const std::string &warning : report.warnings)
            err << input.string() << ": warning: " << warning << std::endl;
        ImageRenderOptions options;
        const RenderedImage rendered = RenderDrawing(*db, settings, options);
        if (rendered.error) {
            err << input.string() << ": " << *rendered.error << std::endl;
            return ConversionOutputError;
        }
        picture = rendered.image;
    } else {
        // A page beyond the last one converts the last one.
        const int page =
            commandLine.pageToConvert > 0 ? std::min(commandLine.pageToConvert, CountRasterPages(input)) - 1 : 0;
        if (const CodecResult opened = OpenRasterPicture(input, page, raster, adjustment); !opened.ok()) {
            err << opened.message() << std::endl;
            return ConversionLoadError;
        }
        picture = raster.image;
        resolution = raster.resolution;
    }
    const Rgb background = ResolveWindowsColour(settings.main.bgColor, ImageRenderOptions{}.systemColours);

    double rotation = commandLine.rotation;
    if (rotation < 0)
        rotation += 360;
    if (rotation > 0.0001)
        picture = Rotated(picture, rotation, background);

    WriteParameters parameters = commandLine.writeParameters;
    if (settings.options.changeRes)
        parameters.resolution = ImageResolution{double(settings.options.dpix), double(settings.options.dpiy)};
    settings.main.saveExt = LowerExtension(output);

    // Every page of a multi-page input goes into one TIFF output when no page was chosen. The
    // pages are read before anything is written, as the output may replace the input.
    std::vector<QImage> pages{picture};
    std::vector<ImageResolution> resolutions{resolution};
    const bool tiffOutput = settings.main.saveExt == ".tif" || settings.main.saveExt == ".tiff";
    for (int page = 1; !drawing && tiffOutput && commandLine.pageToConvert < 1 && page < raster.pageCount; ++page) {
        RasterPicture next;
        if (const CodecResult opened = OpenRasterPicture(input, page, next, adjustment); !opened.ok()) {
            err << opened.message() << std::endl;
            return ConversionLoadError;
        }
        pages.push_back(rotation > 0.0001 ? Rotated(next.image, rotation, background) : next.image);
        resolutions.push_back(next.resolution);
    }
    for (size_t page = 0; page < pages.size(); ++page) {
        const SaveMode mode = page == 0 ? SaveMode::NewFile : SaveMode::AppendPage;
        if (const CodecResult saved = SaveImageFile(pages[page], resolutions[page], output, parameters, mode); !saved.ok()) {
            err << saved.message() << std::endl;
            return ConversionOutputError;
        }
    }
    if (report.error) {
        err << report.error->Message() << std::endl;
        return ConversionLoadError;
    }
    return ConversionOk;
}

} // namespace corvane
