#include "dxf/wipeout.h"

#include "dxf/drawing_database.h"
#include "dxf/dxf_reader.h"
#include "dxf/parse_state.h"

#include <cmath>

namespace corvane {

namespace {

// A hostile file cannot make one outline longer than this.
constexpr size_t MaxOutlineVertices = 100'000;

} // namespace

void ParseWipeout(ParseContext &ctx)
{
    DxfReader &r = ctx.reader;
    DrawingDatabase &db = ctx.db;
    ParseState &ps = ctx.state;
    ps.entityBox.Reset();
    Wipeout w;
    static_cast<EntityCommon &>(w) = DefaultCommon(db);
    bool invisible = false;
    double insertX = 0, insertY = 0;
    double ux = 1, uy = 0, vx = 0, vy = 1;
    double width = 1, height = 1;
    int32_t clipType = 1;
    std::vector<std::pair<double, double>> clip;
    r.ReadRecordGroups("a WIPEOUT entity", [&](int code) {
        switch (code) {
        case 10: insertX = r.ValueDouble(); break;
        case 20: insertY = r.ValueDouble(); break;
        case 11: ux = r.ValueDouble(); break;
        case 21: uy = r.ValueDouble(); break;
        case 12: vx = r.ValueDouble(); break;
        case 22: vy = r.ValueDouble(); break;
        case 13: width = r.ValueDouble(); break;
        case 23: height = r.ValueDouble(); break;
        case 71: clipType = r.ValueInt(); break;
        case 14:
            if (clip.size() < MaxOutlineVertices)
                clip.emplace_back(r.ValueDouble(), 0);
            break;
        case 24:
            if (!clip.empty())
                clip.back().second = r.ValueDouble();
            break;
        default: ReadCommonGroup(ctx, w, invisible); break;
        }
    });
    if (invisible)
        return;
    if (!(std::isfinite(width) && width > 0))
        width = 1;
    if (!(std::isfinite(height) && height > 0))
        height = 1;
    // A rectangle of two corners, or no clip at all (the whole image), becomes four corners.
    if (clipType != 2 || clip.size() < 3) {
        if (clip.size() < 2)
            clip = {{-0.5, -0.5}, {width - 0.5, height - 0.5}};
        const auto [x0, y0] = clip.front();
        const auto [x1, y1] = clip[1];
        clip = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    }
    // Pixel (px, py) counts from the top-left corner to pixel centres; the image's bottom-left
    // corner is the insertion point. The point and vectors are the world's, as an image's are.
    for (const auto &[px, py] : clip) {
        const double a = px + 0.5, b = height - py - 0.5;
        double x = insertX + ux * a + vx * b;
        double y = insertY + uy * a + vy * b;
        x -= ps.blockBaseX;
        y -= ps.blockBaseY;
        if (!std::isfinite(x) || !std::isfinite(y))
            return;
        w.outline.emplace_back(x, y);
        ps.entityBox.Grow(x, y);
    }
    w.blockName = ps.currentBlockName;
    db.wipeouts.Append(std::move(w));
}

void PlaceForInsert(Wipeout &wipeout, const InsertPlacement &placement, ParseState &ps)
{
    for (auto &[x, y] : wipeout.outline)
        ps.PlaceAndGrow(placement, x, y);
}

void ParseWipeoutVariables(ParseContext &ctx)
{
    DxfReader &r = ctx.reader;
    DrawingDatabase &db = ctx.db;
    r.ReadRecordGroups("a WIPEOUTVARIABLES object", [&](int code) {
        if (code == 70)
            db.wipeoutFrame = r.ValueInt() != 0;
    });
}

} // namespace corvane
