/*
 * Reads one STYLE table entry group by group into a TextStyle, cuts font file names down to what
 * precedes their first dot, and appends the entry to the database's style list, where lookup by
 * name finds it.
 */
#include "dxf/textstyle.h"

#include "dxf/drawing_database.h"
#include "dxf/dxf_reader.h"

namespace corvane {

namespace {

// "romans.shx" names the font "romans"; "my.font.ttf" names "my".
std::string WithoutExtension(std::string_view file)
{
    // With no dot, find gives npos and the whole name is kept; an empty name stays empty.
    return std::string(file.substr(0, file.find('.')));
}

} // namespace

void ParseTextStyle(ParseContext &ctx)
{
    DxfReader &r = ctx.reader;
    TextStyle style;
    r.ReadRecordGroups("a STYLE entry", [&](int code) {
        switch (code) {
        case 2: style.styleName = ctx.db.names.Intern(r.Value()); break;
        case 70: style.styleFlags = r.ValueInt(); break;
        case 40: style.fixedHeight = static_cast<float>(r.ValueDouble()); break;
        case 41: style.widthFactor = static_cast<float>(r.ValueDouble()); break;
        case 50: style.oblique = static_cast<float>(r.ValueDouble()); break;
        case 71: style.generationFlags = r.ValueInt(); break;
        // A family name in the extended data replaces the font file that precedes it.
        case 3:
        case 1000: style.fontFile = r.ValueText(); break;
        case 4: style.bigFontFile = r.ValueText(); break;
        default: break;
        }
    });
    // Cutting happens after every group is read, so a family name from code 1000 that holds a dot
    // is cut too.
    style.fontFile = WithoutExtension(style.fontFile);
    style.bigFontFile = WithoutExtension(style.bigFontFile);
    ctx.db.textStyles.Append(std::move(style));
}

const TextStyle *FindTextStyle(const EntityList<TextStyle> &styles, std::string_view name)
{
    return FindRecord(styles, &TextStyle::styleName, name);
}

} // namespace corvane
