#pragma once

#include "dxf/dxf_error.h"
#include "dxf/dxf_reader.h"

#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class DrawingDatabase;
class TextMetrics;

struct LoadOptions {
    LoadProgressFn progress;                 // may be empty
    const std::atomic<bool> *cancel = nullptr; // set from any thread to stop the load
    // Memory that the copies nested inserts make may take in all, in bytes; beyond it the copying
    // stops with a warning. A quarter of a gigabyte holds millions of simple records, far more
    // than real drawings make.
    size_t copyBudget = size_t{256} << 20;
    // Measures texts for their boxes, and so for the extents; without it an estimate that is
    // wider than the usual faces.
    TextMetrics *textMetrics = nullptr;
    // Threads the parse may use. With two or more, an ENTITIES section of at least `splitFrom`
    // bytes is read in two parts at once, the second starting at the first record after the
    // share `secondPartAt` of the section; the database comes out the same as on one thread. With
    // text metrics that have no Another(), the whole load is read on one thread.
    int threads = 1;
    size_t splitFrom = size_t{4} << 20;
    double secondPartAt = 0.5;
};

// The outcome of one load. The database holds whatever was parsed even when `error` is set.
struct LoadReport {
    std::optional<DxfError> error;
    std::vector<std::string> unsupportedNames; // entity kinds met in ENTITIES that no parser took
    std::vector<std::string> warnings;         // what was read but could not be used in full
    uint64_t bytes = 0;
    int parseThreads = 1; // threads whose records the database holds
    double readMs = 0;  // reading the file into memory
    double parseMs = 0; // parsing it into the database

    bool Ok() const { return !error.has_value(); }
    double LoadMs() const { return readMs + parseMs; }
};

// Reads a DXF file into `db`, which is emptied first.
LoadReport LoadDxfFile(const std::string &path, DrawingDatabase &db, const LoadOptions &options = {});
// The same for text already in memory; `fileName` only names it in errors.
LoadReport LoadDxfText(std::string_view text, const std::string &fileName, DrawingDatabase &db,
                       const LoadOptions &options = {});

} // namespace corvane
