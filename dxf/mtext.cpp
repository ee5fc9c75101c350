#include "dxf/mtext.h"

#include "dxf/arc.h"
#include "dxf/drawing_database.h"
#include "dxf/parse_state.h"
#include "dxf/text.h"
#include "dxf/dxf_reader.h"
#include "dxf/parse_state.h"
#include "dxf/text.h"
#include "dxf/text_layout.h"

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

constexpr double NoRotation = 999; // marks an MTEXT without group 50

// Drops every "\A0;", "\A1;" and "\A2;" in one pass.
std::string WithoutAlignmentCodes(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "\\A") == 0 && i + 3 < text.size() && text[i + 3] == ';' &&
            (text[i + 2] == '0' || text[i + 2] == '1' || text[i + 2] == '2')) {
            i += 3;
            continue;
        }
        out += text[i];
    }
    return out;
}

// The face an MTEXT's style names, for measuring; empty when the style has none.
std::string_view StyleFace(const DrawingDatabase &db, const Name &style)
{
    const TextStyle *found = FindTextStyle(db.textStyles, style);
    return found ? std::string_view(found->fontFile) : std::string_view();
}

} // namespace

std::string CleanMtext(std::string text)
{
    std::string cleaned;
    cleaned.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\' && i + 1 < text.size()) {
            // An escape keeps its next character, an escaped brace included.
            cleaned += c;
            cleaned += text[++i];
        } else if (c != '{' && c != '}') {
            cleaned += c;
        }
    }
    const size_t font = cleaned.find("\\f");
    const size_t end = cleaned.find(';');
    if (font != std::string::npos && end != std::string::npos && end > font)
        cleaned.erase(font, end - font + 1);
    return WithoutAlignmentCodes(cleaned);
}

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
    ps.entityBox.Reset();
    r.ReadRecordGroups("an MTEXT entity", [&](int code) {
        // Newer files append an "Embedded Object" after group 101 that repeats codes 10 to 73
        // with other meanings; the text's own values come before it.
        if (code == 101)
            embeddedObject = true;
        if (embeddedObject)
            return;
        switch (code) {
        case 10: m.insertX = r.ValueDouble() - ps.blockBaseX; break;
        case 20: m.insertY = r.ValueDouble() - ps.blockBaseY; break;
        case 11: m.directionX = r.ValueDouble(); break;
        case 21: m.directionY = r.ValueDouble(); break;
        case 40: m.height = r.ValueDouble(); break;
        case 41: m.refWidth = r.ValueDouble(); break;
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
        // Writers give this angle in degrees, whatever the format's own notes say; read as
        // radians, a rotation of 360 turned text by a quarter turn and more.
        case 50: m.rotationRad = r.ValueDouble() * 3.14159265358979323846 / 180; break;
        default: ReadCommonGroup(ctx, m, invisible); break;
        }
    });
    m.text = CleanMtext(r.Decoder().Decode(raw));

    if (m.rotationRad == NoRotation)
        m.rotationRad = DirectionAngle(m.directionX, m.directionY);
    if (m.text.empty() || invisible)
        return;
    GrowMtextBox(ps.entityBox, m, StyleFace(db, m.style), ps.metrics);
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
    GrowMtextBox(ps.entityBox, m, StyleFace(ps.db, m.style), ps.metrics);
}

} // namespace corvane
