/*
 * Tests how drawing text and annotation reach the DrawingDatabase: text and dimension styles from
 * the tables section, TEXT, ATTRIB and MTEXT parsing, MTEXT inline codes as tokens, MTEXT layout
 * into runs, rules and columns, text decoding by version and code page, dimensions, leader
 * arrowheads and viewports. Each test builds a DXF document from group-code pairs with DxfText,
 * EntitiesSection or Tables, reads it with Load and checks the database fields, the drawing
 * extents or the layout runs. The layout tests call LayOutMtext with an empty second argument and
 * expect every character to be as wide as its height. Runs and PlainMtext turn layouts into
 * strings that are easy to compare.
 */
#include "dxf/test_support.h"
#include "dxf/text_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace corvane {
namespace {

using test::DxfText;
using test::EntitiesSection;
using test::Load;

// Wraps the pairs in a TABLES section but adds no EOF, so callers append one, either directly or
// after further sections.
std::string Tables(std::initializer_list<test::Pair> entries)
{
    return DxfText({{"0", "SECTION"}, {"2", "TABLES"}}) + DxfText(entries) + DxfText({{"0", "ENDSEC"}});
}

TEST(Styles, FontNamesDefaultsAndLookups)
{
    // Three STYLE entries test how font names are cut: "romans.shx" becomes "romans",
    // "my.font.ttf" becomes "my" (cut at the first dot), and "big.shx" in group 4 becomes the big
    // font "big". The 1000 string in Standard's ACAD extended data replaces the file name.
    auto loaded = Load(Tables({
        {"0", "STYLE"}, {"2", "Standard"}, {"3", "arial.ttf"}, {"1001", "ACAD"}, {"1000", "Arial Narrow"},
        {"0", "STYLE"}, {"2", "Roman"}, {"3", "romans.shx"}, {"41", "0.8"},
        {"0", "STYLE"}, {"2", "Dotted"}, {"3", "my.font.ttf"}, {"4", "big.shx"},
        {"0", "DIMSTYLE"}, {"2", "Plain"},
        {"0", "DIMSTYLE"}, {"2", "Set"}, {"40", "2"}, {"41", "2.5"}, {"45", "0.5"}, {"271", "2"}, {"341", "1F"},
    }) + DxfText({{"0", "EOF"}}));
    DrawingDatabase &db = *loaded.db;
    // Only the three STYLE entries count, so DIMSTYLE entries must not land in textStyles.
    ASSERT_EQ(db.textStyles.Size(), 3u);
    EXPECT_EQ(db.textStyles[0].fontFile, "Arial Narrow") << "extended data's family replaces the file";
    EXPECT_EQ(db.textStyles[1].fontFile, "romans");
    EXPECT_FLOAT_EQ(db.textStyles[1].widthFactor, 0.8f);
    EXPECT_EQ(db.textStyles[2].fontFile, "my");
    EXPECT_EQ(db.textStyles[2].bigFontFile, "big");
    // FindTextStyle returns a pointer into the container, or null, so a lookup that differs only
    // in case must miss.
    EXPECT_EQ(FindTextStyle(db.textStyles, "standard"), nullptr) << "names are compared exactly";
    EXPECT_EQ(FindTextStyle(db.textStyles, "Roman"), &db.textStyles[1]);

    ASSERT_NE(FindDimStyle(db.dimStyles, "Plain"), nullptr);
    const Dimstyle &plain = *FindDimStyle(db.dimStyles, "Plain");
    // "Plain" sets only a name, so every value here is the default the loader fills in; rounding
    // defaults to -1.
    EXPECT_EQ((std::array{plain.overallScale, plain.arrowSize, plain.extensionOffset, plain.extensionExtension,
                          plain.textHeight, plain.textGap, plain.rounding}),
              (std::array{1.0f, 0.18f, 0.0625f, 0.18f, 0.18f, 0.09f, -1.0f}));
    EXPECT_EQ(plain.decimals, 4);
    // "Set" overrides some groups: 41 gives the arrow size 2.5, 271 gives 2 decimals, and 341
    // keeps the handle as the text "1F".
    const Dimstyle *set = FindDimStyle(db.dimStyles, "Set");
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->arrowSize, 2.5f);
    EXPECT_EQ(set->decimals, 2);
    EXPECT_EQ(set->leaderBlockHandle, "1F");
}

