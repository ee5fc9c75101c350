// Loads and renders each drawing named on the command line and prints one line of figures per
// file:
//   name=FILE bytes=N load_ms=X load_MB_s=X render_ms=X total_ms=X peak_rss_MB=X records=N
//   load_warm_ms=X render_warm_ms=X render_fixed_ms=X load_us_per_1k=X render_us_per_1k=X
//   rerender_4000_ms=X
// The render is the command line's: fit inside 2000 x 2000 pixels, extents from the entities,
// one band per core unless --bands says otherwise; load_ms and render_ms are the first load and
// render, which also open the fonts, load_warm_ms and render_warm_ms the same again,
// render_fixed_ms the same picture with nothing on it (allocating, clearing and storing its
// pixels) and rerender_4000_ms a render at 4000 x 4000 as zooming in does. records counts the entity records the database holds (in
// blocks too, copies made for nested inserts included, each INSERT once); the warm load and the
// warm render beyond the empty picture, per thousand of them, show whether the cost stays
// linear in the work. peak_rss_MB is that of the load and the first render.
// Drawings to measure with come from the benchmark generator (see README).
//
// With --png first, it also encodes each rendered picture as PNG, once as the first PNG writer
// did (24-bit RGB, zlib level 6, adaptive filters) and once with the writer's own choices, and
// prints the best of five runs of each:
//   name=FILE size=WxH png_old_ms=X png_old_bytes=N png_new_ms=X png_new_bytes=N

#include "common/qt_messages.h"
#include "render/qt/font_text_metrics.h"
#include "render/render_options.h"
#include "dxf/drawing_database.h"
#include "dxf/load_dxf.h"
#include "codecs/codec_registry.h"
#include "codecs/write_parameters.h"
#include "render/qt/render_image.h"

#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>
#include <thread>

namespace {

// The process's peak resident memory in MB, from the kernel's high-water mark.
double PeakRssMb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
}

// Starts a new high-water mark, so that each file's peak is its own.
void ResetPeakRss()
{
    std::ofstream clearRefs("/proc/self/clear_refs");
    clearRefs << "5";
}

// The best of five encodings of `image` as PNG with `parameters`, in ms, and the file's size.
std::pair<double, unsigned long long> TimePng(const QImage &image, const corvane::WriteParameters &parameters)
{
    const corvane::ImageCodec *png = corvane::FindCodecByExtension("png");
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "corvane-bench.png";
    double best = 1e300;
    for (int run = 0; run < 5; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const corvane::CodecResult written = png->Write(image, {96, 96}, path, parameters);
        const auto end = std::chrono::steady_clock::now();
        if (!written.Ok()) {
            std::fprintf(stderr, "%s\n", written.Message().c_str());
            return {0, 0};
        }
        best = std::min(best, std::chrono::duration<double, std::milli>(end - start).count());
    }
    const unsigned long long bytes = std::filesystem::file_size(path);
    std::filesystem::remove(path);
    return {best, bytes};
}

} // namespace

