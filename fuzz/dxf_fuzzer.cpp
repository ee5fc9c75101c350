// Loads arbitrary bytes as a DXF drawing and renders what was read onto a canvas that keeps
// nothing: model space and layouts, viewports drawn as vectors, at a small size, so that every
// value a file carries reaches the parsers, the extents, the view planning and the drawers. The
// bytes are loaded a second time with the ENTITIES section read in two parts at once, which must
// give the same database and report.

#include "dxf/drawing_database.h"
#include "dxf/load_dxf.h"
#include "null_canvas.h"
#include "render/render_driver.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// What a load gave, in one string: each list's records by number, block and layer, the inserts,
// the extents and the report.
std::string Summary(corvane::DrawingDatabase &db, const corvane::LoadReport &report)
{
    std::string out = report.error ? report.error->Message() : std::string("complete");
    for (const std::string &warning : report.warnings)
        out += "\n" + warning;
    for (const std::string &name : report.unsupportedNames)
        out += "\n?" + name;
    db.ForEachBlockContentList([&](const auto &list) {
        out += "\n" + std::to_string(list.Size()) + ":";
        for (const auto &record : list)
            out += std::to_string(record.order) + "/" + record.blockName.Str() + "/" + record.layer.Str() + " ";
    });
    out += "\ninserts:";
    for (const corvane::Insert &insert : db.inserts)
        out += std::to_string(insert.order) + "/" + insert.insertedBlock.Str() + " ";
    const corvane::Box &e = db.drawingExtents;
    out += "\n" + std::to_string(e.minX) + " " + std::to_string(e.minY) + " " + std::to_string(e.maxX) + " " +
           std::to_string(e.maxY);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    corvane::DrawingDatabase db;
    corvane::LoadOptions load;
    // Budgets small enough that a hostile fan-out of copies or instances ends within the time
    // an input may take, large enough for the blocks of real drawings; the program's own
    // budgets are tested by the hostile-input table.
    load.copyBudget = size_t{4} << 20;
    const corvane::LoadReport report = corvane::LoadDxfText(text, "fuzz.dxf", db, load);
    {
        corvane::DrawingDatabase parts;
        corvane::LoadOptions twoThreads = load;
        twoThreads.threads = 2;
        twoThreads.splitFrom = 0;
        const corvane::LoadReport partsReport = corvane::LoadDxfText(text, "fuzz.dxf", parts, twoThreads);
        if (Summary(parts, partsReport) != Summary(db, report)) {
            std::fprintf(stderr, "a load on two threads differs from the load on one\n");
            std::abort();
        }
    }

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