TEST(TextParser, BoxesAttributesAndSuppression)
{
    // Six entities go in and three texts are expected out. The ATTRIB with flag 70 = 1 is dropped,
    // the one with 70 = 9 is kept, the two ATTRIBs after the invisible INSERT (60 = 1, 66 = 1) are
    // dropped up to SEQEND, and the TEXT with an empty string is dropped.
    auto loaded = Load(EntitiesSection({
        {"0", "TEXT"}, {"10", "10"}, {"20", "20"}, {"40", "2"}, {"1", "ABC"},
        {"0", "ATTRIB"}, {"10", "0"}, {"20", "0"}, {"40", "1"}, {"1", "hidden"}, {"70", "1"},
        {"0", "ATTRIB"}, {"10", "0"}, {"20", "0"}, {"40", "1"}, {"1", "shown"}, {"70", "9"}, {"11", "5"},
        {"0", "INSERT"}, {"2", "Nothing"}, {"60", "1"}, {"66", "1"},
        {"0", "ATTRIB"}, {"1", "one"}, {"0", "ATTRIB"}, {"1", "two"}, {"0", "SEQEND"},
        {"0", "TEXT"}, {"1", "after"}, {"10", "1"}, {"20", "1"},
        {"0", "TEXT"}, {"1", ""},
    }));
    ASSERT_TRUE(loaded.report.Ok());
    const DrawingDatabase &db = *loaded.db;
    ASSERT_EQ(db.texts.Size(), 3u);
    const Text1 &abc = db.texts[0];
    EXPECT_EQ(abc.text, "ABC");
    // The first TEXT has no group 7, so its style name must be the default "STANDARD".
    EXPECT_EQ(abc.style, "STANDARD");
    EXPECT_EQ((std::array{abc.alignX, abc.alignY}), (std::array{10.0, 20.0})) << "alignment falls back to insertion";
    EXPECT_EQ(db.texts[1].text, "shown");
    EXPECT_EQ(db.texts[1].alignX, 5);
    EXPECT_EQ(db.texts[1].alignY, 0) << "each alignment coordinate falls back on its own";
    EXPECT_EQ(db.texts[2].text, "after") << "the suppression ends with SEQEND";

    // ABC at (10, 20), height 2, measured without fonts (a character as wide as the text is
    // high): X 10 to 10 + 3 * 2, Y from the descent below the baseline to the ascent above it.
    auto box = Load(EntitiesSection({{"0", "TEXT"}, {"10", "10"}, {"20", "20"}, {"40", "2"}, {"1", "ABC"}}));
    // The box starts exactly at the insertion X; only the right edge depends on measured widths,
    // so it is checked with a tolerance.
    EXPECT_DOUBLE_EQ(box.db->drawingExtents.minX, 10);
    EXPECT_NEAR(box.db->drawingExtents.maxX, 16, 1e-6);
    EXPECT_DOUBLE_EQ(box.db->drawingExtents.minY, 20 - 2 * TextDescent);
    EXPECT_DOUBLE_EQ(box.db->drawingExtents.maxY, 20 + 2 * TextAscent);
}

