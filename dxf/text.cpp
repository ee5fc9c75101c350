#include "dxf/text.h"

#include "dxf/drawing_database.h"
#include "dxf/parse_state.h"
#include "dxf/dxf_reader.h"
#include "dxf/ocs.h"
#include "dxf/text_codes.h"
#include "dxf/text_layout.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace corvane {

std::string_view CappedValue(ParseState &ps, const DxfReader &r, size_t limit, std::string_view kind)
{
    std::string_view value = r.Value();
    if (value.size() <= limit)
        return value;
    // Back to the start of a UTF-8 sequence: continuation bytes are 10xxxxxx.
    size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80)
        --cut;
    ps.Warn("the " + std::string(kind) + " at line " + std::to_string(r.LineNumber()) +
            " holds more text than is kept (" + std::to_string(MaxTextBytes / 1024) + " KB for TEXT, " +
            std::to_string(MaxMtextBytes / 1024) + " KB for MTEXT); the rest is left out.");
    return value.substr(0, cut);
}

void PlaceTextInPlane(Text1 &t, const Ocs &ocs, double elevation, const ParseState &ps)
{
    if (ocs.IsWorld())
        return;
    ps.PlaceInPlane(ocs, t.insertX, t.insertY, elevation);
    ps.PlaceInPlane(ocs, t.alignX, t.alignY, elevation);
    double dx = 0, dy = 0;
    const double radians = t.rotationDeg * 3.14159265358979323846 / 180;
    ocs.VectorToWorld(std::cos(radians), std::sin(radians), dx, dy);
    double degrees = std::atan2(dy, dx) * 180 / 3.14159265358979323846;
    if (ocs.Mirrors()) {
        // Seen from below the text reads mirrored: it runs the way its plane's X axis shows,
        // its letters reversed, which is a backward text turned half round. Aligned and fit
        // texts take their direction from their points, which swap instead.
        t.generationFlags ^= TextBackward;
        if (t.hJustify == 3 || t.hJustify == 5) {
            std::swap(t.insertX, t.alignX);
            std::swap(t.insertY, t.alignY);
        }
        degrees += 180;
    }
    t.rotationDeg = static_cast<float>(std::fmod(degrees + 360, 360));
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
    Extrusion extrusion;
    double elevation = 0;
    ps.entityBox.Reset();
    const std::string_view next = r.ReadRecordGroups("a TEXT entity", [&](int code) {
        switch (code) {
        case 10: t.insertX = r.ValueDouble() - ps.blockBaseX; break;
        case 20: t.insertY = r.ValueDouble() - ps.blockBaseY; break;
        case 40: t.height = static_cast<float>(r.ValueDouble()); break;
        // Escapes and special characters are decoded once, here, so that the box is measured on
        // the characters that will be drawn.
        case 1:
            t.text = DecodeSpecialChars(StripFormatCodes(r.Decoder().Decode(CappedValue(ps, r, MaxTextBytes, "TEXT"))));
            break;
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
        case 30: elevation = r.ValueDouble(); break;
        case 210: case 220: case 230: extrusion.Take(code, r.ValueDouble()); break;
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
        PlaceTextInPlane(t, Ocs(extrusion), elevation, ps);
        Box ink;
        GrowTextBox(ink, t, ps.metrics);
        StoreInkReach(ink, t.inkLow, t.inkHigh);
        ps.entityBox.Merge(ink);
        t.blockName = ps.currentBlockName;
        db.texts.Append(std::move(t));
    }
    if (endOfAttributes)
        ps.attributeSuppression = false;
}

void PlaceForInsert(Text1 &t, const InsertPlacement &placement, ParseState &ps)
{
    ps.PlaceInCurrentBlock(placement, t.insertX, t.insertY);
    ps.PlaceInCurrentBlock(placement, t.alignX, t.alignY);
    // Heights and widths are sizes: a mirroring insert does not make them negative.
    t.height = static_cast<float>(t.height * std::abs(placement.scaleY));
    t.widthFactor = static_cast<float>(t.widthFactor * std::abs(placement.scaleX));
    if ((placement.scaleX < 0) != (placement.scaleY < 0)) {
        // A mirroring insert mirrors the text too, as a plane seen from below does.
        const double radians = t.rotationDeg * 3.14159265358979323846 / 180;
        double dx = std::cos(radians) * placement.scaleX, dy = std::sin(radians) * placement.scaleY;
        const double turned = std::atan2(dy, dx) + placement.rotation;
        t.generationFlags ^= TextBackward;
        if (t.hJustify == 3 || t.hJustify == 5) {
            std::swap(t.insertX, t.alignX);
            std::swap(t.insertY, t.alignY);
        }
        t.rotationDeg = static_cast<float>(std::fmod(turned * 180 / 3.14159265358979323846 + 540, 360));
    } else {
        // 0.3183098861827565 is the reciprocal of the pi the insert's degrees were converted
        // with, so that the turn comes back in whole degrees.
        t.rotationDeg = static_cast<float>(t.rotationDeg + placement.rotation * 180 * 0.3183098861827565);
    }
    GrowTextBox(ps.entityBox, t, ps.metrics);
}

} // namespace corvane
