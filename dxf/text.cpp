#include "dxf/text.h"

#include "dxf/drawing_database.h"
#include "dxf/parse_state.h"
#include "dxf/dxf_reader.h"

#include <algorithm>
#include <cmath>

namespace corvane {

void GrowTextBox(Box &box, const Text1 &t)
{
    // An estimate: characters 0.8 of the height wide, half a height of descent and half a
    // height above the capitals, laid out from the point the justification names and turned
    // with the text.
    const double width = static_cast<double>(CharacterCount(t.text)) * t.height * 0.8;
    const double h = t.height;
    double anchorX = t.alignX;
    double anchorY = t.alignY;
    double left = 0;
    double right = width;
    switch (t.hJustify) {
    case 1:
    case 4: left = -width / 2; right = width / 2; break;
    case 2: left = -width; right = 0; break;
    case 3:
    case 5:
        // Aligned and fit text runs from the first point to the second.
        anchorX = t.insertX;
        anchorY = t.insertY;
        right = std::max(std::hypot(t.alignX - t.insertX, t.alignY - t.insertY), 0.0);
        break;
    default:
        anchorX = t.insertX;
        anchorY = t.insertY;
        break;
    }
    if (t.hJustify == 0 && t.vJustify == 0) {
        anchorX = t.insertX;
        anchorY = t.insertY;
    }
    double bottom = -0.5 * h;
    double top = 1.5 * h;
    switch (t.hJustify == 5 || t.hJustify == 3 ? 0 : t.vJustify) {
    case 2: bottom = -h; top = h; break;
    case 3: bottom = -1.5 * h; top = 0.5 * h; break;
    default: break;
    }
    const double angle = t.rotationDeg * 3.14159265358979323846 / 180;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    for (const double x : {left, right}) {
        for (const double y : {bottom, top})
            box.Grow(anchorX + x * c - y * s, anchorY + x * s + y * c);
    }
}

void ParseText(ParseContext &ctx)
{
    DxfReader &r = ctx.reader;
    DrawingDatabase &db = ctx.db;
    ParseState &ps = ctx.state;
    Text1 t;
    static_cast<EntityCommon &>(t) = DefaultCommon(db);
    t.style = db.names.Intern("STANDARD");
    bool invisible = false;
    bool hasAlignX = false;
    bool hasAlignY = false;
    int32_t attributeFlags = 0;
    ps.entityBox.Reset();
    const std::string_view next = r.ReadRecordGroups("a TEXT entity", [&](int code) {
        switch (code) {
        case 10: t.insertX = r.ValueDouble() - ps.blockBaseX; break;
        case 20: t.insertY = r.ValueDouble() - ps.blockBaseY; break;
        case 40: t.height = static_cast<float>(r.ValueDouble()); break;
        case 1: t.text = r.ValueText(); break;
        case 50: t.rotationDeg = static_cast<float>(r.ValueDouble()); break;
        case 41: t.widthFactor = static_cast<float>(r.ValueDouble()); break;
        case 51: t.oblique = static_cast<float>(r.ValueDouble()); break;
        case 7: t.style = db.names.Intern(r.Value()); break;
        case 71: t.generationFlags = r.ValueInt(); break;
        case 72: t.hJustify = r.ValueInt(); break;
        case 73: t.vJustify = r.ValueInt(); break;
        case 11: t.alignX = r.ValueDouble() - ps.blockBaseX; hasAlignX = true; break;
        case 21: t.alignY = r.ValueDouble() - ps.blockBaseY; hasAlignY = true; break;
        case 70: attributeFlags = r.ValueInt(); break;
        default: ReadCommonGroup(ctx, t, invisible); break;
        }
    });
    // The attributes of an invisible insert end with its SEQEND.
    const bool endOfAttributes = next == "SEQEND";
    if (!t.text.empty() && attributeFlags != 1 && !invisible && !ps.attributeSuppression) {
        if (!hasAlignX)
            t.alignX = t.insertX;
        if (!hasAlignY)
            t.alignY = t.insertY;
        GrowTextBox(ps.entityBox, t);
        t.blockName = ps.currentBlockName;
        db.texts.Append(std::move(t));
    }
    if (endOfAttributes)
        ps.attributeSuppression = false;
}

void PlaceForInsert(Text1 &t, const InsertPlacement &placement, ParseState &ps)
{
    ps.PlaceAndGrow(placement, t.insertX, t.insertY);
    ps.PlaceAndGrow(placement, t.alignX, t.alignY);
    // Heights and widths are sizes: a mirroring insert does not make them negative.
    t.height = static_cast<float>(t.height * std::abs(placement.scaleY));
    t.widthFactor = static_cast<float>(t.widthFactor * std::abs(placement.scaleX));
    // 0.3183098861827565 is the reciprocal of the pi the insert's degrees were converted with,
    // so that the turn comes back in whole degrees.
    t.rotationDeg = static_cast<float>(t.rotationDeg + placement.rotation * 180 * 0.3183098861827565);
}

} // namespace corvane