TEST(MtextParser, ContentWidthsAndDirections)
{
    // The content of an MTEXT string as tokens: words, spaces (_), tabs (>), paragraph (|) and
    // column (#) breaks, stacks; each word with the codes in force that differ from the start.
    auto tokens = [](const char *raw) {
        // The initial height is 2, so the suffix "h" shows up only where a code changed it. It is
        // written as the height times ten, cut to an integer.
        MtextFormat initial;
        initial.height = 2;
        std::string out;
        for (const MtextToken &t : ParseMtextContent(raw, initial)) {
            switch (t.kind) {
            // Separator tokens carry no format worth showing, so they skip the format suffix; only
            // words and stacks fall through to it.
            case MtextToken::Kind::Space: out += '_'; continue;
            case MtextToken::Kind::Tab: out += '>'; continue;
            case MtextToken::Kind::Paragraph: out += '|'; continue;
            case MtextToken::Kind::Column: out += '#'; continue;
            case MtextToken::Kind::Stack: out += "[" + t.text + t.stackKind + t.lower + "]"; break;
            case MtextToken::Kind::Word: out += "[" + t.text + "]"; break;
            }
            const MtextFormat &f = t.format;
            if (f.height != 2) out += "h" + std::to_string(static_cast<int>(f.height * 10));
            if (f.colour.kind == MtextColour::Kind::Number) out += "c" + std::to_string(f.colour.value);
            if (f.colour.kind == MtextColour::Kind::True) out += "rgb" + std::to_string(f.colour.value);
            if (!f.face.empty()) out += "f" + f.face;
            if (f.bold) out += "b";
            if (f.italic) out += "i";
            if (f.underline) out += "u";
            if (f.overline) out += "o";
            if (f.strike) out += "k";
            if (f.align == HAlign::Center) out += "C";
        }
        return out;
    };
    struct ContentCase {
        const char *raw;
        const char *tokens;
    };
    // Traced cases: "\H0.5x;" multiplies the current height 2.5 by 0.5, giving 1.25, which prints
    // as h12. A ';' outside a code stays literal text. The escaped braces are literal. "\pxqc;"
    // centres the paragraph (C). "\N", "^I" and "^J" give a column break, a tab and a paragraph.
    // "\~" joins d and e into one word. After a "\S" stack, its text, kind character and lower
    // part are printed together.
    const ContentCase contents[] = {
        {"{\\fArial|b1|i0;Hello} World", "[Hello]fArialb_[World]"},
        {"\\A1;Left\\P\\A0;x", "[Left]|[x]"},
        {"a;b\\fFont;c", "[a;b][c]fFont"},
        {"\\{literal\\}", "[{literal}]"},
        {"{\\C1;red}\\c255;blue", "[red]c1[blue]rgb16711680"},
        // Colour numbers beyond any integer take the nearest one; "nan" is 0 (found by fuzzing).
        {"\\C1e40;a\\c1e32;b\\cnan;c\\C-1e40;d", "[a]c2147483647[b]rgb0[c]rgb0[d]c-2147483648"},
        {"\\H2.5;big\\H0.5x;small", "[big]h25[small]h12"},
        {"{\\Lunder}\\Oover\\o\\Kstrike", "[under]u[over]o[strike]k"},
        {"1\\S1/2; and \\S3^4;\\S5#8;", "[1][1/2]_[and]_[3^4][5#8]"},
        {"a\\Nb^Ic^Jd\\~e", "[a]#[b]>[c]|[d\xC2\xA0" "e]"},
        {"\\pxqc;%%c10\\U+00B1", "[\xC3\x98" "10\xC2\xB1]C"},
        {"", ""},
    };
    for (const ContentCase &c : contents)
        EXPECT_EQ(tokens(c.raw), c.tokens) << c.raw;

    // DirectionAngle gives the angle counter-clockwise from +X in [0, 2*pi), so (0, -1) gives
    // 3*pi/2 rather than -pi/2. The zero vector gives 0.
    struct DirectionCase {
        double x, y, angle;
    };
    const double pi = 3.1415926536;
    for (const DirectionCase &c : {DirectionCase{1, 0, 0}, DirectionCase{0, -1, 3 * pi / 2}, DirectionCase{-1, 0, pi},
                                   DirectionCase{0, 1, pi / 2}, DirectionCase{-1, -1, 5 * pi / 4}, DirectionCase{1, -1, 7 * pi / 4},
                                   DirectionCase{0, 0, 0}})
        EXPECT_NEAR(DirectionAngle(c.x, c.y), c.angle, 1e-9) << c.x << ',' << c.y;

    // Four MTEXTs: group 3 chunks before group 1, a direction vector (0, -1), an empty text that
    // is dropped, and one whose groups after 101 belong to the embedded object. Those later
    // groups, including 40 = 999, must not change the entity's own fields.
    auto loaded = Load(EntitiesSection({
        {"0", "MTEXT"}, {"10", "0"}, {"20", "0"}, {"40", "2"}, {"41", "100"}, {"3", "H"}, {"1", "i"},
        {"0", "MTEXT"}, {"10", "0"}, {"20", "0"}, {"40", "1"}, {"11", "0"}, {"21", "-1"}, {"1", "Down"},
        {"0", "MTEXT"}, {"10", "0"}, {"20", "0"}, {"40", "1"}, {"1", ""},
        {"0", "MTEXT"}, {"10", "7"}, {"20", "8"}, {"40", "2"}, {"1", "Embedded"}, {"101", "Embedded Object"},
        {"10", "1"}, {"20", "0"}, {"11", "300"}, {"21", "400"}, {"40", "999"},
    }));
    ASSERT_EQ(loaded.db->mtexts.Size(), 3u) << "an empty MTEXT is not kept";
    const Mtext &embedded = loaded.db->mtexts[2];
    EXPECT_EQ((std::array{embedded.insertX, embedded.insertY, embedded.height, embedded.directionX}),
              (std::array{7.0, 8.0, 2.0, 1.0}))
        << "the embedded object after group 101 does not overwrite the text's own values";
    const Mtext &hi = loaded.db->mtexts[0];
    EXPECT_EQ(hi.text, "Hi") << "chunks (group 3) come first";
    EXPECT_DOUBLE_EQ(hi.refWidth, 100) << "the wrapping width as the file gives it";
    // The direction (0, -1) from group 11/21 becomes 3*pi/2 through the same angle rule that
    // DirectionAngle tests above.
    EXPECT_NEAR(loaded.db->mtexts[1].rotationRad, 4.7123889804, 1e-9);
    auto turned = Load(EntitiesSection({{"0", "MTEXT"}, {"10", "0"}, {"20", "0"}, {"40", "1"}, {"50", "90"}, {"1", "Up"}}));
    EXPECT_NEAR(turned.db->mtexts[0].rotationRad, std::acos(0.0), 1e-12) << "group 50 is in degrees";
    // This MTEXT has no group 41, so its wrapping width stays 0.
    EXPECT_DOUBLE_EQ(loaded.db->mtexts[1].refWidth, 0);
}

// The text runs of a layout, one string each: "text@x,y" in frame units, rules as "-x,y>x2,y2".
std::vector<std::string> Runs(const MtextLayout &layout)
{
    // Each coordinate is rounded to two decimals and printed with %g, which drops trailing zeros.
    // For example, 5.3333 becomes round(533.33) / 100 = 5.33, and 2.0 becomes "2".
    std::vector<std::string> out;
    auto number = [](double v) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", std::round(v * 100) / 100);
        return std::string(text);
    };
    for (const MtextRun &run : layout.runs) {
        if (run.kind == MtextRun::Kind::Rule)
            out.push_back("-" + number(run.x) + "," + number(run.y) + ">" + number(run.x2) + "," + number(run.y2));
        else
            out.push_back(run.text + "@" + number(run.x) + "," + number(run.y));
    }
    return out;
}

