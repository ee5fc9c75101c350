/*
 * Builds the values that a file gives to the caption placeholders and draws the expanded caption
 * on a printed page. CaptionFactsOf takes the name from the path and writes the last-change date
 * and time through a locale. ExpandCaption substitutes these values in a single left-to-right
 * pass. DrawCaption sets a font sized from points at the page's vertical dpi and writes the result
 * centred at the top.
 */
#include "print/caption.h"

#include "common/text.h"
#include "render/canvas.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>

#include <array>
#include <cmath>

namespace corvane {

CaptionFacts CaptionFactsOf(const std::filesystem::path &file, const QDateTime &lastChange, const QLocale &locale)
{
    CaptionFacts facts;
    facts.name = file.stem().string();
    facts.nameWithExtension = file.filename().string();
    // An invalid time leaves date and time empty, so their placeholders expand to nothing.
    if (lastChange.isValid()) {
        facts.date = locale.toString(lastChange.date(), QLocale::ShortFormat).toStdString();
        facts.time = locale.toString(lastChange.time(), QLocale::LongFormat).toStdString();
    }
    return facts;
}

CaptionFacts CaptionFactsOf(const std::filesystem::path &file)
{
    const QFileInfo info(QString::fromStdString(file.string()));
    // A file that does not exist passes an invalid QDateTime, which leaves date and time empty.
    return CaptionFactsOf(file, info.exists() ? info.lastModified() : QDateTime(), QLocale::system());
}

std::string ExpandCaption(std::string_view caption, const CaptionFacts &facts)
{
    // The entries point into facts, which must outlive the loop. Each placeholder ends with '>',
    // so "<filename>" cannot match the start of "<filenameext>", and the order of the entries does
    // not matter.
    const std::array<std::pair<std::string_view, const std::string *>, 4> placeholders = {{
        {"<filename>", &facts.name},
        {"<filenameext>", &facts.nameWithExtension},
        {"<filedate>", &facts.date},
        {"<filetime>", &facts.time},
    }};
    std::string result;
    result.reserve(caption.size());
    size_t i = 0;
    while (i < caption.size()) {
        bool replaced = false;
        if (caption[i] == '<') {
            for (const auto &[placeholder, value] : placeholders) {
                if (EqualsIgnoringCase(caption.substr(i, placeholder.size()), placeholder)) {
                    result += *value;
                    // Jumping past the whole placeholder, never rescanning the inserted value,
                    // keeps inserted text from being expanded again.
                    i += placeholder.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            result += caption[i++];
    }
    return result;
}

void DrawCaption(Canvas &canvas, const PrintSettings &settings, const CaptionFacts &facts, const PageGeometry &page)
{
    CanvasStateGuard guard(canvas);
    FontDesc font;
    font.face = settings.fontName;
    // Points at the device's resolution, a negative height being the character height.
    font.height = -static_cast<int>(std::lround(settings.fontSize * page.dpiY / 72.0));
    canvas.SetFont(font);
    canvas.SetTextColour(Rgb{0, 0, 0});
    canvas.SetTextAlign(TextAlignCenter | TextAlignTop);
    canvas.SetBackgroundMode(BackgroundMode::Transparent);
    // x is the middle of the page and y is 0, the top of the printable area that page describes.
    canvas.TextOut({page.width / 2, 0}, ExpandCaption(settings.caption, facts));
}

} // namespace corvane
