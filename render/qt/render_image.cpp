#include "render/qt/render_image.h"

#include "render/bitmap_limits.h"
#include "render/viewport_drawer.h"

#include <optional>

namespace corvane {

namespace {

// The model bitmap of the viewport pass: a 24-bit QImage with its own QPainter canvas, made
// anew for each viewport at its size and marked with the resolution of the view bitmap, so that
// line weights and hatch patterns come out as they do on the sheet around it.
class QImageModelBitmap final : public ModelBitmap {
public:
    QImageModelBitmap(int screenDpi, QPainterCanvas::Antialiasing antialiasing)
        : m_dotsPerMetre(static_cast<int>(screenDpi / 0.0254 + 0.5)), m_antialiasing(antialiasing)
    {
    }

    Canvas *Begin(int width, int height) override
    {
        m_canvas.reset();
        m_image = QImage(width, height, QImage::Format_RGB888);
        if (m_image.isNull())
            return nullptr;
        m_image.setDotsPerMeterX(m_dotsPerMetre);
        m_image.setDotsPerMeterY(m_dotsPerMetre);
        return &m_canvas.emplace(&m_image, m_antialiasing);
    }

    RgbImageView Finish() override
    {
        // The painter ends with the canvas; only then do the pixels hold the whole picture.
        m_canvas.reset();
        if (m_image.isNull())
            return {};
        return {m_image.width(), m_image.height(), static_cast<int>(m_image.bytesPerLine()), m_image.constBits()};
    }

private:
    int m_dotsPerMetre;
    QPainterCanvas::Antialiasing m_antialiasing;
    QImage m_image;
    std::optional<QPainterCanvas> m_canvas;
};

} // namespace

RenderedImage RenderDrawing(const DrawingDatabase &db, const RenderOptions &renderOptions, const ImageRenderOptions &options)
{
    RenderedImage result;
    if (options.plan) {
        result.plan = *options.plan;
        result.plan.error = CheckBitmapSize(result.plan.width, result.plan.height);
    } else {
        result.plan = PlanRender(db, renderOptions, options.request);
    }
    if (result.plan.error) {
        result.error = result.plan.error;
        return result;
    }
    QImage image(result.plan.width, result.plan.height, QImage::Format_RGB888);
    if (image.isNull()) {
        result.error = "There is not enough memory for a picture of " + std::to_string(result.plan.width) + " x " +
                       std::to_string(result.plan.height) + " pixels.";
        return result;
    }
    // The view bitmap records the resolution its line weights were sized for.
    const int dotsPerMetre = static_cast<int>(options.screenDpi / 0.0254 + 0.5);
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    {
        const auto antialiasing =
            renderOptions.antialias ? QPainterCanvas::Antialiasing::On : QPainterCanvas::Antialiasing::Off;
        QPainterCanvas canvas(&image, antialiasing);
        QImageModelBitmap modelBitmap(options.screenDpi, antialiasing);
        InstanceBudget budget;
        DrawContext ctx{db, renderOptions, result.plan.view, canvas};
        ctx.instanceBudget = &budget;
        ctx.modelBitmap = &modelBitmap;
        ctx.screenDpi = options.screenDpi;
        ctx.cancel = options.cancel;
        try {
            RedrawDrawing(ctx, options.progress);
        } catch (const RenderCancelled &) {
            result.cancelled = true;
        }
        result.warning = budget.exhausted;
    }
    if (!result.cancelled)
        result.image = std::move(image);
    return result;
}

} // namespace corvane
