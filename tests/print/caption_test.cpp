// The print caption: placeholders in any letter case, the facts of a file, and where and how the
// line is drawn.

#include "print/caption.h"

#include "render/recording_canvas.h"
#include "support/temporary_folder.h"

#include <QDateTime>
#include <QLocale>
#include <gtest/gtest.h>

#include <fstream>

namespace corvane {
namespace {

TEST(PrintCaption, PlaceholdersInAnyLetterCase)
{
    const CaptionFacts facts{"house", "house.dxf", "12/03/2024", "14:05:09"};
    struct Case {
        const char *caption;
        const char *expected;
    };
    const Case cases[] = {
        {"Plan: <filename> (<FileDate>)", "Plan: house (12/03/2024)"},
        {"<FILENAMEEXT> at <filetime>", "house.dxf at 14:05:09"},
        {"<Filename><Filename>", "househouse"},
        {"<FileName>.<fIlEdAtE>.<FileTime>.<FilenameExt>", "house.12/03/2024.14:05:09.house.dxf"},
        {"No placeholders, as typed", "No placeholders, as typed"},
        {"<Filename", "<Filename"},
        {"<File> <Date> <>", "<File> <Date> <>"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ExpandCaption(c.caption, facts), c.expected) << c.caption;

    // A file name that looks like a placeholder is not expanded again.
    const CaptionFacts odd{"<filedate>", "<filedate>.dxf", "today", "now"};
    EXPECT_EQ(ExpandCaption("<Filename> <FileDate>", odd), "<filedate> today");
}

TEST(PrintCaption, FactsOfAFile)
{
    const QDateTime changed(QDate(2024, 3, 12), QTime(14, 5, 9));
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const CaptionFacts facts = CaptionFactsOf("plans/house.dxf", changed, english);
    EXPECT_EQ(facts.name, "house");
    EXPECT_EQ(facts.nameWithExtension, "house.dxf");
    EXPECT_EQ(facts.date, english.toString(changed.date(), QLocale::ShortFormat).toStdString());
    EXPECT_EQ(facts.date, "3/12/24");
    EXPECT_EQ(facts.time, english.toString(changed.time(), QLocale::LongFormat).toStdString());
    EXPECT_NE(facts.time.find("2:05:09"), std::string::npos) << facts.time;
    // The locale decides how dates are written.
    const QLocale german(QLocale::German, QLocale::Germany);
    EXPECT_EQ(CaptionFactsOf("house.dxf", changed, german).date, "12.03.24");

    // From the disk: the file's own last change.
    test::TemporaryFolder folder;
    const std::filesystem::path file = folder.Path() / "plan.v2.dxf";
    std::ofstream(file) << "0\nEOF\n";
    const CaptionFacts onDisk = CaptionFactsOf(file);
    EXPECT_EQ(onDisk.name, "plan.v2");
    EXPECT_EQ(onDisk.nameWithExtension, "plan.v2.dxf");
    EXPECT_FALSE(onDisk.date.empty());
    EXPECT_FALSE(onDisk.time.empty());
    EXPECT_TRUE(CaptionFactsOf(folder.Path() / "missing.dxf").date.empty());
}

TEST(PrintCaption, DrawnBlackCentredAtTheTopInPoints)
{
    RecordingCanvas canvas(600);
    PrintSettings settings;
    settings.caption = "Plan <Filename>";
    settings.fontName = "Liberation Serif";
    settings.fontSize = 12;
    const PageGeometry page{4801, 6600, 600, 600};
    DrawCaption(canvas, settings, CaptionFacts{"house", "house.dxf", "", ""}, page);
    const std::vector<std::string> &calls = canvas.Calls();
    // 12 points at 600 dpi are 100 pixels; centred on half the page width, integer division.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "Font(-100,0,0,400,---,Liberation Serif)"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "Text(6,#000000,transparent)"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "TextOut(2400,0,\"Plan house\")"), calls.end());
    // The canvas gets its own settings back afterwards.
    EXPECT_EQ(canvas.CurrentFont(), FontDesc{});
    EXPECT_EQ(canvas.CurrentTextAlign(), TextAlignLeft | TextAlignTop);
}

} // namespace
} // namespace corvane
