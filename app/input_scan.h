#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// Whether a parameter is a pattern for the folder scan rather than a file name: its file-name
// part holds "*" or "?". The shell expands unquoted patterns before the program sees them; a
// quoted one reaches us and is scanned here, through the whole folder tree.
bool IsInputPattern(std::string_view parameter);

// Whether a file name matches one mask: "*" any run of characters, "?" any one character,
// letters in either case.
bool MatchesMask(std::string_view name, std::string_view mask);

// The files under a pattern's folder, in it and every sub-folder, whose names match one of the
// pattern's ";"-separated masks ("in/*.dxf;*.dwg"), sorted by path so that runs are
// repeatable. Links to folders are not followed, so a link cycle cannot hold the scan; links to
// files are listed. A folder that cannot be read is passed over.
struct PatternScan {
    std::filesystem::path folder; // the folder part of the pattern, "." when it has none
    std::vector<std::filesystem::path> files;
};
PatternScan ScanPattern(std::string_view pattern);

} // namespace corvane
