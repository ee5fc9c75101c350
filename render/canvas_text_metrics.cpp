#include "render/canvas_text_metrics.h"

namespace corvane {

namespace {

// Texts are measured at a large size, where hinting no longer rounds advances, then scaled; the
// drawers give a text of height h a character height of 1.3 h.
constexpr int ReferenceHeight = 1000;
constexpr double EmPerHeight = 1.3;
// Small sizes round each advance to the pixel grid and glyphs may overhang their advance; this
// much more than the large-size advance covers both.
constexpr double WidthAllowance = 1.06;
constexpr double OverhangAllowance = 0.15; // in text heights

} // namespace

CanvasTextMetrics::CanvasTextMetrics(Canvas &canvas, std::string defaultFace)
    : m_canvas(canvas), m_defaultFace(std::move(defaultFace))
{
}

double CanvasTextMetrics::LineWidth(std::string_view utf8, std::string_view styleFace)
{
    if (utf8.empty())
        return 0;
    FontDesc font;
    font.face = !styleFace.empty() && m_canvas.IsFontAvailable(styleFace) ? std::string(styleFace) : m_defaultFace;
    font.height = -static_cast<int>(ReferenceHeight * EmPerHeight);
    if (!(m_canvas.CurrentFont() == font))
        m_canvas.SetFont(font);
    const double advance = static_cast<double>(m_canvas.TextExtent(utf8).width) / ReferenceHeight;
    return advance * WidthAllowance + OverhangAllowance;
}

} // namespace corvane
