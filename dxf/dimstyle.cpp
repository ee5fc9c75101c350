/*
 * Reads one DIMSTYLE table entry group by group into a Dimstyle that starts from its defaults, and
 * appends it to the drawing's style list. FindDimStyle looks the appended styles up by name.
 */
#include "dxf/dimstyle.h"

#include "dxf/drawing_database.h"
#include "dxf/dxf_reader.h"

namespace corvane {

void ParseDimstyle(ParseContext &ctx)
{
    DxfReader &r = ctx.reader;
    Dimstyle s;
    // Both helpers read the current group's value. A value that is not a number makes the reader
    // throw a DxfException, so an entry with such a value is never appended.
    auto real = [&](float &field) { field = static_cast<float>(r.ValueDouble()); };
    auto integer = [&](int32_t &field) { field = r.ValueInt(); };
    r.ReadRecordGroups("a DIMSTYLE entry", [&](int code) {
        switch (code) {
        // Interned, so the Name points into the database's pool like every other Name in its
        // lists.
        case 2: s.styleName = ctx.db.names.Intern(r.Value()); break;
        case 70: integer(s.styleFlags); break;
        case 40: real(s.overallScale); break;
        case 41: real(s.arrowSize); break;
        case 42: real(s.extensionOffset); break;
        case 43: real(s.lineIncrement); break;
        case 44: real(s.extensionExtension); break;
        case 45: real(s.rounding); break;
        case 73: integer(s.textInsideHorizontal); break;
        case 74: integer(s.textOutsideHorizontal); break;
        case 75: integer(s.suppressExtension1); break;
        case 76: integer(s.suppressExtension2); break;
        case 77: integer(s.textAbove); break;
        case 78: integer(s.zeroSuppression); break;
        case 140: real(s.textHeight); break;
        case 141: real(s.centreMark); break;
        case 143: real(s.alternateFactor); break;
        case 147: real(s.textGap); break;
        case 171: integer(s.alternateDecimals); break;
        case 172: integer(s.forceLineInside); break;
        case 271: integer(s.decimals); break;
        case 272: integer(s.toleranceDecimals); break;
        case 274: integer(s.alternateToleranceDecimals); break;
        case 278: integer(s.decimalSeparator); break;
        case 281: integer(s.suppressDimLine1); break;
        case 282: integer(s.suppressDimLine2); break;
        case 283: integer(s.toleranceJustification); break;
        case 284: integer(s.toleranceZeroSuppression); break;
        // The handles of groups 340 and 341 are kept as interned text; nothing here resolves them.
        case 340: s.textStyleHandle = ctx.db.names.Intern(r.Value()); break;
        case 341: s.leaderBlockHandle = ctx.db.names.Intern(r.Value()); break;
        // Groups not listed are skipped, and a field whose group never comes keeps its default: an
        // entry with no 271 keeps decimals at 4, and one with no 45 keeps rounding at -1.
        default: break;
        }
    });
    // Appended whether or not a group 2 was seen.
    ctx.db.dimStyles.Append(std::move(s));
}

// The first appended style wins when names repeat.
const Dimstyle *FindDimStyle(const EntityList<Dimstyle> &styles, std::string_view name)
{
    return FindRecord(styles, &Dimstyle::styleName, name);
}

} // namespace corvane