int main(int argc, char *argv[])
{
    constexpr const char *Usage = "Usage: corvane-bench [--png] [--bands N] FILE.dxf...\n"
                                  "  loads and renders each drawing to fit inside 2000 x 2000 pixels, renders it\n"
                                  "  again at 4000 x 4000 as zooming in does, and prints one line of figures per\n"
                                  "  file; --png adds the PNG encoding figures; --bands draws the pictures in N\n"
                                  "  bands (default: one per core)\n";
    bool png = false;
    corvane::ImageRenderOptions renderOptions;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << Usage;
            return 0;
        }
        if (arg == "--png") {
            png = true;
        } else if (arg == "--bands" && i + 1 < argc && std::atoi(argv[i + 1]) > 0) {
            renderOptions.bands = std::atoi(argv[++i]);
        } else if (arg.starts_with("-")) {
            std::cerr << "corvane-bench: unknown option " << arg << '\n' << Usage;
            return 2;
        } else if (std::error_code ec; !std::filesystem::is_regular_file(arg, ec)) {
            std::cerr << "corvane-bench: " << arg << ": no such file\n" << Usage;
            return 2;
        } else {
            files.push_back(arg);
        }
    }
    if (files.empty()) {
        std::cerr << Usage;
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    corvane::QuietQtMessages();
    QGuiApplication app(argc, argv);

    corvane::RenderOptions options;
    options.size = 3;
    options.width = 2000;
    options.height = 2000;
    options.extents = 1;
    corvane::FontTextMetrics metrics(options.fontName);

    int status = 0;
    for (const std::string &file : files) {
        const char *name = file.c_str();
        ResetPeakRss();
        const auto start = std::chrono::steady_clock::now();
        auto db = std::make_unique<corvane::DrawingDatabase>();
        corvane::LoadOptions loadOptions;
        loadOptions.textMetrics = &metrics;
        loadOptions.threads = static_cast<int>(std::thread::hardware_concurrency());
        const corvane::LoadReport report = corvane::LoadDxfFile(name, *db, loadOptions);
        const auto loaded = std::chrono::steady_clock::now();
        const corvane::RenderedImage rendered = corvane::RenderDrawing(*db, options, renderOptions);
        const auto end = std::chrono::steady_clock::now();
        const double peakMb = PeakRssMb(); // of the load and the first render
        // The same load again, with the fonts its text measurements use already open.
        double warmLoadMs = 0;
        {
            corvane::DrawingDatabase again;
            warmLoadMs = corvane::LoadDxfFile(name, again, loadOptions).LoadMs();
        }
        const auto warmStart = std::chrono::steady_clock::now();
        corvane::RenderDrawing(*db, options, renderOptions);
        const double warmMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - warmStart).count();
        // What a picture of this size costs with nothing on it (allocating, clearing, storing the
        // pixels): the cost that does not grow with the drawing.
        corvane::ImageRenderOptions fixedOptions = renderOptions;
        fixedOptions.plan = rendered.plan;
        const corvane::DrawingDatabase nothing;
        const auto fixedStart = std::chrono::steady_clock::now();
        corvane::RenderDrawing(nothing, options, fixedOptions);
        const double fixedMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - fixedStart).count();
        // Zooming in renders the loaded drawing again at a larger scale.
        corvane::RenderOptions zoomed = options;
        zoomed.width = zoomed.height = 4000;
        const auto zoomStart = std::chrono::steady_clock::now();
        const bool zoomFailed = corvane::RenderDrawing(*db, zoomed, renderOptions).image.isNull();
        const double zoomMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - zoomStart).count();

        const double loadMs = report.LoadMs();
        const double renderMs = std::chrono::duration<double, std::milli>(end - loaded).count();
        const double totalMs = std::chrono::duration<double, std::milli>(end - start).count();
        const double mbPerSecond = loadMs > 0 ? static_cast<double>(report.bytes) / 1e6 / (loadMs / 1000.0) : 0;
        size_t records = db->inserts.Size() + db->viewports.Size();
        db->ForEachBlockContentList([&](const auto &list) { records += list.Size(); });
        const double thousands = std::max(static_cast<double>(records), 1.0) / 1000.0;
        std::printf("name=%s bytes=%llu load_ms=%.1f load_MB_s=%.1f render_ms=%.1f total_ms=%.1f peak_rss_MB=%.1f "
                    "records=%zu load_warm_ms=%.1f render_warm_ms=%.1f render_fixed_ms=%.1f load_us_per_1k=%.1f "
                    "render_us_per_1k=%.1f rerender_4000_ms=%.1f\n",
                    name, static_cast<unsigned long long>(report.bytes), loadMs, mbPerSecond, renderMs, totalMs,
                    peakMb, records, warmLoadMs, warmMs, fixedMs, warmLoadMs * 1000.0 / thousands,
                    std::max(warmMs - fixedMs, 0.0) * 1000.0 / thousands, zoomFailed ? -1.0 : zoomMs);
        if (png && !rendered.error) {
            corvane::WriteParameters old;
            old.colourDepth = corvane::ColourDepth::TrueColour;
            old.pngCompressionLevel = 6;
            old.pngFilter = corvane::PngFilter::Adaptive;
            const auto [oldMs, oldBytes] = TimePng(rendered.image, old);
            const auto [newMs, newBytes] = TimePng(rendered.image, corvane::WriteParameters{});
            std::printf("name=%s size=%dx%d png_old_ms=%.1f png_old_bytes=%llu png_new_ms=%.1f png_new_bytes=%llu\n",
                        name, rendered.image.width(), rendered.image.height(), oldMs, oldBytes, newMs, newBytes);
        }
        if (report.error) {
            std::fprintf(stderr, "%s\n", report.error->Message().c_str());
            status = 1;
        }
        if (rendered.error) {
            std::fprintf(stderr, "%s: %s\n", name, rendered.error->c_str());
            status = 1;
        }
    }
    return status;
}
