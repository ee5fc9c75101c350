#pragma once

#include "render/canvas_text_metrics.h"
#include "render/qt/qpainter_canvas.h"

#include <QImage>

#include <string>

namespace corvane {

// Text metrics from the fonts installed here, as the QPainter canvas draws them: what a load
// needs so that text boxes hold their ink in pictures, PDFs and prints alike. Needs a
// QGuiApplication.
class FontTextMetrics final : public TextMetrics {
public:
    explicit FontTextMetrics(std::string defaultFace);

    double Advance(std::string_view utf8, std::string_view styleFace, const MtextFormat &format) override;
    double LineWidth(std::string_view utf8, std::string_view styleFace) override;
    std::unique_ptr<TextMetrics> Another() const override;

private:
    QImage m_image;
    QPainterCanvas m_canvas;
    CanvasTextMetrics m_metrics;
};

} // namespace corvane
