/*
 * Measures text through canvas text metrics over a QPainter canvas that draws, unsmoothed, on a
 * private 1x1 image; Another builds a separate measurer with the same default face.
 */
#include "render/qt/font_text_metrics.h"

namespace corvane {

// Members are built in declaration order: the image first, then the canvas painting on it, then
// the metrics over the canvas.
FontTextMetrics::FontTextMetrics(std::string defaultFace)
    : m_image(1, 1, QImage::Format_RGB888), m_canvas(&m_image, QPainterCanvas::Antialiasing::Off),
      m_metrics(m_canvas, std::move(defaultFace))
{
}

double FontTextMetrics::Advance(std::string_view utf8, std::string_view styleFace, const MtextFormat &format)
{
    return m_metrics.Advance(utf8, styleFace, format);
}

double FontTextMetrics::LineWidth(std::string_view utf8, std::string_view styleFace)
{
    return m_metrics.LineWidth(utf8, styleFace);
}

std::unique_ptr<TextMetrics> FontTextMetrics::Another() const
{
    return std::make_unique<FontTextMetrics>(m_metrics.DefaultFace());
}

} // namespace corvane