// Builds an MTEXT that sets only the fields the layout tests need. With the default width 0, the
// tests expect the text to stay on one line.
Mtext PlainMtext(const std::string &text, double height, double width = 0)
{
    Mtext m;
    m.text = text;
    m.height = height;
    m.refWidth = width;
    m.attachment = 1;
    return m;
}

// Lines that wrap at the reference width each advance by the line spacing: 5/3 of the height
// times the factor (group 44), further for taller characters unless the spacing is exact (73 =
// 2). Without fonts every character is as wide as the text is high.
TEST(MtextLayout, WrappedLinesAdvanceByTheLineSpacing)
{
    struct Case {
        const char *what;
        const char *text;
        double factor;
        int style;
        std::vector<std::string> runs;
    };
    // Height 2 and width 20 allow ten characters per line. "aaaa bbbb" is 18 wide, and adding "
    // cccc" would make it 28, so the line wraps. The first baseline is at 2 and the next is 2 +
    // 5/3 * 2 = 5.33, or 2 + 5/3 * 2 * 1.5 = 7 with factor 1.5. An empty paragraph adds a second
    // step (8.67). The taller B adds the height difference 4 - 2, giving 7.33, unless style 2
    // keeps the spacing exact.
    const Case cases[] = {
        {"wrapped at 10 characters", "aaaa bbbb cccc dd", 1, 1, {"aaaa bbbb@0,2", "cccc dd@0,5.33"}},
        {"a spacing factor of 1.5", "aaaa bbbb cccc dd", 1.5, 1, {"aaaa bbbb@0,2", "cccc dd@0,7"}},
        {"paragraphs and an empty one", "a\\P\\Pb", 1, 1, {"a@0,2", "b@0,8.67"}},
        {"a taller word pushes its line down", "a\\P{\\H4;B}", 1, 1, {"a@0,2", "B@0,7.33"}},
        {"unless the spacing is exact", "a\\P{\\H4;B}", 1, 2, {"a@0,2", "B@0,5.33"}},
        {"a word wider than the width stays whole", "abcdefghijklmno p", 1, 1, {"abcdefghijklmno@0,2", "p@0,5.33"}},
    };
    for (const Case &c : cases) {
        Mtext m = PlainMtext(c.text, 2, 20);
        m.lineSpacingFactor = c.factor;
        m.lineSpacingStyle = c.style;
        EXPECT_EQ(Runs(LayOutMtext(m, {})), c.runs) << c.what;
    }

    // No two lines of a long paragraph overlap: baselines lie at least a height and the descent
    // apart.
    Mtext paragraph = PlainMtext("a wrapped paragraph of several words that runs on over many lines", 2.5, 30);
    // Height 2.5 on width 30 gives twelve characters per line, so the sentence must spread over
    // more than three runs for the overlap check to mean anything.
    const MtextLayout layout = LayOutMtext(paragraph, {});
    ASSERT_GT(layout.runs.size(), 3u);
    for (size_t i = 1; i < layout.runs.size(); ++i)
        EXPECT_GE(layout.runs[i].y - layout.runs[i - 1].y, 2.5 * (1 + TextDescent)) << i;
}

// Inline codes change the format of their runs; braces end them. A stack is two smaller runs
// about the middle of the capitals, with a bar for "/".
TEST(MtextLayout, FormattedRunsAndStackedFractions)
{
    // Y grows downward from the top of the frame: the baseline is at 10, and the overline at -2 is
    // 1.2 heights above it. "d 1" is one run from 40, which puts the stack at 70. Its parts are 7
    // high: "3" has its baseline at 5 - 1.2 = 3.8, and "4" starts 1.2 below 5, so its baseline is
    // 6.2 + 7 = 13.2. The bar runs at y 5 from 70 to 77.
    const MtextLayout layout = LayOutMtext(PlainMtext("a{\\C1;\\fTimes|b1|i1;b}\\Oc\\o d 1\\S3/4;", 10), {});
    // Characters 10 wide: the space after the overlined "c" starts no run; the stack's parts
    // stand 1.2 above and below the middle of the capitals (5), the bar between them, the
    // overline 1.2 heights above the baseline.
    EXPECT_EQ(Runs(layout), (std::vector<std::string>{"a@0,10", "b@10,10", "c@20,10", "d 1@40,10", "3@70,3.8",
                                                      "4@70,13.2", "-70,5>77,5", "-20,-2>30,-2"}));
    ASSERT_GE(layout.runs.size(), 5u);
    const MtextFormat &b = layout.runs[1].format;
    EXPECT_EQ(b.colour, (MtextColour{MtextColour::Kind::Number, 1}));
    EXPECT_EQ(b.face, "Times");
    EXPECT_TRUE(b.bold && b.italic);
    // After the closing brace the colour goes back to the entity's colour rather than staying at
    // number 1.
    EXPECT_EQ(layout.runs[2].format.colour.kind, MtextColour::Kind::Entity) << "the brace ended the colour";
    // runs[4] is the upper stack part "3", which is 0.7 of the height 10.
    EXPECT_DOUBLE_EQ(layout.runs[4].format.height, 7) << "stacked parts at 0.7 of the height";
}

