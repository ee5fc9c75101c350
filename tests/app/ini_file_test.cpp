/*
 * Tests IniFile against text parsed with FromText, then read with Value and Keys or edited with
 * SetValue and RemoveKey and printed again with ToText. Section and key names match without regard
 * to case, blanks and a matching pair of quotes around a value are dropped, comment lines are
 * skipped, and the first of any duplicate wins. A plain LF file must come back byte for byte after
 * reading. Edits must touch only their own lines, and any value SetValue writes must read back
 * unchanged, except that line breaks become spaces.
 */
#include "common/ini_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace corvane {
namespace {

// One lookup case: the text to parse, the section and key to ask for, and the value expected, with
// nullopt where the lookup must find nothing; `what` names the case in failure output.
struct LookupCase {
    const char* what;
    std::string text;
    const char* section;
    const char* key;
    std::optional<std::string> expected;
};

TEST(SettingsIniFile, LooksUpValuesAsTheWindowsProfileFunctionsDo)
{
    // Quotes are stripped only when both ends match, an entry above the first header belongs to no
    // section, and a repeated section is not merged: the first one answers.
    const LookupCase cases[] = {
        {"names ignore case", "[Options]\nWidth=800\n", "options", "WIDTH", "800"},
        {"CRLF and blanks", "[Options]\r\n  Width =  800 \t\r\n", "Options", "Width", "800"},
        {"byte order mark", "\xEF\xBB\xBF[Options]\nWidth=1\n", "Options", "Width", "1"},
        {"blanks in the header", "[ Options ]\nWidth=1\n", "Options", "Width", "1"},
        {"text after the header", "[Options] old\nWidth=3\n", "Options", "Width", "3"},
        {"no final line end", "[Options]\nWidth=7", "Options", "Width", "7"},
        {"double quotes", "[W]\nText=\"  padded  \"\n", "W", "Text", "  padded  "},
        {"single quotes", "[W]\nText='x'\n", "W", "Text", "x"},
        {"unmatched quotes", "[W]\nText=\"x'\n", "W", "Text", "\"x'"},
        {"= in the value", "[W]\nText=a=b\n", "W", "Text", "a=b"},
        {"empty value", "[W]\nText=\n", "W", "Text", ""},
        {"semicolon comment", "[Options]\n;Width=1\n", "Options", "Width", std::nullopt},
        {"hash comment", "[Options]\n# Width=1\n", "Options", "Width", std::nullopt},
        {"before any section", "Width=1\n[Options]\n", "Options", "Width", std::nullopt},
        {"in another section", "[Options]\n[Other]\nWidth=1\n", "Options", "Width", std::nullopt},
        {"first section wins", "[Options]\nWidth=1\n[Options]\nWidth=2\n", "Options", "Width", "1"},
        {"first entry wins", "[Options]\nWidth=1\nWidth=2\n", "Options", "Width", "1"},
        {"no section", "", "Options", "Width", std::nullopt},
    };
    for (const LookupCase& c : cases) {
        // All cases run in one test, so the trace tags each failed expectation with its case name.
        SCOPED_TRACE(c.what);
        const IniFile ini = IniFile::FromText(c.text);
        EXPECT_EQ(ini.Value(c.section, c.key), c.expected);
        // Reading alone must not change a byte of a plain LF file.
        if (c.text.ends_with('\n') && c.text.find('\r') == std::string::npos && !c.text.starts_with('\xEF')) {
            // Cases with a CR, a byte order mark or no final line end are left out of this
            // byte-for-byte check.
            EXPECT_EQ(ini.ToText(), c.text);
        }
    }
}

TEST(SettingsIniFile, RewriteTouchesOnlyTheChangedLines)
{
    // The text holds a comment above the first header, an indented hash comment, a line with no
    // '=', and two keys that differ only in case.
    IniFile ini = IniFile::FromText(
        "; written by hand\n"
        "[Options]\n"
        "Width = 800\n"
        "Height = 600\n"
        "  # keep this\n"
        "garbage line\n"
        "OLD=1\n"
        "old=2\n"
        "; plug-ins of another tool\n"
        "[Plugins]\n"
        "Path=/opt/plugins\n");

    ini.SetValue("OPTIONS", "width", "1024");  // changed: rewritten in place
    ini.SetValue("Options", "Height", "600");  // unchanged: kept with its spacing
    ini.SetValue("Options", "Font name", "Arial"); // new: above the next section's comment
    EXPECT_TRUE(ini.RemoveKey("options", "Old"));   // every duplicate goes
    // RemoveKey returns true only when it removed something, so a second call, or a call on a
    // missing section, returns false.
    EXPECT_FALSE(ini.RemoveKey("Options", "Old"));
    EXPECT_FALSE(ini.RemoveKey("Nowhere", "Old"));
    ini.SetValue("Main", "BgColor", "255"); // new section at the end

    // The changed entry is written as key=value with no blanks, and the key keeps the file's
    // spelling (Width, not width). The new key goes after the section's last line and above the
    // comment that leads into the next header. The new section follows a blank line at the end.
    EXPECT_EQ(ini.ToText(),
              "; written by hand\n"
              "[Options]\n"
              "Width=1024\n"
              "Height = 600\n"
              "  # keep this\n"
              "garbage line\n"
              "Font name=Arial\n"
              "; plug-ins of another tool\n"
              "[Plugins]\n"
              "Path=/opt/plugins\n"
              "\n"
              "[Main]\n"
              "BgColor=255\n");
    // Keys finds the section without regard to case and lists the remaining keys in file order,
    // with the spelling stored in the file.
    EXPECT_EQ(ini.Keys("options"), (std::vector<std::string>{"Width", "Height", "Font name"}));
    EXPECT_TRUE(ini.HasSection("plugins"));
}

TEST(SettingsIniFile, ValuesReadBackAsWritten)
{
    struct Case {
        const char* value;
        const char* readBack;
    };
    // Blanks and quotes around a value are dropped on reading (see the lookup cases), so these
    // cases pass only if SetValue writes them in a form that reading turns back into the original.
    const Case cases[] = {
        {"", ""},
        {"  leading", "  leading"},
        {"trailing\t", "trailing\t"},
        {"\"quoted\"", "\"quoted\""},
        {"'single'", "'single'"},
        {"x\"", "x\""},
        {"a=b", "a=b"},
        {";not a comment", ";not a comment"},
        {"[not a header]", "[not a header]"},
        // A line break would end the entry and let the rest pose as a key of its own.
        {"two\nlines\r\nWidth=1", "two lines  Width=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        IniFile written;
        written.SetValue("Watermark", "Text", c.value);
        const IniFile read = IniFile::FromText(written.ToText());
        EXPECT_EQ(read.Value("Watermark", "Text"), c.readBack);
        // A single key shows that no part of the value was read back as an entry of its own.
        EXPECT_EQ(read.Keys("Watermark"), std::vector<std::string>{"Text"});
    }
}

} // namespace
} // namespace corvane
