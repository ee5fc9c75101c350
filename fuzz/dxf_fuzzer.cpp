// Loads arbitrary bytes as a DXF drawing and renders what was read onto a canvas that keeps
// nothing: model space and layouts, viewports drawn as vectors, at a small size, so that every
// value a file carries reaches the parsers, the extents, the view planning and the drawers.

#include "dxf/drawing_database.h"
#include "dxf/load_dxf.h"
#include "null_canvas.h"
#include "render/render_driver.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    corvane::DrawingDatabase db;
    corvane::LoadOptions load;
    // Budgets small enough that a hostile fan-out of copies or instances ends within the time
    // an input may take, large enough for the blocks of real drawings; the program's own
    // budgets are tested by the hostile-input table.
    load.copyBudget = size_t{4} << 20;
    (void)corvane::LoadDxfText(text, "fuzz.dxf", db, load);

    corvane::RenderOptions options;
    options.size = 3;
    options.width = 320;
    options.height = 240;
    const corvane::RenderPlan plan = corvane::PlanRender(db, options, corvane::RenderRequest{});
    if (plan.error)
        return 0;
    corvane::fuzz::NullCanvas canvas;
    corvane::InstanceBudget budget;
    budget.remaining = 100'000;
    corvane::DrawContext ctx{db, options, plan.view, canvas};
    ctx.instanceBudget = &budget;
    ctx.viewportContent = corvane::ViewportContent::Vectors;
    try {
        corvane::RedrawDrawing(ctx);
    } catch (const corvane::RenderCancelled &) {
    }
    return 0;
}
