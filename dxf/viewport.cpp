#include "dxf/viewport.h"

#include "dxf/drawing_database.h"
#include "dxf/dxf_reader.h"

namespace corvane {

void ParseViewport(ParseContext &ctx)
{
    DxfReader &r = ctx.reader;
    DrawingDatabase &db = ctx.db;
    Viewport v;
    static_cast<EntityCommon &>(v) = DefaultCommon(db);
    bool invisible = false;
    int extendedReals = 0;
    db.entityBox.Reset();
    r.ReadRecordGroups("a VIEWPORT entity", [&](int code) {
        switch (code) {
        case 10: v.centreX = r.ValueDouble() - db.blockBaseX; break;
        case 20: v.centreY = r.ValueDouble() - db.blockBaseY; break;
        case 40:
            v.vpWidth = r.ValueDouble();
            db.entityBox.GrowX(v.centreX - v.vpWidth / 2);
            db.entityBox.GrowX(v.centreX + v.vpWidth / 2);
            break;
        case 41:
            v.vpHeight = r.ValueDouble();
            db.entityBox.GrowY(v.centreY - v.vpHeight / 2);
            db.entityBox.GrowY(v.centreY + v.vpHeight / 2);
            break;
        case 69: v.viewportId = r.ValueInt(); break;
        case 12: v.viewCentreX = r.ValueDouble() - db.blockBaseX; break;
        case 22: v.viewCentreY = r.ValueDouble() - db.blockBaseY; break;
        case 45: v.viewHeight = r.ValueDouble(); break;
        case 1040:
            // Older files keep the view in extended data: height, then centre X and Y.
            switch (++extendedReals) {
            case 2: v.viewHeight = r.ValueDouble(); break;
            case 3: v.viewCentreX = r.ValueDouble() - db.blockBaseX; break;
            case 4: v.viewCentreY = r.ValueDouble() - db.blockBaseY; break;
            default: break;
            }
            break;
        default: ReadCommonGroup(ctx, v, invisible); break;
        }
    });
    if (invisible || v.vpHeight == 0)
        return;
    const double ratio = v.viewHeight / v.vpHeight;
    if (ratio > 0 && ratio != 1) {
        v.blockName = db.currentBlockName;
        db.viewports.Append(std::move(v));
    }
}

} // namespace corvane
