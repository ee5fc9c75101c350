/*
 * Searches a fixed list of README locations, nearest to the program first, and returns the first
 * regular file found in canonical form, or nothing.
 */
#include "app/ui/documentation.h"

namespace fs = std::filesystem;

namespace corvane {

std::optional<fs::path> FindDocumentation(const fs::path &programFolder)
{
    const fs::path candidates[] = {
        programFolder / "README.md",
        programFolder / ".." / "README.md",
        programFolder / ".." / ".." / "README.md",
        programFolder / ".." / "share" / "doc" / "corvane" / "README.md",
        "/usr/share/doc/corvane/README.md",
    };
    for (const fs::path &candidate : candidates) {
        // The error_code overloads make an unreadable candidate count as absent instead of
        // throwing.
        std::error_code error;
        if (fs::is_regular_file(candidate, error))
            return fs::weakly_canonical(candidate, error);
    }
    return std::nullopt;
}

} // namespace corvane
