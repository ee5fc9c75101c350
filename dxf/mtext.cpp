#include "dxf/mtext.h"

#include "dxf/arc.h"
#include "dxf/drawing_database.h"
#include "dxf/parse_state.h"
#include "dxf/dxf_reader.h"

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

constexpr double NoRotation = 999; // marks an MTEXT without group 50

void EraseAll(std::string &text, std::string_view code)
{
    for (size_t at = text.find(code); at != std::string::npos; at = text.find(code, at))
        text.erase(at, code.size());
}

// The four corners of an MTEXT's box: `w` along the text's direction, `h` across it (lines
// follow each other downwards), both placed by the attachment point.
void GrowMtextBox(Box &box, const Mtext &m, double w, double h, double angle)
{
    const double dx = std::cos(angle);
    const double dy = std::sin(angle);
    const int column = (m.attachment - 1) % 3; // left, centre, right
    const int row = (m.attachment - 1) / 3;    // top, middle, bottom
    const bool known = m.attachment >= 1 && m.attachment <= 9;
    const double left = !known || column == 0 ? 0 : column == 1 ? -w / 2 : -w;
    const double below = !known || row == 0 ? h : row == 1 ? h / 2 : 0; // extent below the point
    for (const double along : {left, left + w}) {
        for (const double down : {below - h, below}) {
            // "Down" is the direction a quarter turn clockwise from the text's.
            box.Grow(m.insertX + along * dx + down * dy, m.insertY + along * dy - down * dx);
        }
    }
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
    EraseAll(cleaned, "\\A0;");
    EraseAll(cleaned, "\\A1;");
    EraseAll(cleaned, "\\A2;");
    return cleaned;
}

MtextLines CountMtextLines(std::string_view text)
{
    MtextLines lines;
    if (text.empty())
        return lines;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find("\\P", start);
        const std::string_view piece = text.substr(start, end == std::string_view::npos ? text.npos : end - start);
        lines.longest = std::max(lines.longest, CharacterCount(piece));
        ++lines.count;
        if (end == std::string_view::npos)
            break;
        start = end + 2;
    }
    return lines;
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
        case 3: raw += r.Value(); break;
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

    m.wrapWidth = std::max(m.refWidth, 0.0);
    const MtextLines lines = CountMtextLines(m.text);
    const double longest = static_cast<double>(lines.longest);
    if (m.refWidth < 0.0001)
        m.refWidth = longest * m.height * 0.7;
    if (longest * m.height < m.refWidth)
        m.refWidth = longest * m.height;
    const double angle = DirectionAngle(m.directionX, m.directionY);
    if (m.rotationRad == NoRotation)
        m.rotationRad = angle;

    if (lines.count == 0 || invisible)
        return;
    // Lines longer than the width the file gives wrap when drawn; their count is estimated with
    // characters 0.8 of the height wide, as for single-line text.
    double lineCount = static_cast<double>(lines.count);
    if (m.wrapWidth > 0 && m.height > 0) {
        const std::string_view all = m.text;
        for (size_t start = 0; start <= all.size();) {
            size_t end = all.find("\\P", start);
            if (end == std::string_view::npos)
                end = all.size();
            const double width = static_cast<double>(CharacterCount(all.substr(start, end - start))) * m.height * 0.8;
            lineCount += std::max(0.0, std::ceil(width / m.wrapWidth) - 1);
            start = end + 2;
        }
    }
    GrowMtextBox(ps.entityBox, m, m.refWidth, lineCount * m.height * 1.7, m.rotationRad);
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
    m.wrapWidth *= sx;
    m.charWidth *= sx;
    m.textHeightTotal *= sy;
    const std::string_view text = m.text;
    const double backslashes =
        text.empty() ? 0 : static_cast<double>(std::count(text.begin(), text.end() - 1, '\\'));
    GrowMtextBox(ps.entityBox, m, m.refWidth, (backslashes + 1) * m.height * 1.7, s);
}

} // namespace corvane
