#include "app/command_line.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(CommandLine, OptionsSetSettingsAndConversion)
{
    Settings settings;
    const CommandLine cl = ParseCommandLine({"plans/Hall.dxf", "/SA=png", "/sz=3", "/uw=1600", "/UH=1200", "/ex=1",
                                             "/cm=0", "/FontName=Times", "/lineweight=2", "/ma=0", "/noini",
                                             "/rot=-90", "/tardir=Out/PNG"},
                                            settings);
    EXPECT_TRUE(cl.errors.empty());
    EXPECT_TRUE(cl.conversion);
    EXPECT_TRUE(cl.noIni);
    EXPECT_EQ(cl.inputFile, "plans/Hall.dxf");
    EXPECT_EQ(cl.outputFile, "plans/Hall.png");
    EXPECT_EQ(cl.targetFolder, "Out/PNG") << "folder names keep their case";
    EXPECT_EQ(cl.rotation, -90);
    EXPECT_EQ(settings.options.size, 3);
    EXPECT_EQ(settings.options.width, 1600);
    EXPECT_EQ(settings.options.height, 1200);
    EXPECT_EQ(settings.options.extents, 1);
    EXPECT_EQ(settings.options.colorMode, 0);
    EXPECT_EQ(settings.options.fontName, "times");
    EXPECT_EQ(settings.options.lineWeight, 2);
    EXPECT_FALSE(settings.options.maintainAspectRatio);
}

TEST(CommandLine, ValuesOutsideTheirListsAndBadNumbers)
{
    struct Case {
        const char *option;
        int size;
        int extents;
        int colorMode;
        bool error;
    };
    const Case cases[] = {
        {"/sz=7", 5, 0, 1, false}, // any other size gives actual size
        {"/sz=x", 5, 0, 1, false},
        {"/ex=9", 0, 0, 1, false}, // left unchanged
        {"/cm=2", 0, 0, 1, false},
        {"/uw=abc", 0, 0, 1, true},
        {"/rot=left", 0, 0, 1, true},
    };
    for (const Case &c : cases) {
        Settings settings;
        const CommandLine cl = ParseCommandLine({"a.dxf", c.option}, settings);
        EXPECT_EQ(settings.options.size, c.size) << c.option;
        EXPECT_EQ(settings.options.extents, c.extents) << c.option;
        EXPECT_EQ(settings.options.colorMode, c.colorMode) << c.option;
        EXPECT_EQ(!cl.errors.empty(), c.error) << c.option;
    }
}

TEST(CommandLine, OutputFileOfSaveAs)
{
    struct Case {
        const char *input;
        const char *saveAs;
        const char *output;
    };
    const Case cases[] = {
        {"drawing.dxf", "png", "drawing.png"},
        {"dir/drawing.dxf", "PNG", "dir/drawing.png"},
        {"drawing.dxf", "out.bmp", "out.bmp"},
        {"drawing.dxf", "Out/Plan.PNG", "Out/Plan.PNG"},
        {"noext", "png", "noext.png"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(OutputFileFor(c.input, c.saveAs), c.output) << c.input << ' ' << c.saveAs;
}

} // namespace
} // namespace corvane
