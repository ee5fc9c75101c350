#include "dxf/mtext.h"

#include "dxf/arc.h"
#include "dxf/drawing_database.h"
#include "dxf/parse_state.h"
#include "dxf/text.h"
#include "dxf/dxf_reader.h"
#include "dxf/numbers.h"
#include "dxf/text_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace corvane {

namespace {

constexpr double NoRotation = 999; // marks an MTEXT without group 50

// The face an MTEXT's style names, for measuring; empty when the style has none.
std::string_view StyleFace(const DrawingDatabase &db, const Name &style)
{
    const TextStyle *found = FindTextStyle(db.textStyles, style);
    return found ? std::string_view(found->fontFile) : std::string_view();
}

} // namespace

double DirectionAngle(double x, double y)
{
    double angle = 0;
    if (x != 0)
        angle = std::atan(std::abs(y) / std::abs(x));
    else
        angle = y != 0 ? HalfPi : 0;
    if (x < 0 && y < 0) {
        angle += Pi;
    } else {
        if (x < 0)
            angle = Pi - angle;
        if (y < 0)
            angle = TwoPi - angle;
    }
    return angle;
}

namespace {

// A 1070 value read as a real, as the integer it stands for.
int32_t WholeValue(double value)
{
    return static_cast<int32_t>(WholeWithin(value, INT32_MIN, INT32_MAX));
}

// The column description older writers keep in the extended data of the first column's MTEXT:
// "ACAD_MTEXT_COLUMN_INFO_BEGIN", then pairs of a 1070 naming a group and the group's value
// (1070 or 1040), up to "..._END"; and "ACAD_MTEXT_DEFINED_HEIGHT_BEGIN" with the frame height.
class ColumnExtendedData {
public:
    void Take(DxfReader &r, Mtext &m)
    {
        const int code = r.GroupCode();
        if (code == 1000) {
            const std::string_view marker = r.Value();
            m_section = marker == "ACAD_MTEXT_COLUMN_INFO_BEGIN"      ? Section::ColumnInfo
                        : marker == "ACAD_MTEXT_DEFINED_HEIGHT_BEGIN" ? Section::DefinedHeight
                                                                      : Section::None;
            m_group = 0;
            return;
        }
        if (m_section == Section::None || (code != 1070 && code != 1040))
            return;
        const double value = r.ValueDoubleOr(0);
        if (m_group == 0) {
            if (code == 1070)
                m_group = WholeValue(value);
            return;
        }
        if (m_section == Section::DefinedHeight) {
            if (m_group == 46)
                m.definedHeight = value;
            m_group = 0;
            return;
        }
        switch (m_group) {
        case 75: m.columnType = static_cast<MtextColumns>(WholeValue(value)); break;
        case 76: m.columnCount = WholeValue(value); break;
        case 79: m.columnAutoHeight = value != 0; break;
        case 48: m.columnWidth = value; break;
        case 49: m.columnGutter = value; break;
        case 50:
            // The count of heights (1070), then the heights (1040).
            if (code == 1040) {
                m.columnHeights.push_back(value);
                return;
            }
            break;
        default: break;
        }
        m_group = 0;
    }

private:
    enum class Section { None, ColumnInfo, DefinedHeight };
    Section m_section = Section::None;
    int m_group = 0;
};

} // namespace

