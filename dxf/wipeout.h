#pragma once

#include "dxf/entity_common.h"
#include "dxf/insert.h"

#include <utility>
#include <vector>

namespace corvane {

// One WIPEOUT: an area filled with the background, in drawing order, so that it hides what was
// drawn before it. Its outline comes from its clip boundary, given in the pixels of an image
// placed at the insertion point (10) with one pixel's U and V vectors (11, 12) and a size in
// pixels (13): a rectangle of two opposite corners (clip type 71 = 1) or a polygon (71 = 2) of
// the 14 vertices, whose pixel origin is the image's top-left corner. Without clip vertices the
// whole image is the outline.
struct Wipeout : EntityCommon {
    std::vector<std::pair<double, double>> outline; // closed implicitly; block coordinates
};

void ParseWipeout(ParseContext &ctx);
void PlaceForInsert(Wipeout &wipeout, const InsertPlacement &placement, ParseState &ps);

// The WIPEOUTVARIABLES object of the OBJECTS section: its group 70 says whether frames show.
void ParseWipeoutVariables(ParseContext &ctx);

} // namespace corvane
