/*
 * Turns a command-line pattern into a sorted list of files. IsInputPattern tells a pattern from a
 * plain name by the wildcards in its last path segment. ScanPattern splits the pattern at its last
 * "/" into a folder and ";"-separated masks, then walks the whole folder tree. It keeps each
 * regular file whose name matches one of the masks through MatchesMask, which compares after ASCII
 * lowering.
 */
#include "app/input_scan.h"

#include "common/text.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace corvane {

namespace {

std::string_view FileNamePart(std::string_view pattern)
{
    const size_t slash = pattern.rfind('/');
    return slash == std::string_view::npos ? pattern : pattern.substr(slash + 1);
}

} // namespace

bool IsInputPattern(std::string_view parameter)
{
    const std::string_view name = FileNamePart(parameter);
    return name.find_first_of("*?") != std::string_view::npos;
}

bool MatchesMask(std::string_view name, std::string_view mask)
{
    // Iterative matching with one back-track point for the last "*": linear for the masks
    // people write, never exponential.
    const std::string text = AsciiLower(name);
    const std::string pattern = AsciiLower(mask);
    size_t t = 0, p = 0;
    size_t starP = std::string::npos, starT = 0;
    while (t < text.size()) {
        // Trace of "*.dxf" against "a.dxf": the star is saved at p=0, "." fails against "a", the
        // back-track sets t=1 and p=1, and ".dxf" then matches.
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
            ++t;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starT = t;
        } else if (starP != std::string::npos) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    // Trailing stars match an empty rest, so "a" matches "a*".
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

PatternScan ScanPattern(std::string_view pattern)
{
    PatternScan scan;
    const size_t slash = pattern.rfind('/');
    // "/x.dxf" scans "/", and "x.dxf" scans the current folder.
    scan.folder = slash == std::string_view::npos ? fs::path(".")
                  : slash == 0                    ? fs::path("/")
                                                  : fs::path(std::string(pattern.substr(0, slash)));
    std::vector<std::string_view> masks;
    const std::string_view maskText = FileNamePart(pattern);
    for (size_t start = 0; start <= maskText.size();) {
        size_t end = maskText.find(';', start);
        if (end == std::string_view::npos)
            end = maskText.size();
        // Empty masks from ";;" or a trailing ";" are dropped; the "<=" bound lets the text after
        // the last ";" be taken.
        if (end > start)
            masks.push_back(maskText.substr(start, end - start));
        start = end + 1;
    }

    std::error_code error;
    fs::recursive_directory_iterator it(scan.folder, fs::directory_options::skip_permission_denied, error);
    // A start folder that cannot be opened gives an empty list.
    if (error)
        return scan;
    for (const fs::recursive_directory_iterator end; it != end; it.increment(error)) {
        // A failed step ends the whole walk, keeping the files found so far.
        if (error)
            break;
        // The iterator does not descend through links to folders.
        std::error_code entryError;
        // This test follows links, so a link to a file is listed.
        if (!it->is_regular_file(entryError))
            continue;
        const std::string name = it->path().filename().string();
        if (std::any_of(masks.begin(), masks.end(), [&](std::string_view mask) { return MatchesMask(name, mask); }))
            scan.files.push_back(it->path());
    }
    std::sort(scan.files.begin(), scan.files.end());
    return scan;
}

} // namespace corvane