void ParseMtext(ParseContext &ctx)
{
    DxfReader &r = ctx.reader;
    DrawingDatabase &db = ctx.db;
    ParseState &ps = ctx.state;
    Mtext m;
    static_cast<EntityCommon &>(m) = DefaultCommon(db);
    m.style = db.names.Intern("STANDARD");
    m.rotationRad = NoRotation;
    bool invisible = false;
    std::string raw; // the chunks are joined before decoding: a split may cut a character
    bool capped = false;
    bool embeddedObject = false;
    ColumnExtendedData extended;
    ps.entityBox.Reset();
    r.ReadRecordGroups("an MTEXT entity", [&](int code) {
        // Newer files append an "Embedded Object" after group 101 that repeats codes 10 to 73
        // with other meanings: the text's own values come before it, its columns in it.
        if (code == 101)
            embeddedObject = true;
        if (code >= 1000) {
            extended.Take(r, m);
            return;
        }
        if (embeddedObject) {
            switch (code) {
            case 41: if (r.ValueDouble() > 0) m.definedHeight = r.ValueDouble(); break;
            case 71: m.columnType = static_cast<MtextColumns>(r.ValueInt()); break;
            case 72: m.columnCount = r.ValueInt(); break;
            case 44: m.columnWidth = r.ValueDouble(); break;
            case 45: m.columnGutter = r.ValueDouble(); break;
            case 73: m.columnAutoHeight = r.ValueBool(); break;
            case 46: m.columnHeights.push_back(r.ValueDouble()); break;
            default: break;
            }
            return;
        }
        switch (code) {
        case 10: m.insertX = r.ValueDouble() - ps.blockBaseX; break;
        case 20: m.insertY = r.ValueDouble() - ps.blockBaseY; break;
        case 11: m.directionX = r.ValueDouble(); break;
        case 21: m.directionY = r.ValueDouble(); break;
        case 40: m.height = r.ValueDouble(); break;
        case 41: m.refWidth = r.ValueDouble(); break;
        case 46: m.definedHeight = r.ValueDouble(); break;
        case 71: m.attachment = r.ValueInt(); break;
        case 72: m.drawingDirection = r.ValueInt(); break;
        case 1:
        case 3:
            // Text beyond a sane length is dropped, so that a hostile file cannot make the
            // text and its layout take gigabytes.
            if (!capped) {
                const std::string_view chunk = CappedValue(ps, r, MaxMtextBytes - raw.size(), "MTEXT");
                capped = chunk.size() < r.Value().size();
                raw += chunk;
            }
            break;
        case 7: m.style = db.names.Intern(r.Value()); break;
        case 42: m.charWidth = r.ValueDouble(); break;
        case 43: m.textHeightTotal = r.ValueDouble(); break;
        case 44: m.lineSpacingFactor = r.ValueDouble(); break;
        case 73: m.lineSpacingStyle = r.ValueInt(); break;
        case 90: m.backgroundFlags = r.ValueInt(); break;
        case 63: m.backgroundColour = r.ValueInt(); break;
        case 421: m.backgroundTrueColour = TrueColourOf(r.ValueInt()); break;
        case 45: m.backgroundScale = r.ValueDouble(); break;
        // Writers give this angle in degrees, whatever the format's own notes say; read as
        // radians, a rotation of 360 turned text by a quarter turn and more.
        case 50: m.rotationRad = r.ValueDouble() * 3.14159265358979323846 / 180; break;
        default: ReadCommonGroup(ctx, m, invisible); break;
        }
    });
    m.text = r.Decoder().Decode(raw);

    if (m.rotationRad == NoRotation)
        m.rotationRad = DirectionAngle(m.directionX, m.directionY);
    if (m.text.empty() || invisible)
        return;
    Box ink;
    GrowMtextBox(ink, m, StyleFace(db, m.style), ps.metrics);
    StoreInkReach(ink, m.inkLow, m.inkHigh);
    ps.entityBox.Merge(ink);
    m.blockName = ps.currentBlockName;
    db.mtexts.Append(std::move(m));
}

void PlaceForInsert(Mtext &m, const InsertPlacement &placement, ParseState &ps)
{
    ps.PlaceInCurrentBlock(placement, m.insertX, m.insertY);
    const double s = m.rotationRad + placement.rotation;
    m.directionX = std::cos(s);
    m.directionY = std::sin(s);
    m.rotationRad = s;
    // Sizes stay sizes under a mirroring insert.
    const double sx = std::abs(placement.scaleX);
    const double sy = std::abs(placement.scaleY);
    m.height *= sy;
    m.refWidth *= sx;
    m.charWidth *= sx;
    m.textHeightTotal *= sy;
    m.definedHeight *= sy;
    m.columnWidth *= sx;
    m.columnGutter *= sx;
    for (double &height : m.columnHeights)
        height *= sy;
    GrowMtextBox(ps.entityBox, m, StyleFace(ps.db, m.style), ps.metrics);
}

} // namespace corvane
