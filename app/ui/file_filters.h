#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// One entry of a file dialog's type list: the caption the user sees and its patterns.
struct FileFilterEntry {
    std::string_view caption;
    std::string_view patterns; // ";"-separated, "*.dxf;*.tif"
};

// The open dialog's entries in order; the first is "All graphics" with every pattern the
// program opens.
std::span<const FileFilterEntry> OpenFilterEntries();

// The save dialog's entries in order; entry numbers ("SaveInd") count from 1. Each has one
// pattern, so the extension of an entry is its pattern without the "*".
std::span<const FileFilterEntry> SaveFilterEntries();

// The extension of save entry `number` (1-based) with its dot, ".jpg"; nothing when the number
// names no entry.
std::optional<std::string> SaveEntryExtension(int number);

// The save entry (1-based) to preselect for an extension: `preferred` when that entry has the
// extension (two entries share ".bmp"), otherwise the first entry with it; 0 when none has it.
int SaveEntryForExtension(std::string_view extension, int preferred);

// The text of a Qt name filter: "JPEG Bitmap (JPG) (*.jpg)".
std::string NameFilterText(const FileFilterEntry &entry);

// Whether a file name matches one of the "All graphics" patterns, letters in either case.
bool MatchesAllGraphics(std::string_view fileName);

// The file that a drop of these names opens: the names are examined in order; a file is taken
// when it matches "All graphics", and a folder is searched through its sub-folders in sorted
// order, links to folders not followed. Nothing when no name yields a match.
std::optional<std::filesystem::path> FindDroppedPicture(const std::vector<std::filesystem::path> &names);

} // namespace corvane