// Many overlined runs on one line: each gets its rule above it, however often the list of runs
// grows while the rules are added.
TEST(MtextLayout, EveryOverlinedRunGetsItsRule)
{
    // Each "x" has its own colour, so each becomes a separate 10-wide overlined run. With width 0
    // all forty stay on one line, and rule i must span 10*i to 10*i + 10.
    std::string text;
    for (int i = 0; i < 40; ++i) {
        text += "{\\C";
        text += std::to_string(i % 7 + 1);
        text += ";\\Ox\\o}";
    }
    const MtextLayout layout = LayOutMtext(PlainMtext(text, 10), {});
    std::vector<std::string> rules;
    for (const MtextRun &run : layout.runs) {
        if (run.kind == MtextRun::Kind::Rule)
            rules.push_back(std::to_string(static_cast<int>(run.x)).append(">").append(
                std::to_string(static_cast<int>(run.x2))));
        else
            EXPECT_FALSE(run.format.overline) << "the rule stands for the overline";
    }
    ASSERT_EQ(rules.size(), 40u);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(rules[i], std::to_string(10 * i).append(">").append(std::to_string(10 * i + 10))) << i;
}

// Columns: the 2018 groups after the embedded object and the extended data of older files. The
// text flows into the next column at "\N" and where a column's height is reached.
TEST(MtextLayout, ColumnsFlowTheText)
{
    // Two MTEXTs whose column settings follow group 101. The first gives dynamic columns 10 wide
    // with a gutter of 2 and height 8. The second gives two static columns, so its text moves only
    // at "\N".
    const std::string r2018 = EntitiesSection({
        {"0", "MTEXT"}, {"10", "0"}, {"20", "0"}, {"40", "2"}, {"41", "20"}, {"46", "8"}, {"71", "1"},
        {"1", "aaa bbb ccc ddd eee fff"}, {"101", "Embedded Object"}, {"70", "1"}, {"10", "1"}, {"20", "0"},
        {"11", "0"}, {"21", "0"}, {"40", "20"}, {"41", "8"}, {"71", "2"}, {"72", "0"}, {"44", "10"},
        {"45", "2"}, {"73", "1"}, {"74", "0"},
        // Static columns: the second starts at "\N".
        {"0", "MTEXT"}, {"10", "0"}, {"20", "0"}, {"40", "2"}, {"41", "20"}, {"46", "30"}, {"71", "1"},
        {"1", "First\\NSecond"}, {"101", "Embedded Object"}, {"41", "30"}, {"71", "1"}, {"72", "2"},
        {"44", "10"}, {"45", "2"}, {"73", "0"}, {"74", "0"},
    });
    // Holds the same dynamic-column settings as the first r2018 entity, stored in ACAD extended
    // data. Each 1070 code is followed by its value (1070 or 1040), and the defined height is in
    // its own BEGIN/END block.
    const std::string r2007 = EntitiesSection({
        {"0", "MTEXT"}, {"10", "0"}, {"20", "0"}, {"40", "2"}, {"41", "20"}, {"46", "8"}, {"71", "1"},
        {"1", "aaa bbb ccc ddd eee fff"}, {"1001", "ACAD"}, {"1000", "ACAD_MTEXT_COLUMN_INFO_BEGIN"},
        {"1070", "75"}, {"1070", "2"}, {"1070", "79"}, {"1070", "1"}, {"1070", "76"}, {"1070", "3"},
        {"1070", "78"}, {"1070", "0"}, {"1070", "48"}, {"1040", "10.0"}, {"1070", "49"}, {"1040", "2.0"},
        {"1000", "ACAD_MTEXT_COLUMN_INFO_END"}, {"1000", "ACAD_MTEXT_DEFINED_HEIGHT_BEGIN"}, {"1070", "46"},
        {"1040", "8.0"}, {"1000", "ACAD_MTEXT_DEFINED_HEIGHT_END"},
    });
    // Dynamic columns 10 wide, 2 apart, 8 high: two lines of three-letter words (baselines 2
    // and 5.33) fit a column; the third (8.67) goes on in the next.
    const std::vector<std::string> flowed = {"aaa@0,2", "bbb@0,5.33", "ccc@12,2", "ddd@12,5.33", "eee@24,2",
                                             "fff@24,5.33"};
    // Both encodings must load to the same column type and the same runs, so the extended-data
    // path and the 2018 path stay in step.
    for (const std::string &text : {r2018, r2007}) {
        auto loaded = Load(text);
        ASSERT_GE(loaded.db->mtexts.Size(), 1u);
        const Mtext &m = loaded.db->mtexts[0];
        EXPECT_EQ(m.columnType, MtextColumns::Dynamic);
        const MtextLayout layout = LayOutMtext(m, {});
        EXPECT_EQ(Runs(layout), flowed);
        // 3 columns of 10 plus 2 gutters of 2 gives 34.
        EXPECT_DOUBLE_EQ(layout.width, 34) << "three columns and two gutters";
        // The box is the laid-out box: three columns wide, two lines deep.
        EXPECT_NEAR(loaded.db->drawingExtents.maxX, 24 + 3 * 2 * TextWidthAllowance + TextOverhangAllowance * 2, 1e-9);
        // The extents are in drawing coordinates with Y up, so the lower edge is the second
        // baseline 5.33 below the insertion, less the descent of height-2 text.
        EXPECT_NEAR(loaded.db->drawingExtents.minY, -(5.0 + 1.0 / 3) - TextDescent * 2, 1e-9);
    }
    auto statics = Load(r2018);
    ASSERT_EQ(statics.db->mtexts.Size(), 2u);
    // "Second" starts at 12: one column of 10 plus the gutter of 2.
    EXPECT_EQ(Runs(LayOutMtext(statics.db->mtexts[1], {})), (std::vector<std::string>{"First@0,2", "Second@12,2"}));
}

