#pragma once

#include "print/print_layout.h"
#include "print/print_settings.h"

#include <filesystem>
#include <string>
#include <string_view>

class QDateTime;
class QLocale;

namespace corvane {

class Canvas;

// What the placeholders of a caption stand for, for one file.
struct CaptionFacts {
    std::string name;              // "<Filename>": without folder and extension
    std::string nameWithExtension; // "<FilenameExt>": without folder
    std::string date;              // "<FileDate>": the last change, the locale's short date
    std::string time;              // "<FileTime>": the last change, the locale's long time
};

// The facts of a file whose last change was at `lastChange`, written as `locale` writes dates
// and times.
CaptionFacts CaptionFactsOf(const std::filesystem::path &file, const QDateTime &lastChange, const QLocale &locale);

// The facts of a file on disk, its last change read from the file system, in the system's
// locale. A file that cannot be read gives empty date and time.
CaptionFacts CaptionFactsOf(const std::filesystem::path &file);

// The caption with every "<Filename>", "<FilenameExt>", "<FileDate>" and "<FileTime>" replaced,
// whatever the letter case of the placeholder; everything else stays as typed. The text is read
// once from left to right, so a file name that itself looks like a placeholder stays as it is.
std::string ExpandCaption(std::string_view caption, const CaptionFacts &facts);

// Draws the caption line of the settings ("Caption", "Font name", "Font size" in points at the
// device's vertical resolution) in black, centred at the top of the printable area. The caller
// decides whether a caption is printed ("InsertCaption").
void DrawCaption(Canvas &canvas, const PrintSettings &settings, const CaptionFacts &facts, const PageGeometry &page);

} // namespace corvane
