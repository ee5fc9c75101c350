#include "dxf/text.h"

#include "dxf/drawing_database.h"
#include "dxf/dxf_reader.h"

#include <cmath>

namespace corvane {

void ParseText(ParseContext &ctx)
{
    DxfReader &r = ctx.reader;
    DrawingDatabase &db = ctx.db;
    Text1 t;
    static_cast<EntityCommon &>(t) = DefaultCommon(db);
    t.style = db.names.Intern("STANDARD");
    bool invisible = false;
    bool hasAlignX = false;
    bool hasAlignY = false;
    int32_t attributeFlags = 0;
    db.entityBox.Reset();
    const std::string_view next = r.ReadRecordGroups("a TEXT entity", [&](int code) {
        switch (code) {
        case 10: t.insertX = r.ValueDouble() - db.blockBaseX; break;
        case 20: t.insertY = r.ValueDouble() - db.blockBaseY; break;
        case 40: t.height = static_cast<float>(r.ValueDouble()); break;
        case 1: t.text = r.ValueText(); break;
        case 50: t.rotationDeg = static_cast<float>(r.ValueDouble()); break;
        case 41: t.widthFactor = static_cast<float>(r.ValueDouble()); break;
        case 51: t.oblique = static_cast<float>(r.ValueDouble()); break;
        case 7: t.style = db.names.Intern(r.Value()); break;
        case 71: t.generationFlags = r.ValueInt(); break;
        case 72: t.hJustify = r.ValueInt(); break;
        case 73: t.vJustify = r.ValueInt(); break;
        case 11: t.alignX = r.ValueDouble() - db.blockBaseX; hasAlignX = true; break;
        case 21: t.alignY = r.ValueDouble() - db.blockBaseY; hasAlignY = true; break;
        case 70: attributeFlags = r.ValueInt(); break;
        default: ReadCommonGroup(ctx, t, invisible); break;
        }
    });
    // The attributes of an invisible insert end with its SEQEND.
    const bool endOfAttributes = next == "SEQEND";
    if (!t.text.empty() && attributeFlags != 1 && !invisible && !db.attributeSuppression) {
        if (!hasAlignX)
            t.alignX = t.insertX;
        if (!hasAlignY)
            t.alignY = t.insertY;
        // An estimate: characters 0.8 of the height wide, ascent and descent around the line.
        db.entityBox.Grow(t.insertX, t.insertY);
        db.entityBox.Grow(t.alignX, t.alignY);
        db.entityBox.GrowX(t.insertX + static_cast<double>(CharacterCount(t.text)) * t.height * 0.8);
        db.entityBox.GrowY(t.insertY + t.height * 1.5);
        db.entityBox.GrowY(t.insertY - t.height * 0.5);
        t.blockName = db.currentBlockName;
        db.texts.Append(std::move(t));
    }
    if (endOfAttributes)
        db.attributeSuppression = false;
}

void PlaceForInsert(Text1 &t, const InsertPlacement &placement, DrawingDatabase &db)
{
    InsertTransform(placement, t.insertX, t.insertY, t.insertX, t.insertY);
    InsertTransform(placement, t.alignX, t.alignY, t.alignX, t.alignY);
    t.insertX -= db.blockBaseX;
    t.insertY -= db.blockBaseY;
    t.alignX -= db.blockBaseX;
    t.alignY -= db.blockBaseY;
    // Heights and widths are sizes: a mirroring insert does not make them negative.
    t.height = static_cast<float>(t.height * std::abs(placement.scaleY));
    t.widthFactor = static_cast<float>(t.widthFactor * std::abs(placement.scaleX));
    // 0.3183098861827565 is the reciprocal of the pi the insert's degrees were converted with,
    // so that the turn comes back in whole degrees.
    t.rotationDeg = static_cast<float>(t.rotationDeg + placement.rotation * 180 * 0.3183098861827565);
    db.entityBox.Grow(t.insertX, t.insertY);
    db.entityBox.Grow(t.alignX, t.alignY);
}

} // namespace corvane
