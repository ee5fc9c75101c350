#include "render/qt/render_image.h"

namespace corvane {

RenderedImage RenderDrawing(DrawingDatabase &db, const Settings &settings, const ImageRenderOptions &options)
{
    RenderedImage result;
    result.plan = PlanRender(db, settings, options.request);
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
            settings.options.antialias ? QPainterCanvas::Antialiasing::On : QPainterCanvas::Antialiasing::Off;
        QPainterCanvas canvas(&image, antialiasing);
        DrawContext ctx{db, settings, result.plan.view, canvas};
        ctx.screenDpi = options.screenDpi;
        ctx.systemColours = &options.systemColours;
        ctx.cancel = options.cancel;
        try {
            RedrawDrawing(ctx, ResolveWindowsColour(settings.main.bgColor, options.systemColours), options.progress);
        } catch (const RenderCancelled &) {
            result.cancelled = true;
        }
    }
    if (!result.cancelled)
        result.image = std::move(image);
    return result;
}

} // namespace corvane
