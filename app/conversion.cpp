#include "app/conversion.h"

#include "app/input_scan.h"
#include "app/render_settings.h"
#include "common/text.h"
#include "dxf/drawing_database.h"
#include "dxf/load_dxf.h"
#include "output/open_picture.h"
#include "output/save_image.h"
#include "output/save_metafile.h"
#include "output/save_vector.h"
#include "codecs/codec_support.h"
#include "print/paper_size.h"
#include "print/print_job.h"
#include "print/qt_print_device.h"
#include "render/qt/font_text_metrics.h"
#include "render/qt/render_image.h"

#include <QColor>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

namespace corvane {

namespace {

std::string LowerExtension(const fs::path &path) { return AsciiLower(path.extension().string()); }

// "name_1.ext", "name_2.ext" ... beside `path`.
fs::path NumberedName(const fs::path &path, int number)
{
    fs::path numbered = path;
    numbered.replace_filename(path.stem().string() + "_" + std::to_string(number) + path.extension().string());
    return numbered;
}

// Turns the picture by `degrees` counter-clockwise, bilinear, with the background colour in the
// corners the turn uncovers.
QImage Rotated(const QImage &image, double degrees, Rgb background)
{
    const QTransform turn = QTransform().rotate(-degrees);
    const QRect bounds = turn.mapRect(image.rect());
    QImage result(bounds.size(), QImage::Format_RGB888);
    if (result.isNull())
        return result;
    result.fill(QColor(background.r, background.g, background.b));
    result.setDotsPerMeterX(image.dotsPerMeterX());
    result.setDotsPerMeterY(image.dotsPerMeterY());
    const QImage turned = image.transformed(turn, Qt::SmoothTransformation).convertToFormat(QImage::Format_ARGB32);
    QPainter painter(&result);
    painter.drawImage(0, 0, turned);
    return result;
}

// What became of one input.
struct InputResult {
    int status = ConversionOk;
    std::vector<std::string> messages; // one line each, for stderr
};

// One page of an input as a picture to save.
struct PagePicture {
    std::unique_ptr<DrawingDatabase> db; // for a drawing
    // Frees a drawing rendered already while its picture is saved; joined when the page goes.
    std::jthread release;
    QImage picture;
    ImageResolution resolution;
    int status = ConversionOk;
    std::vector<std::string> messages;
};

// A drawing has no resolution of its own: it is saved with the one the settings give.
ImageResolution DrawingResolution(const Settings &settings)
{
    return {static_cast<double>(settings.options.dpix), static_cast<double>(settings.options.dpiy)};
}

// Loads a drawing, its texts measured in the faces they are drawn with, on up to `threads`
// threads.
PagePicture LoadDrawingFile(const fs::path &input, const Settings &settings, int threads)
{
    PagePicture page;
    const std::string name = input.string();
    auto db = std::make_unique<DrawingDatabase>();
    FontTextMetrics metrics(settings.options.fontName);
    LoadOptions loadOptions;
    loadOptions.textMetrics = &metrics;
    loadOptions.threads = threads;
    const LoadReport report = LoadDxfFile(name, *db, loadOptions);
    if (report.error && report.error->kind == DxfErrorKind::Io) {
        page.status = ConversionInputError;
        page.messages.push_back("corvane: " + report.error->Message());
        return page;
    }
    for (const std::string &warning : report.warnings)
        page.messages.push_back("corvane: " + name + ": warning: " + warning);
    if (report.error) {
        // The picture shows what was read before the error.
        page.status = ConversionLoadError;
        page.messages.push_back("corvane: " + report.error->Message());
    }
    page.db = std::move(db);
    page.resolution = DrawingResolution(settings);
    return page;
}

// `bands`: the threads the render may draw with (0: one per core).
PagePicture RenderDrawingFile(const fs::path &input, const Settings &settings, const RenderOptions &renderOptions,
                              int bands)
{
    PagePicture page = LoadDrawingFile(input, settings, bands);
    if (!page.db)
        return page;
    ImageRenderOptions imageOptions;
    imageOptions.bands = bands;
    RenderedImage rendered = RenderDrawing(*page.db, renderOptions, imageOptions);
    if (rendered.error) {
        page.status = ConversionOutputError;
        page.messages.push_back("corvane: " + input.string() + ": " + *rendered.error);
        return page;
    }
    if (rendered.warning)
        page.messages.push_back("corvane: " + input.string() + ": warning: " + *rendered.warning);
    page.picture = std::move(rendered.image);
    // The picture is all that is saved: a large drawing gives its memory back on another core
    // meanwhile, or here when no thread is to be had.
    try {
        page.release = std::jthread([db = std::move(page.db)]() mutable { db.reset(); });
    } catch (const std::system_error &) {
    }
    return page;
}

// A raster picture or a metafile, opened at the size the options ask.
PagePicture OpenPictureFile(const fs::path &input, const Settings &settings, const RenderOptions &renderOptions,
                            int pageIndex, DpiAdjustment adjustment)
{
    PagePicture page;
    OpenedPicture opened = OpenPicture(input, renderOptions, pageIndex, adjustment);
    if (opened.error) {
        page.status = ConversionInputError;
        page.messages.push_back("corvane: " + *opened.error);
        return page;
    }
    page.resolution = opened.resolution;
    if (opened.metafile) {
        size_t unknown = 0;
        for (const auto &entry : opened.metafile->unknown)
            unknown += entry.second;
        if (unknown > 0)
            page.messages.push_back("corvane: " + input.string() + ": warning: " + std::to_string(unknown) +
                                    " records of kinds the program does not draw were skipped (corvane --info lists them)");
        if (opened.metafile->error) {
            page.status = ConversionLoadError;
            page.messages.push_back("corvane: " + input.string() + ": " + *opened.metafile->error);
        }
        // A metafile has no resolution of its own, like a drawing.
        page.resolution = DrawingResolution(settings);
    }
    page.picture = std::move(opened.image);
    return page;
}

// Where the pages of one input go: one file per page ("_n" when there are several), or one
// multi-page TIFF for a TIFF output outside a pattern run.
struct PageTarget {
    fs::path path;
    SaveMode mode = SaveMode::NewFile;
};

// What every input of a printing run shares: where it prints and on what paper.
struct PrintRun {
    PrintDestination destination;
    std::optional<QPageSize> paper;
    size_t inputCount = 1;
};

// Prints the pages of one input in one job: a drawing as vectors, a raster picture (turned by
// "/rot=") from its own pixels, a metafile as the picture it opens to. Several inputs printed into
// one PDF file name get numbered files, as several pages of a conversion do.
void PrintInput(const PlannedInput &planned, size_t position, const CommandLine &cl, const Settings &settings,
                const PrintRun &run, int threads, InputResult &result)
{
    auto fail = [&](int status, const std::string &message) {
        result.status = std::max(result.status, status);
        result.messages.push_back(message);
    };
    const std::string name = planned.input.string();
    const RenderOptions renderOptions = RenderOptionsFromSettings(settings);
    const bool drawing = LowerExtension(planned.input) == ".dxf";
    const bool metafile = !drawing && SniffMetafile(ReadFileHeader(planned.input)).has_value();
    const int pageCount = drawing || metafile ? 1 : CountRasterPages(planned.input);
    const int firstPage = cl.pageToConvert > 0 ? std::min(cl.pageToConvert, pageCount) - 1 : 0;
    const int lastPage = cl.pageToConvert > 0 ? firstPage : pageCount - 1;
    const DpiAdjustment adjustment = cl.adjustDpi ? DpiAdjustment::EqualiseAxes : DpiAdjustment::Keep;
    double rotation = cl.rotation;
    if (rotation < 0)
        rotation += 360;
    // A drawing is drawn again for the printer, unturned; pictures are turned as they are saved.
    const bool turned = rotation > 0.0001;

    const PageLoader load = [&](int index) -> std::optional<PrintPage> {
        PrintPage page;
        page.file = planned.input;
        page.pageIndex = index;
        if (drawing) {
            PagePicture loaded = LoadDrawingFile(planned.input, settings, threads);
            for (std::string &message : loaded.messages)
                result.messages.push_back(std::move(message));
            result.status = std::max(result.status, loaded.status);
            if (!loaded.db)
                return std::nullopt;
            // Only the view window and scales of the plan matter: the printer gets vectors, so a
            // picture too large for a bitmap prints all the same.
            page.view = PlanRender(*loaded.db, renderOptions, {}).view;
            page.drawing = std::move(loaded.db);
            page.renderOptions = renderOptions;
            return page;
        }
        if (metafile) {
            PagePicture opened = OpenPictureFile(planned.input, settings, renderOptions, index, adjustment);
            for (std::string &message : opened.messages)
                result.messages.push_back(std::move(message));
            result.status = std::max(result.status, opened.status);
            if (opened.picture.isNull())
                return std::nullopt;
            page.picture = std::move(opened.picture);
            page.resolution = opened.resolution;
        } else {
            RasterPicture raster;
            const CodecResult read = OpenRasterPicture(planned.input, index, raster, adjustment);
            if (!read.Ok()) {
                fail(ConversionInputError, "corvane: " + read.Message());
                return std::nullopt;
            }
            page.picture = std::move(raster.image);
            page.resolution = raster.resolution;
        }
        if (turned) {
            page.picture = Rotated(page.picture, rotation, renderOptions.background);
            if (page.picture.isNull()) {
                fail(ConversionOutputError, "corvane: " + name + ": there is not enough memory to turn the picture");
                return std::nullopt;
            }
        }
        return page;
    };

    PrintJobOptions options;
    options.settings = settings.print;
    options.copies = cl.copies;
    options.orientation = cl.autoRotate ? AutoOrientation::ByPicture : AutoOrientation::Off;
    PrintDestination destination = run.destination;
    if (!destination.file.empty() && run.inputCount > 1)
        destination.file = NumberedName(destination.file, static_cast<int>(position) + 1);
    std::error_code ec;
    if (!destination.file.empty() && fs::exists(destination.file, ec) && fs::equivalent(planned.input, destination.file, ec)) {
        fail(ConversionInputError, "corvane: " + name + ": the PDF file would overwrite the input; nothing was printed");
        return;
    }
    const PrintRunResult printed = PrintPages(destination, run.paper, options, firstPage, lastPage, load, result.messages);
    if (printed.error)
        fail(ConversionOutputError, "corvane: " + name + ": " + *printed.error);
}

PageTarget TargetOfPage(const PlannedInput &planned, int index, int pageCount, bool firstOfRange, bool oneTiff)
{
    if (oneTiff)
        return {planned.output, firstOfRange ? SaveMode::NewFile : SaveMode::AppendPage};
    return {PageOutput(planned.output, index, pageCount), SaveMode::NewFile};
}

InputResult ConvertInput(const PlannedInput &planned, const CommandLine &cl, const Settings &settings,
                         bool wildcardMode, const PrintRun *print, size_t position, int bands)
{
    InputResult result;
    auto fail = [&](int status, const std::string &message) {
        result.status = std::max(result.status, status);
        result.messages.push_back(message);
    };
    auto take = [&](PagePicture &page) {
        for (std::string &message : page.messages)
            result.messages.push_back(std::move(message));
        page.messages.clear();
        result.status = std::max(result.status, page.status);
    };
    const std::string name = planned.input.string();
    std::error_code ec;
    if (!fs::is_regular_file(planned.input, ec)) {
        fail(ConversionInputError, "corvane: " + name + ": The file doesn't exist.");
        return result;
    }
    // A print writes no output beside the input.
    if (cl.printInsteadOfSave && print) {
        PrintInput(planned, position, cl, settings, *print, bands, result);
        return result;
    }
    if (fs::exists(planned.output, ec) && fs::equivalent(planned.input, planned.output, ec)) {
        fail(ConversionInputError, "corvane: " + name + ": the output would overwrite the input; nothing was written");
        return result;
    }
    // Sub-folders mirrored under the target folder are made as they are needed.
    if (cl.keepTree && !cl.targetFolder.empty() && !planned.output.parent_path().empty()) {
        fs::create_directories(planned.output.parent_path(), ec);
        if (ec) {
            fail(ConversionOutputError, "corvane: " + planned.output.parent_path().string() +
                                            ": the folder cannot be created: " + ec.message());
            return result;
        }
    }

    const RenderOptions renderOptions = RenderOptionsFromSettings(settings);
    double rotation = cl.rotation;
    if (rotation < 0)
        rotation += 360;
    const bool turned = rotation > 0.0001;
    const std::optional<MetafileKind> metafile = MetafileKindOf(planned.output);
    const std::optional<VectorKind> vector = VectorKindOf(planned.output);
    const bool drawing = LowerExtension(planned.input) == ".dxf";

    if (drawing && (metafile || vector)) {
        // Metafiles, PDF and SVG keep the vectors: the drawing is drawn into the file itself.
        PagePicture loaded = LoadDrawingFile(planned.input, settings, bands);
        take(loaded);
        if (!loaded.db)
            return result;
        const RenderPlan plan = PlanRender(*loaded.db, renderOptions, {});
        if (plan.error) {
            fail(ConversionOutputError, "corvane: " + name + ": " + *plan.error);
            return result;
        }
        const DrawingMetafileRequest request{plan, turned ? rotation : 0, DrawingResolution(settings), 96};
        const MetafileSaveResult saved =
            metafile ? SaveDrawingMetafile(*loaded.db, renderOptions, request, planned.output, *metafile)
                     : SaveDrawingVector(*loaded.db, renderOptions, request, planned.output, *vector);
        for (const std::string &warning : saved.warnings)
            result.messages.push_back("corvane: " + planned.output.string() + ": warning: " + warning);
        if (!saved.Ok())
            fail(ConversionOutputError, "corvane: " + saved.Message());
        return result;
    }

    // The writers' parameters are the run's, set afresh for every file; a chosen resolution
    // goes into every file that holds one.
    WriteParameters parameters = cl.writeParameters;
    if (settings.options.changeRes)
        parameters.resolution = DrawingResolution(settings);
    parameters.threads = bands;
    const DpiAdjustment adjustment = cl.adjustDpi ? DpiAdjustment::EqualiseAxes : DpiAdjustment::Keep;

    // The pages to convert: every page, or the one "/prn_pn=" names (a page beyond the last is
    // the last).
    const int pageCount = drawing || SniffMetafile(ReadFileHeader(planned.input)) ? 1 : CountRasterPages(planned.input);
    const int firstPage = cl.pageToConvert > 0 ? std::min(cl.pageToConvert, pageCount) - 1 : 0;
    const int lastPage = cl.pageToConvert > 0 ? firstPage : pageCount - 1;
    const std::string extension = LowerExtension(planned.output);
    const bool oneTiff = !wildcardMode && pageCount > 1 && (extension == ".tif" || extension == ".tiff");

    for (int index = firstPage; index <= lastPage; ++index) {
        PagePicture page = drawing ? RenderDrawingFile(planned.input, settings, renderOptions, bands)
                                   : OpenPictureFile(planned.input, settings, renderOptions, index, adjustment);
        take(page);
        if (page.picture.isNull())
            return result;
        if (turned) {
            page.picture = Rotated(page.picture, rotation, renderOptions.background);
            if (page.picture.isNull()) {
                fail(ConversionOutputError, "corvane: " + name + ": there is not enough memory to turn the picture");
                return result;
            }
        }
        const PageTarget target = TargetOfPage(planned, index, pageCount, index == firstPage, oneTiff);
        if (metafile || vector == VectorKind::Svg) {
            const MetafileSaveResult saved =
                metafile ? SavePictureMetafile(page.picture, page.resolution, target.path, *metafile)
                         : SavePictureSvg(page.picture, page.resolution, target.path);
            if (!saved.Ok()) {
                fail(ConversionOutputError, "corvane: " + saved.Message());
                return result;
            }
            continue;
        }
        const CodecResult saved = SaveImageFile(page.picture, page.resolution, target.path, parameters, target.mode);
        if (!saved.Ok()) {
            fail(ConversionOutputError, "corvane: " + saved.Message());
            return result;
        }
    }
    return result;
}

// Prints each input's lines in input order as soon as every earlier input is done, so that the
// messages of a parallel run read as those of a sequential one.
class OrderedReport {
public:
    OrderedReport(const RunReporting &reporting, size_t count) : m_reporting(reporting), m_results(count) {}

