#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// Where the lines of a paragraph stand within their column.
enum class HAlign { Left, Center, Right };

// A colour an MTEXT inline code gives: the entity's own until "\C" (a colour number) or "\c" (a
// true colour) changes it.
struct MtextColour {
    enum class Kind : uint8_t { Entity, Number, True };
    Kind kind = Kind::Entity;
    int32_t value = 0; // a colour number (0 by block, 256 by layer) or 0xRRGGBB
    friend bool operator==(const MtextColour &, const MtextColour &) = default;
};

// The inline formatting in force for a piece of MTEXT: what "\H", "\C", "\c", "\f", "\L", "\O",
// "\K" and "\p...q" set, scoped by braces.
struct MtextFormat {
    double height = 0;      // character height in drawing units
    MtextColour colour;
    std::string face;       // "\f"; empty: the text style's
    bool bold = false;      // "\f...|b1"
    bool italic = false;    // "\f...|i1"
    bool underline = false;
    bool overline = false;
    bool strike = false;
    HAlign align = HAlign::Left; // the paragraph's, from the attachment or "\pxq"
    friend bool operator==(const MtextFormat &, const MtextFormat &) = default;
};

// One token of an MTEXT string: a word (characters between breaks, special characters decoded),
// a space, a tab, a paragraph or column break, or a stacked fraction.
struct MtextToken {
    enum class Kind : uint8_t { Word, Space, Tab, Paragraph, Column, Stack };
    Kind kind = Kind::Word;
    std::string text;    // a word, or the upper part of a stack
    std::string lower;   // the lower part of a stack
    char stackKind = 0;  // '^' (one over the other), '/' (with a bar), '#' (diagonal)
    MtextFormat format;
};

// Splits an MTEXT string into tokens, `initial` being the format before any code. "\P", "\X"
// and a line feed break paragraphs, "\N" columns; braces scope the codes inside them; "\\",
// "\{" and "\}" are the characters themselves and "\~" a no-break space; "\A", "\Q", "\T",
// "\W", "\F" and the unknown parts of "\p" change nothing that is drawn (text is drawn in its
// face's own proportions). A code without its ";" ends
// the string. Caret controls "^I" (tab) and "^J" (line feed) are decoded.
std::vector<MtextToken> ParseMtextContent(std::string_view text, const MtextFormat &initial);

} // namespace corvane
