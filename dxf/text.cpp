#include "dxf/text.h"

#include "dxf/drawing_database.h"
#include "dxf/parse_state.h"
#include "dxf/dxf_reader.h"
#include "dxf/text_codes.h"
#include "dxf/text_layout.h"

#include <algorithm>
#include <cmath>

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
    ps.Warn("the " + std::string(kind) + " at line " + std::to_string(r.Position().line) +
            " holds more text than is kept (" + std::to_string(MaxTextBytes / 1024) + " KB for TEXT, " +
            std::to_string(MaxMtextBytes / 1024) + " KB for MTEXT); the rest is left out.");
    return value.substr(0, cut);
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
        GrowTextBox(ps.entityBox, t, ps.metrics);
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
    // 0.3183098861827565 is the reciprocal of the pi the insert's degrees were converted with,
    // so that the turn comes back in whole degrees.
    t.rotationDeg = static_cast<float>(t.rotationDeg + placement.rotation * 180 * 0.3183098861827565);
    GrowTextBox(ps.entityBox, t, ps.metrics);
}

} // namespace corvane
