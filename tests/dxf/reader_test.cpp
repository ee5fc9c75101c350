#include "dxf/dxf_reader.h"
#include "dxf/numbers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

std::vector<std::string> AllLines(std::string_view text)
{
    // Every line that belongs to a whole pair, in order.
    DxfReader reader(text, "t.dxf");
    std::vector<std::string> lines;
    while (reader.HasPair()) {
        reader.ReadPair();
        lines.emplace_back(reader.Code());
        lines.emplace_back(reader.Value());
    }
    return lines;
}

TEST(DxfReaderLines, LineEndsAndTrimming)
{
    using Lines = std::vector<std::string>;
    struct Case {
        const char *what;
        std::string text;
        Lines expected;
    };
    const Case cases[] = {
        {"LF", "0\nLINE\n8\nA\n", {"0", "LINE", "8", "A"}},
        {"CR LF", "0\r\nLINE\r\n8\r\nA\r\n", {"0", "LINE", "8", "A"}},
        {"CR alone", "0\rLINE\r8\rA\r", {"0", "LINE", "8", "A"}},
        {"LF CR in a file written with it is one line end", "0\n\rLINE\n\r", {"0", "LINE"}},
        {"LF CR in a file of LF line ends makes an empty line", "0\nLINE\n\r8\n", {"0", "LINE", "", "8"}},
        {"blanks, tabs and control characters trimmed", "  10 \n\t1.5\x01 \n", {"10", "1.5"}},
        {"inner blanks kept", "1\n a b \n", {"1", "a b"}},
        {"last line without a line end is dropped", "0\nLINE\n0\nEOF", {"0", "LINE"}},
        {"bytes above 127 are kept", "1\n\xE9t\xE9\n", {"1", "\xE9t\xE9"}},
        {"empty text", "", {}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(AllLines(c.text), c.expected) << c.what;
        // Repeated, so that most pairs lie well before the end, where the reader finds both
        // lines of a pair in one look.
        if (c.text.empty() || (c.text.back() != '\n' && c.text.back() != '\r'))
            continue;
        std::string text;
        Lines expected;
        for (int i = 0; i < 8; ++i) {
            text += c.text;
            expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        }
        EXPECT_EQ(AllLines(text), expected) << c.what << ", repeated";
    }
}

TEST(DxfReaderLines, PairsReadInOneLookAreThoseOfTheLineRules)
{
    // Both lines of a pair that end within 32 bytes of its start are found in one look. Values
    // of every length around that edge, with every kind of line end (a CR LF split by the edge
    // among them), blanks to trim and pairs after them, give the lines the rules give.
    for (const std::string end : {"\n", "\r\n", "\r"}) {
        for (size_t length = 0; length <= 40; ++length) {
            std::string text;
            std::vector<std::string> expected;
            for (size_t lead = 0; lead < 4; ++lead) {
                const std::string value(length, 'x');
                text += std::string(lead, ' ') + "10" + end + std::string(lead % 2, '\t') + value +
                        (length % 3 == 0 ? " \t" : "") + end;
                expected.insert(expected.end(), {"10", value});
            }
            text += "0" + end + "EOF" + end;
            expected.insert(expected.end(), {"0", "EOF"});
            EXPECT_EQ(AllLines(text), expected) << testing::PrintToString(end) << ", length " << length;
        }
    }
}

TEST(DxfReaderLines, GroupCodesCompareAsExactText)
{
    struct Case {
        const char *code;
        int expected;
    };
    const Case cases[] = {{"10", 10}, {"0", 0}, {"010", -1}, {"+10", -1}, {"1071", 1071}, {"10a", -1}, {"", -1},
                          {"99999", -1}};
    for (const Case &c : cases)
        EXPECT_EQ(CanonicalGroupCode(c.code), c.expected) << c.code;

    DxfReader reader("  10\n1\n", "t.dxf");
    reader.ReadPair();
    EXPECT_EQ(reader.GroupCode(), 10) << "leading blanks are trimmed before the comparison";
}

TEST(DxfReaderPairs, StepBackReturnsToThePairJustRead)
{
    DxfReader reader("0\nLINE\n8\nA\n0\nEOF\n", "t.dxf");
    reader.ReadPair();
    reader.ReadPair();
    EXPECT_EQ(reader.Value(), "A");
    reader.StepBack();
    EXPECT_EQ(reader.Code(), "");
    EXPECT_EQ(reader.Value(), "");
    reader.ReadPair();
    EXPECT_EQ(reader.Value(), "A");
    EXPECT_EQ(reader.Position().line, 4);
    // Stepped back onto and sought again, a pair reads as it did the first time.
    reader.ReadPair();
    reader.StepBack();
    reader.Seek({0, 0});
    reader.ReadPair();
    EXPECT_EQ(reader.Value(), "LINE");
    reader.Seek({11, 4});
    reader.ReadPair();
    EXPECT_EQ(reader.Code(), "0");
    EXPECT_EQ(reader.Value(), "EOF");
    EXPECT_EQ(reader.GroupCode(), 0);
    EXPECT_EQ(reader.Position().offset, 17u);
    EXPECT_EQ(reader.Position().line, 6);

    // A pair that stopped the load half read is no pair to step back onto: reading it again
    // stops the load again.
    DxfReader truncated("0\nLINE\n8\n", "t.dxf");
    truncated.ReadPair();
    EXPECT_THROW(truncated.ReadPair(), DxfException);
    truncated.StepBack();
    EXPECT_THROW(truncated.ReadPair(), DxfException);
}

TEST(DxfReaderPairs, ReadingPastTheEndIsATruncationError)
{
    // One line remains: there is no whole pair, and asking for one must not read past the text.
    DxfReader reader("0\nLINE\n8\n", "t.dxf");
    reader.ReadPair();
    EXPECT_FALSE(reader.HasPair());
    try {
        reader.ReadPair();
        FAIL() << "expected a truncation error";
    } catch (const DxfException &e) {
        EXPECT_EQ(e.Error().kind, DxfErrorKind::Truncated);
        EXPECT_EQ(e.Error().file, "t.dxf");
        EXPECT_EQ(e.Error().groupCode, "8");
    }
}

TEST(DxfReaderPairs, HasPairExactlyWhenAPairCanBeReadFromAnyOffset)
{
    // From every offset, line starts or not, HasPair answers whether ReadPair finds a whole pair
    // there, in texts whose last lines end in every way: the answer near the end is the one
    // that matters, where a pair is one line short.
    const std::string texts[] = {
        "0\nA\n",           "0\nA\n\n\n",        "0\r\nA\r\n\r\n",      "0\n\rA\n\rB\n\r",
        "0\nA\n\r8\n",      "\n\n\n",             "x",                   "0\nA",
        "  \n \n",          "0\n\r\n",            "5\nlong value\n0\n", "\r\r\nx\n\n",
    };
    for (const std::string &text : texts) {
        for (size_t offset = 0; offset <= text.size(); ++offset) {
            DxfReader reader(text, "t.dxf");
            reader.Seek({offset, 0});
            const bool hasPair = reader.HasPair();
            bool read = true;
            try {
                reader.ReadPair();
            } catch (const DxfException &) {
                read = false;
            }
            EXPECT_EQ(hasPair, read) << testing::PrintToString(text) << " from " << offset;
        }
    }
}

TEST(DxfReaderNumbers, ConversionsFollowTheSeparator)
{
    struct Case {
        const char *text;
        char separator;
        bool ok;
        double value;
    };
    const Case cases[] = {
        {"1.5", '.', true, 1.5},  {"-0.25", '.', true, -0.25}, {"+2", '.', true, 2},   {"1e3", '.', true, 1000},
        {".5", '.', true, 0.5},   {"0,5", ',', true, 0.5},     {"0,5", '.', false, 0}, {"1.5", ',', false, 0},
        {"", '.', false, 0},      {"1.2.3", '.', false, 0},    {"abc", '.', false, 0}, {"nan", '.', false, 0},
        {"inf", '.', false, 0},   {"1e999", '.', false, 0},    {"+-1", '.', false, 0},
    };
    for (const Case &c : cases) {
        double value = 0;
        EXPECT_EQ(ParseDouble(c.text, c.separator, value), c.ok) << c.text << " with " << c.separator;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(value, c.value) << c.text;
        }
    }

    struct IntCase {
        const char *text;
        bool ok;
        int32_t value;
    };
    const IntCase ints[] = {{"42", true, 42},      {"-7", true, -7},  {"+3", true, 3},  {"1.0", false, 0},
                            {"12abc", false, 0},   {"", false, 0},    {"99999999999", false, 0}};
    for (const IntCase &c : ints) {
        int32_t value = 0;
        EXPECT_EQ(ParseInt(c.text, value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

TEST(DxfReaderNumbers, SeparatorComesFromTheFirstValueHoldingOne)
{
    struct Case {
        const char *what;
        const char *text;
        char before;
        char expected;
    };
    const Case cases[] = {
        {"comma first", "9\n$X\n10\n0,5\n20\n1.5\n", '.', ','},
        {"point first", "9\n$X\n10\n0.5\n20\n1,5\n", ',', '.'},
        {"neither keeps the current one", "0\nSECTION\n2\nHEADER\n", ',', ','},
    };
    for (const Case &c : cases) {
        DxfReader reader(c.text, "t.dxf");
        reader.SetDecimalSeparator(c.before);
        reader.DetectDecimalSeparator();
        EXPECT_EQ(reader.DecimalSeparator(), c.expected) << c.what;
        EXPECT_EQ(reader.Position().offset, 0u) << c.what;
    }
}

TEST(DxfReaderErrors, MalformedValueNamesLineAndCode)
{
    DxfReader reader("0\nLINE\n10\n1.2.3\n", "plan.dxf");
    reader.ReadPair();
    reader.ReadPair();
    try {
        reader.ValueDouble();
        FAIL() << "expected a conversion error";
    } catch (const DxfException &e) {
        EXPECT_EQ(e.Error().kind, DxfErrorKind::MalformedNumber);
        EXPECT_EQ(e.Error().line, 4);
        EXPECT_EQ(e.Error().groupCode, "10");
        EXPECT_EQ(e.Error().Message(), "plan.dxf, line 4, group code 10: '1.2.3' is not a number.");
    }
}

} // namespace
} // namespace corvane
