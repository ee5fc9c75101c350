#include "render/canvas_text_metrics.h"

#include "dxf/text_encoding.h"

namespace corvane {

namespace {

// Characters are measured at a large size, where hinting no longer rounds advances, then scaled;
// the drawers give a text of height h a character height of 1.3 h.
constexpr int ReferenceHeight = 1000;
constexpr double EmPerHeight = 1.3;
// Small sizes round each advance to the pixel grid and glyphs may overhang their advance; this
// much more than the large-size advance covers both.
constexpr double WidthAllowance = 1.06;
constexpr double OverhangAllowance = 0.15; // in text heights

// The next code point of UTF-8 text, or U+FFFD for a broken sequence; moves `at` past it.
char32_t NextCodePoint(std::string_view text, size_t &at)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    const int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
    if (length == 0 || at + static_cast<size_t>(length) > text.size()) {
        ++at;
        return 0xFFFD;
    }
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

const std::string &CanvasTextMetrics::FaceFor(std::string_view styleFace)
{
    if (styleFace.empty())
        return m_defaultFace;
    auto found = m_faces.find(std::string(styleFace));
    if (found == m_faces.end()) {
        const bool installed = m_canvas.IsFontAvailable(styleFace);
        found = m_faces.emplace(std::string(styleFace), installed ? std::string(styleFace) : m_defaultFace).first;
    }
    return found->second;
}

double CanvasTextMetrics::Advance(const std::string &face, char32_t character)
{
    auto &advances = m_advances[face];
    if (const auto found = advances.find(character); found != advances.end())
        return found->second;
    FontDesc font;
    font.face = face;
    font.height = -static_cast<int>(ReferenceHeight * EmPerHeight);
    if (!(m_canvas.CurrentFont() == font))
        m_canvas.SetFont(font);
    std::string utf8;
    AppendUtf8(utf8, character);
    const double advance = static_cast<double>(m_canvas.TextExtent(utf8).width) / ReferenceHeight;
    advances.emplace(character, advance);
    return advance;
}

double CanvasTextMetrics::LineWidth(std::string_view utf8, std::string_view styleFace)
{
    if (utf8.empty())
        return 0;
    const std::string &face = FaceFor(styleFace);
    double advance = 0;
    for (size_t at = 0; at < utf8.size();)
        advance += Advance(face, NextCodePoint(utf8, at));
    return advance * WidthAllowance + OverhangAllowance;
}

} // namespace corvane
