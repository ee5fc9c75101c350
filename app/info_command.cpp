/*
 * RunInfoCommand reports on one file in one of two ways. If its first 64 bytes are recognised as a
 * metafile, it reads the whole file, checks the header and plays it onto a recording canvas to
 * count the records. Otherwise it loads the file as DXF into a fresh drawing database and prints
 * the version, the extents, record counts by kind, unsupported names, warnings and the load speed.
 * Both paths write the report to out and the reason to err. They return 2 when nothing usable was
 * read, 1 when an error stopped the load or the play, and 0 otherwise.
 */
#include "app/info_command.h"

#include "dxf/drawing_database.h"
#include "dxf/load_dxf.h"
#include "render/metafile_player.h"
#include "render/recording_canvas.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <thread>

namespace corvane {

namespace {

std::string FormatNumber(double value)
{
    char text[64];
    // "%.6g" keeps six significant digits, so 1234.5678 prints as "1234.57".
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

std::string FormatBox(const Box &box)
{
    // A box not marked complete has no bounds worth printing, so it reads "none".
    if (!box.IsComplete())
        return "none";
    char text[160];
    std::snprintf(text, sizeof text, "(%.6g, %.6g) to (%.6g, %.6g)", box.minX, box.minY, box.maxX, box.maxY);
    return text;
}

// `--info` of a metafile: its header, and what playing it meets, the records of types the
// player does not draw listed by name with their counts.
int PrintMetafileInfo(const std::string &path, const std::vector<uint8_t> &bytes, std::ostream &out, std::ostream &err)
{
    const std::optional<corvane::MetafileInfo> info = ProbeMetafile(bytes);
    if (!info) {
        err << path << ": the metafile header is damaged." << std::endl;
        return 2;
    }
    RecordingCanvas canvas;
    // The canvas records rather than renders, and the frame is the header's size placed at 0,0;
    // only the report's counts and error are used afterwards.
    const PlayReport report = PlayMetafile(bytes, canvas, {0, 0, info->width, info->height});
    out << "file: " << path << '\n';
    out << "format: " << (info->format == MetafileFormat::Emf ? "EMF" : "WMF") << '\n';
    out << "size: " << info->width << " x " << info->height << '\n';
    if (!info->description.empty())
        out << "description: " << info->description << '\n';
    out << "records: " << report.records << '\n';
    out << "unknown records:";
    // Each unknown type is named for the header's format, because the same number can stand for
    // different records in EMF and WMF.
    for (const auto &[type, count] : report.unknown)
        out << ' ' << RecordTypeName(info->format, type) << '=' << count;
    out << '\n';
    out << "damaged records: " << report.damaged << '\n';
    // The counts above are still printed when playing fails; the status is 1, not 2, because the
    // header itself was readable.
    if (report.error) {
        out << "error: " << *report.error << '\n';
        err << path << ": " << *report.error << '.' << std::endl;
        return 1;
    }
    return 0;
}

} // namespace

int RunInfoCommand(const std::string &path, std::ostream &out, std::ostream &err, TextMetrics *metrics)
{
    std::error_code ec;
    // The error_code overload does not throw, so a missing path, a folder or an unreachable path
    // all end here with status 2.
    if (!std::filesystem::is_regular_file(path, ec)) {
        err << "The file doesn't exist." << std::endl;
        return 2;
    }
    {
        // A metafile is told by its first bytes; only then is all of it read.
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> head(64);
        in.read(reinterpret_cast<char *>(head.data()), static_cast<std::streamsize>(head.size()));
        // gcount trims head to the bytes actually read, so a file shorter than 64 bytes is sniffed
        // on its real length.
        head.resize(static_cast<size_t>(in.gcount()));
        if (SniffMetafile(head)) {
            // A short read leaves eof and fail set, and a stream in that state neither seeks nor
            // reads, so the flags are cleared before rewinding for the whole-file read.
            in.clear();
            in.seekg(0);
            // The extra parentheses around the first iterator keep the line a variable definition
            // rather than a function declaration.
            const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            return PrintMetafileInfo(path, bytes, out, err);
        }
    }
    auto db = std::make_unique<DrawingDatabase>();
    LoadOptions options;
    options.textMetrics = metrics;
    options.threads = static_cast<int>(std::thread::hardware_concurrency());
    const LoadReport report = LoadDxfFile(path, *db, options);
    // Only an I/O error stops before the report; any other error still prints what was loaded and
    // gives status 1 at the end.
    if (report.error && report.error->kind == DxfErrorKind::Io) {
        err << report.error->Message() << std::endl;
        return 2;
    }

    // Records the reader adds on its own (the default layer "0" and the dimension arrowhead)
    // are not counted, so the figures compare with what the file holds.
    const size_t arrowheads = static_cast<size_t>(db->builtInArrowheads);
    out << "file: " << path << '\n';
    out << "version: " << (db->acadVersion.empty() ? "unknown" : db->acadVersion) << '\n';
    out << "header extents: " << FormatBox(db->headerExtents) << '\n';
    out << "drawing extents: " << FormatBox(db->drawingExtents) << '\n';
    out << "paper extents: " << FormatBox(db->paperExtents) << '\n';
    out << "tile mode: " << db->tileMode << '\n';
    // For example, a file with 5 layers of its own holds 6 after loading, and LAYER=5 is printed;
    // inserts marked generated are left out of INSERT.
    out << "records: LAYER=" << db->layers.Size() - 1 << " BLOCK=" << db->blocks.Size() - arrowheads
        << " INSERT="
        << std::count_if(db->inserts.begin(), db->inserts.end(), [](const Insert &insert) { return !insert.generated; })
        << " VIEWPORT=" << db->viewports.Size();
    std::string copies;
    size_t kind = 0;
    // The lists are visited in the order of BlockContentKindNames, and kind is the index that
    // pairs each list with its name.
    db->ForEachBlockContentList([&](const auto &list) {
        const size_t copied = static_cast<size_t>(
            std::count_if(list.begin(), list.end(), [](const auto &record) { return record.copied; }));
        const std::string_view name = BlockContentKindNames[kind++];
        // The built-in arrowhead count is taken only from SOLID: 10 SOLID records, 2 of them
        // copied, with 1 arrowhead print SOLID=7 and add " SOLID=2" to the copies line.
        const size_t builtIn = name == "SOLID" ? arrowheads : 0;
        out << ' ' << name << '=' << list.Size() - copied - builtIn;
        if (copied > 0)
            copies += ' ' + std::string(name) + '=' + std::to_string(copied);
    });
    out << '\n';
    out << "copies from nested inserts:" << copies << '\n';
    out << "unsupported:";
    for (const std::string &name : report.unsupportedNames)
        out << ' ' << name;
    out << '\n';
    // A load timed at 0 ms prints 0 MB/s instead of dividing by zero; 5,000,000 bytes in 250 ms
    // give 20.
    const double seconds = report.LoadMs() / 1000.0;
    const double megabytes = static_cast<double>(report.bytes) / 1e6;
    for (const std::string &warning : report.warnings)
        out << "warning: " << warning << '\n';
    out << "load: bytes=" << report.bytes << " ms=" << FormatNumber(report.LoadMs())
        << " MB/s=" << FormatNumber(seconds > 0 ? megabytes / seconds : 0) << '\n';
    if (report.error) {
        out << "error: " << report.error->Message() << '\n';
        err << report.error->Message() << std::endl;
        return 1;
    }
    return 0;
}

} // namespace corvane