    void Done(size_t index, InputResult result)
    {
        std::lock_guard lock(m_mutex);
        m_results[index] = std::move(result);
        ++m_done;
        while (m_next < m_results.size() && m_results[m_next]) {
            if (m_reporting.progress)
                m_reporting.err << "\r\033[K";
            for (const std::string &line : m_results[m_next]->messages)
                m_reporting.err << line << '\n';
            ++m_next;
        }
        if (m_reporting.progress)
            m_reporting.err << "\rconverting " << m_done << " of " << m_results.size() << std::flush;
    }

    int Status(size_t &failed) const
    {
        int status = ConversionOk;
        failed = 0;
        for (const auto &result : m_results) {
            status = std::max(status, result->status);
            // An input read only up to an error still gave its picture.
            if (result->status > ConversionLoadError)
                ++failed;
        }
        return status;
    }

private:
    const RunReporting &m_reporting;
    std::mutex m_mutex;
    std::vector<std::optional<InputResult>> m_results;
    size_t m_next = 0;
    size_t m_done = 0;
};

} // namespace

fs::path PageOutput(const fs::path &output, int index, int pageCount)
{
    return pageCount > 1 ? NumberedName(output, index + 1) : output;
}

RunPlan PlanRun(const CommandLine &cl)
{
    RunPlan plan;
    // The inputs with the folder each counts its sub-folders from, for "/keeptree".
    std::vector<std::pair<fs::path, fs::path>> inputs;
    for (const std::string &parameter : cl.inputs) {
        if (!IsInputPattern(parameter)) {
            inputs.emplace_back(parameter, fs::path(parameter).parent_path());
            continue;
        }
        const PatternScan scan = ScanPattern(parameter);
        if (scan.files.empty())
            plan.patternsWithoutMatch.push_back(parameter);
        plan.wildcardMode = plan.wildcardMode || !scan.files.empty();
        for (const fs::path &file : scan.files)
            inputs.emplace_back(file, scan.folder);
    }

    std::set<fs::path> claimed;
    for (size_t i = 0; i < inputs.size(); ++i) {
        if (static_cast<int>(i % static_cast<size_t>(cl.shard.count)) != cl.shard.index)
            continue;
        const auto &[input, root] = inputs[i];
        PlannedInput planned;
        planned.input = input;
        fs::path output = OutputFileFor(input.string(), cl.saveAs);
        if (!cl.targetFolder.empty()) {
            fs::path folder = cl.targetFolder;
            if (cl.keepTree) {
                const fs::path relative = input.parent_path().lexically_relative(root);
                if (!relative.empty() && relative != "." && *relative.begin() != "..")
                    folder /= relative;
            }
            output = folder / output.filename();
        }
        // Two inputs of one run never write one file: a later one takes the next free number.
        const fs::path natural = output.lexically_normal();
        fs::path chosen = natural;
        for (int number = 1; claimed.contains(chosen); ++number)
            chosen = NumberedName(natural, number);
        planned.renamed = chosen != natural;
        planned.output = planned.renamed ? chosen : output;
        claimed.insert(chosen);
        plan.inputs.push_back(std::move(planned));
    }
    return plan;
}

int RunConversion(const CommandLine &cl, const Settings &settings, const RunReporting &reporting)
{
    const auto start = std::chrono::steady_clock::now();
    const RunPlan plan = PlanRun(cl);
    int status = ConversionOk;
    for (const std::string &pattern : plan.patternsWithoutMatch) {
        reporting.err << "corvane: " << pattern << ": no file matches" << std::endl;
        status = ConversionInputError;
    }
    if (plan.inputs.empty()) {
        if (cl.inputs.empty())
            reporting.err << "corvane: no input file is named" << std::endl;
        return ConversionInputError;
    }
    if (!cl.targetFolder.empty()) {
        std::error_code ec;
        fs::create_directories(cl.targetFolder, ec);
        if (ec || !fs::is_directory(cl.targetFolder, ec)) {
            reporting.err << "corvane: " << cl.targetFolder << ": the target folder cannot be created"
                          << (ec ? ": " + ec.message() : std::string()) << std::endl;
            return ConversionOutputError;
        }
    }

    // A printing run chooses its printer once; without one nothing is printed.
    std::optional<PrintRun> print;
    if (cl.printInsteadOfSave) {
        const DestinationChoice choice = ChoosePrintDestination(cl.printer, cl.printFile);
        for (const std::string &note : choice.notes)
            reporting.err << note << '\n';
        if (!choice.destination) {
            reporting.err << "corvane: no printer is available" << std::endl;
            return ConversionOutputError;
        }
        print.emplace();
        print->destination = *choice.destination;
        print->inputCount = plan.inputs.size();
        if (cl.paperSize >= 0) {
            print->paper = PaperSizeOfCode(cl.paperSize, cl.paperLength, cl.paperWidth);
            if (!print->paper)
                reporting.err << "corvane: a custom paper of " << cl.paperLength << " x " << cl.paperWidth
                              << " tenths of a millimetre is too small; the printer's own paper is used" << '\n';
        }
    }

    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // Jobs reach the printer in the order of the inputs.
    const size_t wanted = print ? 1 : cl.jobs == 0 ? cores : static_cast<size_t>(cl.jobs);
    const size_t workers = std::max<size_t>(1, std::min<size_t>(wanted, plan.inputs.size()));
    // The cores the jobs leave are shared out to draw each picture in bands; jobs that already
    // keep every core busy draw in one band each.
    const int bands = static_cast<int>(std::max<size_t>(1, cores / workers));
    OrderedReport report(reporting, plan.inputs.size());
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i = next++; i < plan.inputs.size(); i = next++)
            report.Done(i, ConvertInput(plan.inputs[i], cl, settings, plan.wildcardMode, print ? &*print : nullptr, i,
                                        bands));
    };
    if (workers <= 1) {
        work();
    } else {
        std::vector<std::thread> threads;
        for (size_t w = 0; w < workers; ++w)
            threads.emplace_back(work);
        for (std::thread &thread : threads)
            thread.join();
    }
    if (reporting.progress)
        reporting.err << "\r\033[K";

    size_t failed = 0;
    status = std::max(status, report.Status(failed));
    if (plan.inputs.size() > 1) {
        for (const PlannedInput &planned : plan.inputs) {
            if (planned.renamed)
                reporting.err << "corvane: " << planned.input.string() << " was written as "
                              << planned.output.string() << ": another input of this run has its name" << '\n';
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        char elapsed[32];
        std::snprintf(elapsed, sizeof elapsed, "%.1f", seconds);
        reporting.err << "converted " << plan.inputs.size() - failed << " of " << plan.inputs.size() << " files in "
                      << elapsed << " s";
        if (failed > 0)
            reporting.err << ", " << failed << " failed";
        reporting.err << std::endl;
    }
    return status;
}

} // namespace corvane
