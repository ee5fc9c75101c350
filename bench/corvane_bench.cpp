// Loads each drawing named on the command line and prints one line of figures per file:
//   name=FILE bytes=N load_ms=X load_MB_s=X peak_rss_MB=X
// Drawings to measure with come from the benchmark generator (see README).

#include "dxf/drawing_database.h"
#include "dxf/load_dxf.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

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

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 2) {
        std::cerr << "Usage: corvane-bench FILE.dxf...\n";
        return 2;
    }
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        ResetPeakRss();
        auto db = std::make_unique<corvane::DrawingDatabase>();
        const corvane::LoadReport report = corvane::LoadDxfFile(argv[i], *db);
        const double ms = report.LoadMs();
        const double mbPerSecond = ms > 0 ? static_cast<double>(report.bytes) / 1e6 / (ms / 1000.0) : 0;
        std::printf("name=%s bytes=%llu load_ms=%.1f load_MB_s=%.1f peak_rss_MB=%.1f\n", argv[i],
                    static_cast<unsigned long long>(report.bytes), ms, mbPerSecond, PeakRssMb());
        if (report.error) {
            std::fprintf(stderr, "%s\n", report.error->Message().c_str());
            status = 1;
        }
    }
    return status;
}
