#pragma once

#include "dxf/drawing_database.h"
#include "render/render_options.h"
#include "render/canvas.h"
#include "render/view_transform.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <functional>
#include <memory>
#include <vector>

namespace corvane {

// Thrown by the drawers when the caller asked a render to stop; the render driver catches it.
struct RenderCancelled {};

// How many instances of block records one render may visit, so that a drawing of millions of
// inserts of large blocks (or one insert of a million array cells) always ends. Real drawings
// stay far below it.
struct InstanceBudget {
    static constexpr size_t DefaultInstances = 5'000'000;
    size_t remaining = DefaultInstances;
    // Set when it ran out: what the picture leaves out, for the user.
    std::optional<std::string> exhausted;

    // Takes `count` from what remains; false once it runs out, when the first to find it so
    // notes what is left out (leftOut() gives the words).
    template <typename LeftOut>
    bool Spend(size_t count, LeftOut &&leftOut)
    {
        if (remaining >= count) {
            remaining -= count;
            return true;
        }
        remaining = 0;
        if (!exhausted)
            exhausted = leftOut();
        return false;
    }
};

// Where one instance of a block lands in a pass: the view window's verdict on it (see
// InstanceCulling) and the device rows its placed box spans.
struct PlacedInstance {
    static constexpr uint8_t Unknown = 255;
    uint8_t visibility = Unknown;
    float top = 0;
    float bottom = 0;
};

// What the walk over the instances of a block needs of one insert, kept so that later records
// of the block need not read the insert again.
struct InsertRun {
    uint32_t order = 0; // Insert::order
    uint32_t cells = 0; // of its array
    double scaleX = 0;  // the size of its X scale, which widens polylines
};

// Where the instances of one block land in a pass, and the inserts they come from.
struct PlacedBlock {
    std::vector<PlacedInstance> cells; // one per instance, in the order ForEachInstance meets them
    std::vector<InsertRun> inserts;    // one per insert drawing the block, in list order
};

class ModelBitmap;       // render/viewport_drawer.h
class CanvasTextMetrics; // render/canvas_text_metrics.h

// How the viewport pass shows the model inside each viewport: drawn into the model bitmap and
// copied onto the target with stretching, or drawn straight onto the target as vectors, clipped
// to the viewport, for targets that keep vectors (metafiles).
enum class ViewportContent { ModelBitmap, Vectors };

// What every drawer works with during one pass over the entity lists. Drawing only reads the
// database, so several renders of one drawing may run at once.
struct DrawContext {
    const DrawingDatabase &db;
    const RenderOptions &options;
    const ViewTransform &view;
    Canvas &canvas;                  // the canvas DrawAllEntities was given
    Canvas *modelCanvas = nullptr;   // receives model-space entities during the viewport pass
    int screenDpi = 96;              // of the view bitmap; line weights are sized by it
    bool viewportPass = false;
    const std::atomic<bool> *cancel = nullptr;
    // Where the viewport pass draws the model of each viewport; raster targets provide one. Without
    // it, viewports show their outlines only.
    ModelBitmap *modelBitmap = nullptr;
    ViewportContent viewportContent = ViewportContent::ModelBitmap;
    // Shared by every pass of one render; none: no limit.
    InstanceBudget *instanceBudget = nullptr;
    // The viewport whose model the viewport pass is drawing: the layers it freezes stay hidden.
    const Viewport *viewport = nullptr;
    // The top-level records and inserts this pass draws, by their place in the file
    // (EntityCommon::order, Insert::order): those in [orderLow, orderHigh). Wipeouts split a
    // drawing into such passes, so that each covers what the passes before it drew.
    uint32_t orderLow = 0;
    uint32_t orderHigh = UINT32_MAX;
    bool InOrderBand(uint32_t order) const { return order >= orderLow && order < orderHigh; }
    // Character advances measured for laying out MTEXT, one set per canvas drawn on, kept for
    // the whole pass so that each character of each font is measured once.
    std::vector<std::shared_ptr<CanvasTextMetrics>> textMetrics{};
    // Where the instances of each block land, in the order ForEachInstance meets them, worked
    // out for the first record of the block drawn and kept for the others: a block of many
    // records places each insert once. At most MaxPlacedInstances in all.
    std::unordered_map<const Block *, PlacedBlock> placedInstances{};
    size_t placedInstanceCount = 0;
    static constexpr size_t MaxPlacedInstances = size_t{1} << 20;
    // The widest pen a layer's line weight gives in this pass, and whether any layer is switched
    // off, worked out when first asked (LearnLayerPens); -1 until then.
    int widestLayerPen = -1;
    int anyLayerOff = -1;
    // The turns of block points this pass worked out, for the instances placed alike.
    TurnMemo turns{};

    // Called by long loops now and then.
    void CheckCancel() const
    {
        if (cancel && cancel->load(std::memory_order_relaxed))
            throw RenderCancelled{};
    }
};

} // namespace corvane