TEST(TextEncoding, VersionsAndCodePages)
{
    struct Case {
        const char *what;
        const char *version;
        const char *codePage;
        std::string raw;
        std::string utf8;
    };
    // In these cases the bytes of AC1021 and AC1032 drawings are read as UTF-8 whatever the code
    // page says, while AC1009, AC1015 and AC1018 drawings are decoded from the named code page.
    // "\M+" and "\U+" escapes are decoded during reading. A lone byte that is not valid UTF-8 is
    // converted, not dropped. "^I" becomes a tab and "^ " becomes a plain caret.
    const Case cases[] = {
        {"UTF-8 drawing", "AC1032", "ANSI_1252", "Gr\xC3\xBC\xC3\x9F""e", "Gr\xC3\xBC\xC3\x9F""e"},
        {"Windows-1252 drawing", "AC1015", "ANSI_1252", "Gr\xFC\xDF""e", "Gr\xC3\xBC\xC3\x9F""e"},
        {"DOS850 drawing", "AC1009", "DOS850", "\x81\xE1", "\xC3\xBC\xC3\x9F"},
        {"Shift-JIS drawing", "AC1018", "ANSI_932", "\x93\xFA\x96\x7B", "\xE6\x97\xA5\xE6\x9C\xAC"},
        {"Cyrillic drawing", "AC1015", "ANSI_1251", "\xCF\xF0\xE8", "\xD0\x9F\xD1\x80\xD0\xB8"},
        {"double-byte escape in an ANSI drawing", "AC1015", "ANSI_1252", "x\\M+193FAy", "x\xE6\x97\xA5y"},
        {"unicode escapes are decoded as the text is read", "AC1015", "ANSI_1252", "\\U+00B0", "\xC2\xB0"},
        {"stray byte in a UTF-8 drawing", "AC1021", "", "a\xB0", "a\xC2\xB0"},
        {"caret notation for control characters", "AC1032", "", "a^Ib^ c", "a\tb^c"},
    };
    for (const Case &c : cases) {
        std::string header = DxfText({{"0", "SECTION"}, {"2", "HEADER"}, {"9", "$ACADVER"}, {"1", c.version}});
        // An empty code page writes no $DWGCODEPAGE group at all, which covers drawings that name
        // only a version.
        if (*c.codePage)
            header += DxfText({{"9", "$DWGCODEPAGE"}, {"3", c.codePage}});
        header += DxfText({{"0", "ENDSEC"}});
        auto loaded = Load(header + DxfText({{"0", "SECTION"}, {"2", "ENTITIES"}, {"0", "TEXT"}, {"40", "1"}, {"1", c.raw},
                                             {"0", "ENDSEC"}, {"0", "EOF"}}));
        ASSERT_EQ(loaded.db->texts.Size(), 1u) << c.what;
        EXPECT_EQ(loaded.db->texts[0].text, c.utf8) << c.what;
    }
    // The box counts characters, not bytes: three Japanese characters are three wide.
    auto loaded = Load(DxfText({{"0", "SECTION"}, {"2", "HEADER"}, {"9", "$ACADVER"}, {"1", "AC1027"}, {"0", "ENDSEC"}}) +
                       EntitiesSection({{"0", "TEXT"}, {"10", "0"}, {"20", "0"}, {"40", "1"},
                                        {"1", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"}}));
    // The string is nine bytes of UTF-8, but the extents must be three characters of width 1 wide.
    EXPECT_NEAR(loaded.db->drawingExtents.maxX, 3, 1e-9);
}

TEST(Dimensions, InsertsAtTopLevelAndCopiesInsideBlocks)
{
    // Block *D5 holds a line from 0 to 4. Block A has base (1, 0) and contains a dimension that
    // points at *D5 and gives the override text in group 1.
    const std::string blocks = DxfText({{"0", "SECTION"}, {"2", "BLOCKS"},
                                        {"0", "BLOCK"}, {"2", "*D5"}, {"0", "LINE"}, {"10", "0"}, {"20", "0"}, {"11", "4"}, {"21", "0"},
                                        {"0", "ENDBLK"},
                                        {"0", "BLOCK"}, {"2", "A"}, {"10", "1"}, {"20", "0"},
                                        {"0", "DIMENSION"}, {"2", "*D5"}, {"12", "10"}, {"22", "0"}, {"1", "12.5"},
                                        {"0", "ENDBLK"}, {"0", "ENDSEC"}});
    // The top-level dimension uses *D5 and should produce an insert. The second one is invisible
    // (60 = 1) and names a block that does not exist, so it is dropped without an error.
    auto loaded = Load(blocks + EntitiesSection({{"0", "DIMENSION"}, {"2", "*D5"}, {"12", "100"}, {"22", "0"}, {"8", "DIM"},
                                                 {"0", "DIMENSION"}, {"2", "*Missing"}, {"60", "1"}}));
    ASSERT_TRUE(loaded.report.Ok());
    const DrawingDatabase &db = *loaded.db;
    ASSERT_EQ(db.dimensions.Size(), 2u) << "the invisible one is not kept";
    // dimensions[0] is the one inside block A, because the BLOCKS section is read before ENTITIES.
    EXPECT_EQ(db.dimensions[0].textOverride, "12.5");
    ASSERT_EQ(db.inserts.Size(), 1u);
    EXPECT_EQ(db.inserts[0].insertedBlock, "*D5");
    EXPECT_EQ(db.inserts[0].layer, "DIM");
    EXPECT_EQ(db.inserts[0].placement.insertX, 100);
    // The line from 0 to 4 in *D5, placed at X 100, gives extents from 100 to 104.
    EXPECT_EQ(db.drawingExtents.minX, 100);
    EXPECT_EQ(db.drawingExtents.maxX, 104);
    // Inside block A the dimension's lines are copied, shifted by A's base once.
    const auto copy = std::find_if(db.lines.begin(), db.lines.end(), [](const Line &l) { return l.blockName == "A"; });
    ASSERT_NE(copy, db.lines.end());
    // The copy is shifted by the dimension's X (10) less A's base (1): 0 becomes 9 and 4 becomes
    // 13.
    EXPECT_EQ(copy->x1, 9);
    EXPECT_EQ(copy->x2, 13);
}

TEST(Leaders, ArrowsFromStylesAndOverrides)
{
    // The Standard dimension style gives arrow size 2.5 (group 41) and overall scale 1 (group 40),
    // so the expected arrow scale equals the arrow size.
    const std::string styles = Tables({{"0", "DIMSTYLE"}, {"2", "Standard"}, {"41", "2.5"}, {"40", "1"}});
    // Builds a two-vertex leader with its first vertex at (10, 0). The arrow sits there, turned by
    // the angle of the vector from the second vertex to the first. For example, (20, 0) gives
    // (-10, 0) and -pi, and (10, 5) gives (0, -5) and -pi/2.
    auto leader = [](std::initializer_list<test::Pair> extra, const char *x1, const char *y1) {
        std::string text = DxfText({{"0", "LEADER"}, {"3", "Standard"}, {"76", "2"}, {"10", "10"}, {"20", "0"},
                                    {"10", x1}, {"20", y1}});
        return text + DxfText(extra);
    };
    struct Case {
        const char *what;
        std::string entity;
        bool arrow;
        double scale;
        double rotation;
    };
    const double pi = 3.1415926536;
    // The DSTYLE extended data overrides group 41 with 0.18. Group 71 = 0 turns the arrowhead off.
    // A style name that is not in the table, or a single vertex, gives no arrow, but the leader
    // itself is kept every time.
    const Case cases[] = {
        {"style arrow size", leader({}, "20", "0"), true, 2.5, -pi},
        {"override of the size", leader({{"1000", "DSTYLE"}, {"1002", "{"}, {"1070", "41"}, {"1040", "0.18"}, {"1002", "}"}}, "20", "0"),
         true, 0.18, -pi},
        {"pointing down a vertical segment", leader({}, "10", "5"), true, 2.5, -1.5707964},
        {"pointing up", leader({}, "10", "-5"), true, 2.5, 1.5707964},
        {"no arrowhead", leader({{"71", "0"}}, "20", "0"), false, 0, 0},
        {"unknown style", DxfText({{"0", "LEADER"}, {"3", "Other"}, {"76", "2"}, {"10", "0"}, {"20", "0"}, {"10", "1"}, {"20", "0"}}),
         false, 0, 0},
        {"one vertex: no arrow", DxfText({{"0", "LEADER"}, {"3", "Standard"}, {"76", "1"}, {"10", "0"}, {"20", "0"}}), false, 0, 0},
    };
    for (const Case &c : cases) {
        auto loaded = Load(styles + DxfText({{"0", "SECTION"}, {"2", "ENTITIES"}}) + c.entity +
                           DxfText({{"0", "ENDSEC"}, {"0", "EOF"}}));
        // gtest evaluates the streamed message only when the assertion fails, so report.error is
        // read only when it holds an error.
        ASSERT_TRUE(loaded.report.Ok()) << c.what << ": " << loaded.report.error->Message();
        EXPECT_EQ(loaded.db->leaders.Size(), 1u) << c.what;
        ASSERT_EQ(loaded.db->inserts.Size(), c.arrow ? 1u : 0u) << c.what;
        if (c.arrow) {
            const Insert &arrow = loaded.db->inserts[0];
            EXPECT_EQ(arrow.insertedBlock, "Filled_Closed_Arrow") << c.what;
            EXPECT_EQ(arrow.placement.insertX, 10) << c.what;
            EXPECT_NEAR(arrow.placement.scaleX, c.scale, 1e-6) << c.what;
            EXPECT_NEAR(arrow.placement.rotation, c.rotation, 1e-6) << c.what;
        }
    }

    // A leader inside a block gets its arrow copied into the block, not an insert at top level
    // in the block's coordinates.
    auto inBlock = Load(styles + DxfText({{"0", "SECTION"}, {"2", "BLOCKS"}, {"0", "BLOCK"}, {"2", "B"}, {"10", "100"},
                                          {"20", "0"}}) +
                        leader({}, "120", "0") +
                        DxfText({{"0", "ENDBLK"}, {"0", "ENDSEC"}}) +
                        test::EntitiesSection({{"0", "INSERT"}, {"2", "B"}, {"10", "0"}, {"20", "0"}}));
    ASSERT_TRUE(inBlock.report.Ok());
    EXPECT_EQ(inBlock.db->inserts.Size(), 1u) << "only the insert of B";
    const auto arrow = std::find_if(inBlock.db->solids.begin(), inBlock.db->solids.end(),
                                    [](const Solid &s) { return s.blockName == "B"; });
    ASSERT_NE(arrow, inBlock.db->solids.end());
    EXPECT_NEAR(arrow->x1, -90, 1e-9) << "the tip on the first vertex (10, 0) less the base 100";
    EXPECT_EQ(inBlock.db->builtInArrowheads, 1);

    // More vertices than declared is an error naming the line, not a crash.
    auto broken = Load(styles + EntitiesSection({{"0", "LEADER"}, {"76", "1"}, {"10", "0"}, {"20", "0"}, {"10", "1"}, {"20", "1"}}));
    ASSERT_FALSE(broken.report.Ok());
    EXPECT_GT(broken.report.error->line, 0);
}

TEST(Viewports, StoredOnlyWhenTheyShowAScaledView)
{
    struct Case {
        const char *what;
        std::initializer_list<test::Pair> groups;
        bool stored;
    };
    // Only a view height (45) that differs from the height (41) stores a viewport: 100 and 100 are
    // skipped, 50 is kept. A missing group 45 or a height of 0 stores nothing. In extended data,
    // the second, third and fourth 1040 values give the view height and centre.
    const Case cases[] = {
        {"scale 1", {{"10", "50"}, {"20", "50"}, {"40", "100"}, {"41", "100"}, {"45", "100"}}, false},
        {"view height 50", {{"10", "50"}, {"20", "50"}, {"40", "100"}, {"41", "100"}, {"45", "50"}}, true},
        {"no view height", {{"10", "50"}, {"20", "50"}, {"40", "100"}, {"41", "100"}}, false},
        {"height 0", {{"10", "50"}, {"20", "50"}, {"40", "100"}, {"41", "0"}, {"45", "50"}}, false},
        {"view in extended data",
         {{"41", "100"}, {"1040", "0"}, {"1040", "25"}, {"1040", "7"}, {"1040", "8"}}, true},
    };
    for (const Case &c : cases) {
        std::string text = DxfText({{"0", "SECTION"}, {"2", "ENTITIES"}, {"0", "VIEWPORT"}}) + DxfText(c.groups) +
                           DxfText({{"0", "ENDSEC"}, {"0", "EOF"}});
        auto loaded = Load(text);
        EXPECT_EQ(loaded.db->viewports.Size(), c.stored ? 1u : 0u) << c.what;
        // This holds whether or not the viewport was stored, so a skipped viewport must leave the
        // extents consistent.
        EXPECT_TRUE(loaded.db->drawingExtents.minY <= loaded.db->drawingExtents.maxY) << c.what;
    }
    // The 1040 values 0, 25, 7 and 8 are expected as view height 25 and centre (7, 8); the first
    // value is not checked.
    auto extended = Load(EntitiesSection({{"0", "VIEWPORT"}, {"41", "100"}, {"1040", "0"}, {"1040", "25"}, {"1040", "7"}, {"1040", "8"}}));
    ASSERT_EQ(extended.db->viewports.Size(), 1u);
    EXPECT_EQ(extended.db->viewports[0].viewHeight, 25);
    EXPECT_EQ(extended.db->viewports[0].viewCentreX, 7);
    EXPECT_EQ(extended.db->viewports[0].viewCentreY, 8);
}

} // namespace
} // namespace corvane
