#pragma once

#include "dxf/entity_common.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace corvane {

// One paper-space VIEWPORT that shows the model at a scale other than 1.
struct Viewport : EntityCommon {
    double centreX = 0;     // 10
    double centreY = 0;     // 20
    double vpWidth = 0;     // 40, in paper units
    double vpHeight = 0;    // 41
    int32_t viewportId = 0; // 69
    double viewCentreX = 0; // 12, or the third 1040 of the extended data
    double viewCentreY = 0; // 22, or the fourth 1040
    double viewHeight = 0;  // 45, or the second 1040: the model height shown
    std::vector<Name> frozenLayerHandles; // 341, the layers this viewport hides
    std::vector<Name> frozenLayers;       // their names, once the whole file is read, in order

    bool Freezes(std::string_view layer) const
    {
        const auto at = std::lower_bound(frozenLayers.begin(), frozenLayers.end(), layer,
                                         [](const Name &a, std::string_view b) { return a.View() < b; });
        return at != frozenLayers.end() && at->View() == layer;
    }
};

// Viewports without a view height, with a height of 0, or shown at scale 1 (the overall paper
// view) are not kept; their size still reaches the extents.
void ParseViewport(ParseContext &ctx);

// Gives every viewport the names of the layers its frozen-layer handles point at; handles of no
// layer are passed over. Called once every table is read.
void ResolveViewportLayers(DrawingDatabase &db);

} // namespace corvane
