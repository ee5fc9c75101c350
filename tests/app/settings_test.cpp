/*
 * Exercises the settings store through its public calls. It covers reading INI text into a
 * Settings value with defaults for unreadable entries, writing every key in a fixed order, and
 * saving without losing foreign content. It also covers the recent-file list, saves that fail
 * without side effects, the choice of settings file from environment variables, and the packing of
 * Windows colour values. Several tests walk the SettingsKeys table, whose rows pair a section and
 * key with a field that reaches the matching Settings member, so a new row is covered without a
 * new test. ScopedEnvironment changes one environment variable for a scope and puts it back on
 * exit, so the HOME, XDG_CONFIG_HOME and CORVANE_INI cases do not leak into each other.
 */
#include "common/ini_file.h"
#include "app/settings.h"
#include "app/settings_location.h"
#include "common/windows_colour.h"

#include "support/temporary_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace corvane {

// Internal linkage: another test file may bring a printer of its own.
static void PrintTo(const Rgb& c, std::ostream* out)
{
    *out << "Rgb(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ")";
}

namespace {

namespace fs = std::filesystem;

using test::TemporaryFolder;

// Sets (or, given nothing, unsets) an environment variable for the rest of the scope.
class ScopedEnvironment {
public:
    // The old value is read before Apply overwrites it. A variable that was unset leaves m_old
    // empty, so the destructor unsets it again.
    ScopedEnvironment(const char* name, std::optional<std::string> value)
        : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        Apply(value);
    }
    ~ScopedEnvironment() { Apply(m_old); }
    // Copying is deleted so that no second object restores the saved value a second time, possibly
    // over a later change.
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    // An empty optional unsets the variable; otherwise the final argument 1 to setenv replaces any
    // existing value.
    void Apply(const std::optional<std::string>& value)
    {
        if (value)
            ::setenv(m_name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }

    std::string m_name;
    // Value seen at construction, or nothing if the variable did not exist.
    std::optional<std::string> m_old;
};

void WriteText(const fs::path& path, const std::string& text)
{
    // Binary mode writes the text byte for byte, so expected file contents in the tests match
    // exactly.
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string ReadText(const fs::path& path)
{
    // A file that cannot be opened reads as an empty string. FailedSaveLeavesTheOldFileAlone
    // guards against this by asserting its witness text is non-empty.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> FolderListing(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Sorted so two listings compare equal whatever order directory_iterator yields the entries
    // in.
    std::ranges::sort(names);
    return names;
}

using Value = std::variant<int, bool, double, std::string>;

// Linear search of the settings table by exact section and key. A name no row has throws, so a
// mistyped test case fails instead of comparing some other member.
const SettingsKey& KeyRow(std::string_view section, std::string_view key)
{
    for (const SettingsKey& row : SettingsKeys()) {
        if (row.section == section && row.key == key)
            return row;
    }
    throw std::logic_error("no such settings key: " + std::string(key));
}

// Each row's field is a variant; visiting it calls ofConst to read the member from settings and
// wraps the result in Value. Variants holding different alternatives never compare equal, so a
// case must give 800 for an int member, true for a bool and 1.0 for a double.
Value ValueOf(const Settings& settings, std::string_view section, std::string_view key)
{
    return std::visit([&](const auto& field) { return Value(field.ofConst(settings)); },
                      KeyRow(section, key).field);
}

// Compared exactly against SaveResult::message on every failed save, so it must match the store's
// message character for character.
constexpr const char* kSaveError = "Error saving INI file or INI file have Read only attribute!";

// --- Reading -----------------------------------------------------------------------------

TEST(SettingsStore, FirstStartWithoutFileUsesDefaults)
{
    // The folder starts empty, so corvane.ini does not exist and loading falls back entirely on
    // defaults.
    TemporaryFolder folder;
    // batch.path defaults to HOME, which the Path check below relies on.
    ScopedEnvironment home("HOME", "/home/tester");

    const Settings settings = LoadSettings(folder.Path() / "corvane.ini");

    EXPECT_EQ(settings.options.width, 800);
    EXPECT_EQ(settings.options.height, 600);
    EXPECT_EQ(settings.options.colorMode, 1);
    EXPECT_EQ(settings.options.fontName, "Arial");
    EXPECT_EQ(settings.options.extents, 0);
    EXPECT_FALSE(settings.options.onDimension);
    EXPECT_TRUE(settings.options.onDimensionBlock);
    EXPECT_EQ(settings.watermark.color, int32_t(0x8000000F));
    EXPECT_EQ(settings.batch.path, "/home/tester");
    EXPECT_TRUE(settings.recentFiles.empty());
    // Comparing with a default-constructed Settings under the same HOME catches any member the
    // checks above do not name.
    EXPECT_EQ(settings, Settings{});
}

TEST(SettingsStore, UnreadableValuesGiveTheDefault)
{
    struct Case {
        const char* section;
        const char* key;
        const char* text;
        Value expected;
    };
    // Rules shown by the rows. Integers need the whole text to be decimal and in range: "12abc",
    // "0x320" and an 11-digit value all give the default. Reals reject a decimal comma, nan and
    // inf. Booleans take any integer or a known word, and an empty Show keeps its default. A
    // leading $ is not accepted as a colour, and a font name loses its surrounding spaces.
    const Case cases[] = {
        {"Options", "Width", "abc", 800},
        {"Options", "Width", "12abc", 800},
        {"Options", "Width", "", 800},
        {"Options", "Width", "0x320", 800},
        {"Options", "Width", "99999999999", 800},
        {"Options", "Width", "1024", 1024},
        {"Options", "Height", "-5", -5},
        {"Options", "SplineSegment", "8 segments", 4},
        {"Options", "SplineSegment", "8", 8},
        // Written with a decimal comma by a build that used the locale's separator.
        {"Options", "LineWeightScaleFactor", "1,5", 1.0},
        {"Options", "LineWeightScaleFactor", "nan", 1.0},
        {"Options", "LineWeightScaleFactor", "inf", 1.0},
        {"Options", "LineWeightScaleFactor", "2.5", 2.5},
        {"Options", "LineWeightScaleFactor", "1.5e1", 15.0},
        // Any integer is a boolean, non-zero meaning on; so are the usual words.
        {"Options", "ChangeRes", "2", true},
        {"Options", "ChangeRes", "yes", true},
        {"Options", "ChangeRes", "On", true},
        {"Options", "ChangeRes", "maybe", false},
        {"Options", "Show", "no", false},
        {"Options", "Show", "0", false},
        {"Options", "Show", "", true},
        {"Main", "BgColor", "$0000FF", 16777215},
        {"Main", "BgColor", "255", 255},
        {"Watermark", "Color", "-2147483633", int32_t(0x8000000F)},
        {"Watermark", "Font name", "  Times New Roman ", std::string("Times New Roman")},
    };
    // Builds a one-key file with no trailing newline, e.g. "[Options]\nWidth=abc", which also
    // serves as the trace label.
    for (const Case& c : cases) {
        std::string text = "[";
        text += c.section;
        text += "]\n";
        text += c.key;
        text += '=';
        text += c.text;
        SCOPED_TRACE(text);
        // Parsed from text in memory, so only ReadSettings' handling of the value is under test.
        const IniFile ini = IniFile::FromText(text);
        EXPECT_EQ(ValueOf(ReadSettings(ini), c.section, c.key), c.expected);
    }
}

// --- Writing -----------------------------------------------------------------------------

TEST(SettingsStore, FirstSaveWritesEveryKeyInOrder)
{
    TemporaryFolder folder;
    ScopedEnvironment home("HOME", "/home/tester");
    // The "not yet" folder does not exist, so a successful save must create the missing parent
    // first.
    const fs::path file = folder.Path() / "not yet" / "corvane.ini";

    const SaveResult result = SaveSettings(Settings{}, file);

    // detail carries the reason when ok is false.
    ASSERT_TRUE(result.ok) << result.detail;
    // Exact text of a first save. Options, Batch, Main, Print and Watermark come in that order,
    // each followed by a blank line except the last. Keys have no spaces around '=', the real 1.0
    // appears as 1, Path comes from HOME, and there is no MRUList section because recentFiles is
    // empty.
    EXPECT_EQ(ReadText(file),
              "[Options]\n"
              "Color Mode=1\n"
              "Size=0\n"
              "Width=800\n"
              "Height=600\n"
              "Maintain aspect ratio=1\n"
              "Font name=Arial\n"
              "Show=1\n"
              "Notice=1\n"
              "Dpix=96\n"
              "Dpiy=96\n"
              "ChangeRes=0\n"
              "Extents=0\n"
              "Language=English.lng\n"
              "SplineSegment=4\n"
              "LineWeight=1\n"
              "LineWeightSelect=1\n"
              "LineWeightZoom=0\n"
              "LineWeightScaleFactor=1\n"
              "NoZoom=1\n"
              "ShowWelcome=1\n"
              "ShowTip=1\n"
              "WizardParameters=0\n"
              "On Line=1\n"
              "On Circle=1\n"
              "On Arc=1\n"
              "On Text=1\n"
              "On Lwpolyline=1\n"
              "On Polyline=1\n"
              "On Hatch=1\n"
              "On 3Dface=1\n"
              "On Solid=1\n"
              "On Trace=1\n"
              "On Mtext=1\n"
              "On Ellipse=1\n"
              "On Dimension=0\n"
              "On Dimension Block=1\n"
              "On Spline=1\n"
              "On Point=1\n"
              "On Leader=1\n"
              "On Viewport=1\n"
        "Antialias=0\n"
              "\n"
              "[Batch]\n"
              "Extension=jpg\n"
              "Path=/home/tester\n"
              "\n"
              "[Main]\n"
              "SaveInd=1\n"
              "SaveExt=.jpg\n"
              "Zoom filter=None\n"
              "BgColor=16777215\n"
              "WindowGeometry=\n"
              "\n"
              "[Print]\n"
              "ImgSize=1\n"
              "PagePos=0\n"
              "Unit=1\n"
              "MarTop=0\n"
              "MarBottom=0\n"
              "MarLeft=0\n"
              "MarRight=0\n"
              "ImgWidth=5\n"
              "ImgHeight=4\n"
              "ImgRatio=1\n"
              "GammaCorr=1\n"
              "FastPrint=0\n"
              "InsertCaption=0\n"
              "Font name=Arial\n"
              "Font size=8\n"
              "Caption=\n"
              "\n"
              "[Watermark]\n"
              "Placement=0\n"
              "Enable=0\n"
              "Color=-2147483633\n"
              "Font name=Arial\n"
              "Font size=8\n"
              "Font style=0000\n"
              "Text=Test\n"
              "Angle=0\n");
}

// Members that share a default or a key name with another one: a crossed table row would go
// unnoticed by the first-save text above.
TEST(SettingsStore, LookalikeKeysHoldTheirOwnMembers)
{
    // Each member gets a value unlike its namesakes in other sections and unlike its neighbours,
    // e.g. Dpix 100 and Dpiy 200, and MarTop through MarRight 1 to 4. Swapped table rows would
    // therefore show as wrong text.
    Settings settings;
    settings.options.dpix = 100;
    settings.options.dpiy = 200;
    settings.options.onDimension = true;
    settings.options.onDimensionBlock = false;
    settings.options.fontName = "Options font";
    settings.print.fontName = "Print font";
    settings.watermark.fontName = "Watermark font";
    settings.print.fontSize = 9;
    settings.watermark.fontSize = 10;
    settings.print.marTop = 1;
    settings.print.marBottom = 2;
    settings.print.marLeft = 3;
    settings.print.marRight = 4;
    settings.print.imgWidth = 6;
    settings.print.imgHeight = 7;

    IniFile ini;
    // Written into an empty in-memory IniFile, so nothing but WriteSettings' output is checked.
    WriteSettings(settings, ini);

    const struct {
        const char* section;
        const char* key;
        const char* text;
    } expected[] = {
        {"Options", "Dpix", "100"},           {"Options", "Dpiy", "200"},
        {"Options", "On Dimension", "1"},     {"Options", "On Dimension Block", "0"},
        {"Options", "Font name", "Options font"}, {"Print", "Font name", "Print font"},
        {"Watermark", "Font name", "Watermark font"}, {"Print", "Font size", "9"},
        {"Watermark", "Font size", "10"},     {"Print", "MarTop", "1"},
        {"Print", "MarBottom", "2"},          {"Print", "MarLeft", "3"},
        {"Print", "MarRight", "4"},           {"Print", "ImgWidth", "6"},
        {"Print", "ImgHeight", "7"},
    };
    // Each key is looked up in its own section, so the Print font name cannot be satisfied by the
    // Watermark one.
    for (const auto& e : expected) {
        SCOPED_TRACE(std::string(e.section) + " " + e.key);
        EXPECT_EQ(ini.Value(e.section, e.key), e.text);
    }
}

TEST(SettingsStore, EveryKeyRoundTrips)
{
    TemporaryFolder folder;
    const fs::path file = folder.Path() / "corvane.ini";

    // A value per key that differs from its default and from every other key's value, so that
    // two rows sharing a key or a member cannot both read back right.
    Settings saved;
    // Row counter starting at 1, so every int and string value differs by row.
    int n = 0;
    for (const SettingsKey& row : SettingsKeys()) {
        ++n;
        // Strings get leading and trailing spaces, double quotes, a semicolon and an '=' inside,
        // e.g. ' "value 7"; a=b '. All of these must come back unchanged after a save and load,
        // even though reading trims the surrounding spaces of plain values.
        std::visit(
            [&](const auto& field) {
                // field.of gives a writable reference to the member of saved. T drops reference
                // and const, so the type tests below match the member's plain type.
                auto& value = field.of(saved);
                using T = std::remove_cvref_t<decltype(value)>;
                // The branch is chosen at compile time from the member type. Bools can only be
                // flipped, so they differ from their defaults but not from each other. An int in
                // the third row gets -1003, and a double in the fifth row gets 5.1.
                if constexpr (std::is_same_v<T, bool>)
                    value = !value;
                else if constexpr (std::is_same_v<T, int>)
                    value = -1000 - n;
                else if constexpr (std::is_same_v<T, double>)
                    value = n + 0.1; // not exact in binary: needs the shortest exact text
                else
                    value = " \"value " + std::to_string(n) + "\"; a=b ";
            },
            row.field);
    }
    // Set after the loop, replacing its values: a colour with the top bit set, a double near the
    // bottom of the range, a small negative angle, and recent paths containing a space, a
    // semicolon and '='.
    saved.main.bgColor = int32_t(0x80000005);
    saved.print.gammaCorr = 1e-300;
    saved.watermark.angle = -0.0001;
    saved.recentFiles = {"/home/tester/drawings/plan; rev=2.dxf", "/tmp/b.dxf"};

    ASSERT_TRUE(SaveSettings(saved, file).ok);
    const Settings loaded = LoadSettings(file);

    // Compared row by row first, so a failure names its key through the trace.
    for (const SettingsKey& row : SettingsKeys()) {
        SCOPED_TRACE(std::string(row.section) + " " + std::string(row.key));
        EXPECT_EQ(ValueOf(loaded, row.section, row.key), ValueOf(saved, row.section, row.key));
    }
    EXPECT_EQ(loaded.recentFiles, saved.recentFiles);
    // The whole-value comparison also covers any member the table does not list.
    EXPECT_TRUE(loaded == saved);
}

TEST(SettingsStore, RealsAreWrittenShortestWithADecimalPoint)
{
    // Reals are written as the shortest text that reads back to the same value, with a point as
    // separator. 1.0 becomes 1, 1e-7 takes a two-digit exponent as 1e-07, and 1.0 / 3 needs 16
    // significant digits.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {1.0, "1"}, {2.5, "2.5"}, {0.1, "0.1"}, {-0.75, "-0.75"}, {1e-7, "1e-07"}, {1.0 / 3, "0.3333333333333333"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A fresh Settings per case, so only lineWeightScaleFactor differs from the defaults.
        Settings settings;
        settings.options.lineWeightScaleFactor = c.value;
        IniFile ini;
        WriteSettings(settings, ini);
        EXPECT_EQ(ini.Value("Options", "LineWeightScaleFactor"), c.text);
    }
}

TEST(SettingsStore, SaveKeepsWhatItDoesNotKnow)
{
    TemporaryFolder folder;
    const fs::path file = folder.Path() / "corvane.ini";
    // A hand-edited file: a leading comment, spaces around '=', a key the program does not know, a
    // whole foreign section after a '#' comment, and an MRUList holding a non-MRU key.
    WriteText(file,
              "; written by hand\n"
              "[Options]\n"
              "Width = 1024\n"
              "Height = 600\n"
              "Experimental=7\n"
              "\n"
              "# plug-ins of another tool\n"
              "[Plugins]\n"
              "Path=/opt/plugins\n"
              "\n"
              "[MRUList]\n"
              "MRU1=/old.dxf\n"
              "Pinned=/pinned.dxf\n");

    // Loading must read through the spaces in "Width = 1024".
    Settings settings = LoadSettings(file);
    ASSERT_EQ(settings.options.width, 1024);
    settings.options.width = 1280;
    ASSERT_TRUE(SaveSettings(settings, file).ok);

    const std::string text = ReadText(file);
    // Only the changed line is rewritten, in the program's own form without spaces. The untouched
    // Height line keeps its spacing, and the comment and the unknown key keep their places.
    EXPECT_TRUE(text.starts_with("; written by hand\n[Options]\nWidth=1280\nHeight = 600\nExperimental=7\n"))
        << text;
    EXPECT_NE(text.find("\n# plug-ins of another tool\n[Plugins]\nPath=/opt/plugins\n"), std::string::npos) << text;
    const IniFile ini = IniFile::FromText(text);
    // Keys absent from the file, such as Color Mode, are added inside the existing Options
    // section.
    EXPECT_EQ(ini.Value("Options", "Color Mode"), "1"); // added to its own section
    // Saving the recent list writes MRU1 back from the loaded value and leaves Pinned alone.
    EXPECT_EQ(ini.Value("MRUList", "Pinned"), "/pinned.dxf");
    EXPECT_EQ(ini.Value("MRUList", "MRU1"), "/old.dxf");
}

// --- Recent files --------------------------------------------------------------------------

TEST(SettingsStore, AddRecentFileKeepsTheFourLatestOnce)
{
    using List = std::vector<std::string>;
    // Rules shown by the rows. The newest path goes first, and the list holds at most four. A path
    // already present moves to the front instead of appearing twice, and paths are compared with
    // case. An empty path changes nothing, and a longer list is cut back to four.
    const struct {
        const char* what;
        List before;
        const char* added;
        List after;
    } cases[] = {
        {"first", {}, "/a", {"/a"}},
        {"fifth pushes the oldest out", {"/d", "/c", "/b", "/a"}, "/e", {"/e", "/d", "/c", "/b"}},
        {"known moves to the front", {"/d", "/c", "/b", "/a"}, "/b", {"/b", "/d", "/c", "/a"}},
        {"front stays", {"/a", "/b"}, "/a", {"/a", "/b"}},
        {"paths differ by case", {"/a"}, "/A", {"/A", "/a"}},
        {"empty path ignored", {"/a"}, "", {"/a"}},
        {"overlong list cut", {"/1", "/2", "/3", "/4", "/5", "/6"}, "/x", {"/x", "/1", "/2", "/3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        List list = c.before;
        AddRecentFile(list, c.added);
        EXPECT_EQ(list, c.after);
    }
}

TEST(SettingsStore, FifthOpenedFileIsFirstAndTheSecondIsLast)
{
    TemporaryFolder folder;
    const fs::path file = folder.Path() / "corvane.ini";
    Settings settings;
    // After five additions the order is fifth, fourth, third, second; the first path has been
    // pushed out.
    for (const char* path : {"/first.dxf", "/second.dxf", "/third.dxf", "/fourth.dxf", "/fifth.dxf"})
        AddRecentFile(settings.recentFiles, path);

    ASSERT_TRUE(SaveSettings(settings, file).ok);

    const IniFile ini = IniFile::FromText(ReadText(file));
    // MRU keys are numbered from 1 in list order, and there is no MRU5.
    EXPECT_EQ(ini.Keys("MRUList"), (std::vector<std::string>{"MRU1", "MRU2", "MRU3", "MRU4"}));
    EXPECT_EQ(ini.Value("MRUList", "MRU1"), "/fifth.dxf");
    EXPECT_EQ(ini.Value("MRUList", "MRU4"), "/second.dxf");
}

TEST(SettingsStore, SaveDeletesRecentFileKeysBeyondTheList)
{
    TemporaryFolder folder;
    const fs::path file = folder.Path() / "corvane.ini";
    // The lowercase mru7 and the Pinned key test which keys a save treats as recent-file entries.
    WriteText(file,
              "[MRUList]\n"
              "MRU1=/a.dxf\n"
              "MRU2=/b.dxf\n"
              "MRU3=/c.dxf\n"
              "MRU4=/d.dxf\n"
              "mru7=/from another build.dxf\n"
              "Pinned=/pinned.dxf\n");
    Settings settings;
    settings.recentFiles = {"/x.dxf", "/y.dxf"};

    ASSERT_TRUE(SaveSettings(settings, file).ok);

    const IniFile ini = IniFile::FromText(ReadText(file));
    // With two recent files, MRU3, MRU4 and even the lowercase mru7 are deleted, so MRU names are
    // matched without regard to case. Pinned survives.
    EXPECT_EQ(ini.Keys("MRUList"), (std::vector<std::string>{"MRU1", "MRU2", "Pinned"}));
    EXPECT_EQ(ini.Value("MRUList", "MRU1"), "/x.dxf");
    EXPECT_EQ(ini.Value("MRUList", "MRU2"), "/y.dxf");
    // Reloading yields exactly the two saved paths.
    EXPECT_EQ(LoadSettings(file).recentFiles, settings.recentFiles);
}

// --- Failed saves ----------------------------------------------------------------------------

TEST(SettingsStore, FailedSaveLeavesTheOldFileAlone)
{
    // Each case yields the path handed to SaveSettings and a separate witness file whose contents
    // must not change.
    struct Paths {
        fs::path settings; // saved to
        fs::path witness;  // must keep its text
    };
    // The setUp entries are capture-less lambdas, which convert to plain function pointers.
    const struct {
        const char* what;
        Paths (*setUp)(const fs::path& folder);
    } cases[] = {
        {"parent is a regular file",
         [](const fs::path& folder) {
             // A regular file named blocker sits where the settings folder would have to be; the
             // witness is that file itself.
             WriteText(folder / "blocker", "old text");
             return Paths{folder / "blocker" / "corvane.ini", folder / "blocker"};
         }},
        // Made read-only by the user to freeze the settings; binds root too.
        {"file without write permission",
         [](const fs::path& folder) {
             WriteText(folder / "corvane.ini", "[Options]\nWidth=1\n");
             // Only the read bits for owner and group remain.
             fs::permissions(folder / "corvane.ini", fs::perms::owner_read | fs::perms::group_read);
             return Paths{folder / "corvane.ini", folder / "corvane.ini"};
         }},
        {"settings path is a folder",
         [](const fs::path& folder) {
             // A folder occupies the settings path, and a file inside it is the witness.
             fs::create_directory(folder / "corvane.ini");
             WriteText(folder / "corvane.ini" / "inside", "old text");
             return Paths{folder / "corvane.ini", folder / "corvane.ini" / "inside"};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder per case, so one case's leftovers cannot affect the next.
        TemporaryFolder folder;
        const Paths paths = c.setUp(folder.Path());
        // Top-level listing taken before the save; any temporary file left beside the target would
        // change it.
        const auto listing = FolderListing(folder.Path());
        const std::string before = ReadText(paths.witness);
        // ReadText returns an empty string on failure, so a non-empty result proves the witness
        // exists and was read.
        ASSERT_FALSE(before.empty());

        const SaveResult result = SaveSettings(Settings{}, paths.settings);

        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.message, kSaveError);
        EXPECT_FALSE(result.detail.empty());
        EXPECT_EQ(FolderListing(folder.Path()), listing); // no temporary file left behind
        EXPECT_EQ(ReadText(paths.witness), before);
    }
}

TEST(SettingsStore, SaveUnderARegularFileFails)
{
    // A path under a regular file cannot be written by anyone, root included.
    TemporaryFolder folder;
    // plain is a regular file, so plain/corvane.ini cannot be created.
    WriteText(folder.Path() / "plain", "not a folder\n");
    const SaveResult result = SaveSettings(Settings{}, folder.Path() / "plain" / "corvane.ini");
    EXPECT_EQ(result.message, kSaveError);
    EXPECT_FALSE(result.detail.empty());
    EXPECT_EQ(ReadText(folder.Path() / "plain"), "not a folder\n");
    // Only plain remains, so nothing was created beside it.
    EXPECT_EQ(FolderListing(folder.Path()), std::vector<std::string>{"plain"});
}

TEST(SettingsStore, SaveIntoReadOnlyFolderFails)
{
    // An effective user id of 0 means running as root, for whom folder permission bits are not
    // enforced.
    if (::geteuid() == 0)
        GTEST_SKIP() << "folder permissions do not bind root; SettingsStore.SaveUnderARegularFileFails covers "
                        "an unwritable place as root";
    TemporaryFolder folder;
    const fs::path file = folder.Path() / "corvane.ini";
    WriteText(file, "[Options]\nWidth=1\n");
    // The file itself stays writable and only the folder loses its write bit, so the folder is the
    // only obstacle the save meets.
    fs::permissions(folder.Path(), fs::perms::owner_read | fs::perms::owner_exec);

    const SaveResult result = SaveSettings(Settings{}, file);

    // Write permission is restored right after the save and before any check, so the temporary
    // folder can be removed.
    fs::permissions(folder.Path(), fs::perms::owner_all);
    EXPECT_EQ(result.message, kSaveError);
    EXPECT_EQ(ReadText(file), "[Options]\nWidth=1\n");
    EXPECT_EQ(FolderListing(folder.Path()), std::vector<std::string>{"corvane.ini"});
}

TEST(SettingsStore, SaveKeepsPermissionsAndLinks)
{
    // The settings path is a symbolic link to a file in a subfolder, with owner read-write and
    // group read permissions.
    TemporaryFolder folder;
    const fs::path real = folder.Path() / "dotfiles" / "corvane.ini";
    const fs::path link = folder.Path() / "corvane.ini";
    fs::create_directory(real.parent_path());
    WriteText(real, "[Options]\nWidth=1\n");
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink(real, link);

    // The save goes through the link.
    ASSERT_TRUE(SaveSettings(Settings{}, link).ok);

    // The link must still be a link, the real file must now hold the defaults (Width back to 800),
    // and its permission bits must be unchanged.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(LoadSettings(real).options.width, 800);
    EXPECT_EQ(fs::status(real).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// --- Where the file lives ------------------------------------------------------------------

TEST(SettingsLocation, ChoosesOverrideThenPortableThenXdg)
{
    // Precedence shown by the rows. A non-empty CORVANE_INI wins, and an empty one is ignored.
    // Otherwise a corvane.ini beside the executable is used. Failing that, an absolute
    // XDG_CONFIG_HOME gives XDG_CONFIG_HOME/corvane/corvane.ini, while an unset, empty or relative
    // one falls back to HOME/.config/corvane/corvane.ini.
    const struct {
        const char* what;
        std::optional<std::string> corvaneIni;
        bool besideExecutable;
        std::optional<std::string> xdgConfigHome;
        std::string expected; // $BIN and $HOME stand for the test's folders
    } cases[] = {
        {"override wins", "/custom/settings.ini", true, "/xdg", "/custom/settings.ini"},
        {"empty override ignored", "", true, "/xdg", "$BIN/corvane.ini"},
        {"portable installation", std::nullopt, true, "/xdg", "$BIN/corvane.ini"},
        {"XDG folder", std::nullopt, false, "/xdg", "/xdg/corvane/corvane.ini"},
        {"XDG unset", std::nullopt, false, std::nullopt, "$HOME/.config/corvane/corvane.ini"},
        {"XDG empty", std::nullopt, false, "", "$HOME/.config/corvane/corvane.ini"},
        {"XDG relative", std::nullopt, false, "config", "$HOME/.config/corvane/corvane.ini"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TemporaryFolder folder;
        const fs::path bin = folder.Path() / "bin";
        const fs::path home = folder.Path() / "home";
        fs::create_directory(bin);
        // An empty file is enough, since only its presence beside the executable changes the
        // expected path.
        if (c.besideExecutable)
            WriteText(bin / "corvane.ini", "");
        // Declared inside the loop body, so all three variables are restored at the end of every
        // case; std::nullopt unsets a variable for that case.
        ScopedEnvironment override("CORVANE_INI", c.corvaneIni);
        ScopedEnvironment xdg("XDG_CONFIG_HOME", c.xdgConfigHome);
        ScopedEnvironment homeVariable("HOME", home.string());

        std::string expected = c.expected;
        // Placeholders are swapped for this case's real folders: "$BIN" is 4 characters and
        // "$HOME" 5.
        if (expected.starts_with("$BIN"))
            expected.replace(0, 4, bin.string());
        if (expected.starts_with("$HOME"))
            expected.replace(0, 5, home.string());
        EXPECT_EQ(SettingsFilePath(bin / "corvane"), fs::path(expected));
    }
}

// --- Colours -------------------------------------------------------------------------------

TEST(SettingsColour, ResolvesPlainAndSystemColours)
{
    // The classic table supplies the grey button face and the white window that the system-colour
    // rows expect.
    const SystemColours classic = ClassicSystemColours();
    const Rgb buttonFace{0xC0, 0xC0, 0xC0};
    // Plain values keep red in the low byte, then green, then blue: 0x00563412 gives red 0x12,
    // green 0x34 and blue 0x56. System-colour values take the table entry named by the low byte.
    // An index with no entry falls back to the button face.
    const struct {
        int32_t value;
        Rgb expected;
    } cases[] = {
        {16777215, {255, 255, 255}},
        {0x000000FF, {255, 0, 0}},
        {0x00FF0000, {0, 0, 255}},
        {0x00563412, {0x12, 0x34, 0x56}},
        {-2147483633, buttonFace},          // 0x8000000F, the watermark default
        {int32_t(0xFF00000F), buttonFace},  // the other system colour flag in use
        {int32_t(0x80000005), {255, 255, 255}}, // window background
        {int32_t(0x800000FF), buttonFace},  // no such system colour
    };
    for (const auto& c : cases) {
        // The trace prints the value in decimal.
        SCOPED_TRACE(c.value);
        EXPECT_EQ(ResolveWindowsColour(c.value, classic), c.expected);
    }
}

TEST(SettingsColour, SystemColoursComeFromTheGivenTable)
{
    // Only the button face and window entries are given recognisable values, {1, 2, 3} and {4, 5,
    // 6}, so a result taken from another table would show.
    SystemColours desktop;
    desktop[SystemColourIndex::ButtonFace] = {1, 2, 3};
    desktop[SystemColourIndex::Window] = {4, 5, 6};

    EXPECT_EQ(ResolveWindowsColour(-2147483633, desktop), (Rgb{1, 2, 3}));
    EXPECT_EQ(ResolveWindowsColour(int32_t(0x80000005), desktop), (Rgb{4, 5, 6}));
    // The unknown index 0x1F falls back to this table's button face, not to a fixed grey.
    EXPECT_EQ(ResolveWindowsColour(int32_t(0x8000001F), desktop), (Rgb{1, 2, 3}));
    // The reverse packing puts red in the low byte and blue in the third.
    EXPECT_EQ(WindowsColourFromRgb({0x12, 0x34, 0x56}), 0x00563412);
}

} // namespace
} // namespace corvane
