/*
 * Measures text advances for layout by asking the canvas for the extent of each character in a
 * font whose em size is 1300 pixels, then dividing by 1000. This gives advances in multiples of
 * the text height: an extent of 650 pixels means 0.65 heights. The face comes from the style when
 * the canvas has it installed, and the default face otherwise, remembered per style name. Advances
 * are remembered per face, weight and slant, so each character is sent to the canvas once per
 * font.
 */
#include "render/canvas_text_metrics.h"

#include "dxf/text_encoding.h"

namespace corvane {

namespace {

// Characters are measured at a large size, where hinting no longer rounds advances, then scaled;
// the drawers give a text of height h a character height of 1.3 h.
constexpr int ReferenceHeight = 1000;
constexpr double EmPerHeight = 1.3;

// The next code point of UTF-8 text, or U+FFFD for a broken sequence; moves `at` past it.
char32_t NextCodePoint(std::string_view text, size_t &at)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    // Lead byte 0xxxxxxx gives 1 byte, 110xxxxx gives 2, 1110xxxx gives 3 and 11110xxx gives 4; a
    // continuation byte or 0xF8 and above gives 0.
    const int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
    // A bad lead byte, or a sequence cut off by the end of the text, skips only that one byte, so
    // decoding picks up again at the next byte.
    if (length == 0 || at + static_cast<size_t>(length) > text.size()) {
        ++at;
        return 0xFFFD;
    }
    // The mask keeps the payload bits of the lead byte (0x1F, 0x0F or 0x07). For example, C3 A9
    // gives (3 << 6) | 0x29 = U+00E9.
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (int i = 1; i < length; ++i)
        c = (c << 6) | (byte(at + static_cast<size_t>(i)) & 0x3F);
    at += static_cast<size_t>(length);
    return c;
}

} // namespace

CanvasTextMetrics::CanvasTextMetrics(Canvas &canvas, std::string defaultFace)
    : m_canvas(canvas), m_defaultFace(std::move(defaultFace))
{
}

std::string CanvasTextMetrics::StyleFace(std::string_view styleFace) const
{
    // An empty style face goes to the default face without asking the canvas.
    return !styleFace.empty() && m_canvas.IsFontAvailable(styleFace) ? std::string(styleFace) : m_defaultFace;
}

const std::string &CanvasTextMetrics::FaceFor(std::string_view styleFace)
{
    if (styleFace.empty())
        return m_defaultFace;
    // The canvas is asked once per style name. The returned reference stays valid because
    // unordered_map elements do not move when the map rehashes.
    auto found = m_faces.find(std::string(styleFace));
    if (found == m_faces.end())
        found = m_faces.emplace(std::string(styleFace), StyleFace(styleFace)).first;
    return found->second;
}

FontDesc CanvasTextMetrics::RunFont(Canvas &canvas, const FontDesc &base, const MtextFormat &format)
{
    FontDesc font = base;
    if (!format.face.empty() && canvas.IsFontAvailable(format.face))
        font.face = format.face;
    // The base weight is always replaced: 700 for bold, 400 otherwise.
    font.weight = format.bold ? 700 : 400;
    font.italic = format.italic;
    font.underline = format.underline;
    font.strikeOut = format.strike;
    return font;
}

double CanvasTextMetrics::CharacterAdvance(Advances &advances, const FontDesc &font, char32_t character)
{
    if (const auto found = advances.find(character); found != advances.end())
        return found->second;
    // The canvas font is switched only on a cache miss, and only when it differs; the canvas keeps
    // that font afterwards.
    if (!(m_canvas.CurrentFont() == font))
        m_canvas.SetFont(font);
    std::string utf8;
    AppendUtf8(utf8, character);
    const double advance = static_cast<double>(m_canvas.TextExtent(utf8).width) / ReferenceHeight;
    advances.emplace(character, advance);
    return advance;
}

double CanvasTextMetrics::Advance(std::string_view utf8, std::string_view styleFace, const MtextFormat &format)
{
    if (utf8.empty())
        return 0;
    FontDesc base;
    base.face = FaceFor(styleFace);
    FontDesc font = RunFont(m_canvas, base, format);
    font.underline = font.strikeOut = false;
    // A negative height makes the em size 1.3 × 1000 = 1300 pixels, matching the 1.3 h character
    // height the drawers use.
    font.height = -static_cast<int>(ReferenceHeight * EmPerHeight);
    // Under- and strike-lines do not change advances: the key leaves them out.
    Advances &advances = m_advances[font.face + (font.weight >= 600 ? "|b" : "|") + (font.italic ? "i" : "")];
    double advance = 0;
    for (size_t at = 0; at < utf8.size();)
        advance += CharacterAdvance(advances, font, NextCodePoint(utf8, at));
    return advance;
}

double CanvasTextMetrics::LineWidth(std::string_view utf8, std::string_view styleFace)
{
    if (utf8.empty())
        return 0;
    // Default formatting, with the summed advance scaled by the width allowance and the overhang
    // allowance added.
    return Advance(utf8, styleFace, MtextFormat{}) * TextWidthAllowance + TextOverhangAllowance;
}

} // namespace corvane
