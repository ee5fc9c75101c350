#include "render/canvas_text_metrics.h"

namespace corvane {

namespace {

// Texts are measured at a large size, where hinting no longer rounds advances, then scaled; the
// drawers give a text of height h a character height of 1.3 h.
constexpr int ReferenceHeight = 1000;
constexpr double EmPerHeight = 1.3;
} // namespace

CanvasTextMetrics::CanvasTextMetrics(Canvas &canvas, std::string defaultFace)
    : m_canvas(canvas), m_defaultFace(std::move(defaultFace))
{
}

std::string CanvasTextMetrics::StyleFace(std::string_view styleFace) const
{
    return !styleFace.empty() && m_canvas.IsFontAvailable(styleFace) ? std::string(styleFace) : m_defaultFace;
}

FontDesc CanvasTextMetrics::RunFont(Canvas &canvas, const FontDesc &base, const MtextFormat &format)
{
    FontDesc font = base;
    if (!format.face.empty() && canvas.IsFontAvailable(format.face))
        font.face = format.face;
    font.weight = format.bold ? 700 : 400;
    font.italic = format.italic;
    font.underline = format.underline;
    font.strikeOut = format.strike;
    return font;
}

double CanvasTextMetrics::Advance(std::string_view utf8, std::string_view styleFace, const MtextFormat &format)
{
    if (utf8.empty())
        return 0;
    FontDesc base;
    base.face = StyleFace(styleFace);
    FontDesc font = RunFont(m_canvas, base, format);
    font.height = -static_cast<int>(ReferenceHeight * EmPerHeight);
    if (!(m_canvas.CurrentFont() == font))
        m_canvas.SetFont(font);
    return static_cast<double>(m_canvas.TextExtent(utf8).width) / ReferenceHeight;
}

double CanvasTextMetrics::LineWidth(std::string_view utf8, std::string_view styleFace)
{
    if (utf8.empty())
        return 0;
    return Advance(utf8, styleFace, MtextFormat{}) * TextWidthAllowance + TextOverhangAllowance;
}

} // namespace corvane
