/*
 * Splits MTEXT text into a flat list of tokens (words, spaces, tabs, paragraph and column breaks,
 * and stacks), each carrying the format in force where it occurs. ContentParser walks the string
 * once with the cursor `m_at`. Plain characters gather in `m_word` until a break flushes them as
 * one decoded word. Backslash codes either change the current MtextFormat or emit tokens, and
 * braces save and restore that format on a stack. Codes that take an argument consume it up to the
 * next ";".
 */
#include "dxf/mtext_content.h"

#include "dxf/numbers.h"
#include "dxf/text_codes.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace corvane {

namespace {

constexpr std::string_view NoBreakSpace = "\xC2\xA0";

// A number at the start of a code's argument, as writers put them ("2.5", ".7"); 0 when none.
double LeadingNumber(std::string_view text)
{
    // strtod needs a terminated string, which a string_view does not promise, so the argument is
    // copied first.
    const std::string copy(text);
    return std::strtod(copy.c_str(), nullptr);
}

// A colour of "\c": blue in the high byte, red in the low, as the format stores inline true
// colours; returned as 0xRRGGBB.
int32_t InlineTrueColour(int64_t value)
{
    // Only the low 24 bits count. For example, 0x0000FF (red in the low byte) comes out as
    // 0xFF0000.
    const int32_t bgr = static_cast<int32_t>(value & 0xFFFFFF);
    return ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
}

class ContentParser {
public:
    ContentParser(std::string_view text, const MtextFormat &initial) : m_text(text), m_format(initial) {}

    std::vector<MtextToken> Run()
    {
        while (m_at < m_text.size()) {
            const char c = m_text[m_at++];
            // A backslash that ends the text fails this test and is kept as a plain character in
            // the word.
            if (c == '\\' && m_at < m_text.size()) {
                Code(m_text[m_at++]);
            } else if (c == '{') {
                FlushWord();
                // The brace saves a copy of the format, so codes inside the group can be undone at
                // its "}".
                m_stack.push_back(m_format);
            } else if (c == '}') {
                FlushWord();
                // An unmatched "}" leaves the format as it is.
                if (!m_stack.empty()) {
                    m_format = m_stack.back();
                    m_stack.pop_back();
                }
            } else if (c == '^' && m_at < m_text.size()) {
                // Caret notation: "^I" is a tab, "^J" a line feed; "^ " is the caret itself.
                const char next = m_text[m_at];
                if (next == ' ') {
                    m_word += '^';
                    ++m_at;
                } else if (next >= '@' && next <= '_') {
                    ++m_at;
                    Control(static_cast<char>(next - '@'));
                } else {
                    m_word += c;
                }
            } else if (static_cast<unsigned char>(c) < ' ') {
                Control(c);
            } else if (c == ' ') {
                FlushWord();
                Push(MtextToken::Kind::Space);
            } else {
                m_word += c;
            }
        }
        FlushWord();
        return std::move(m_tokens);
    }

private:
    // A tab and a line feed become their own tokens and a carriage return is dropped. Any other
    // control character stands as a space.
    void Control(char c)
    {
        if (c == '\t') {
            FlushWord();
            Push(MtextToken::Kind::Tab);
        } else if (c == '\n') {
            FlushWord();
            Push(MtextToken::Kind::Paragraph);
        } else if (c != '\r') {
            FlushWord();
            Push(MtextToken::Kind::Space);
        }
    }

    // The argument of a code: up to its ";", or the rest of the string when there is none.
    std::string_view Argument()
    {
        // Example: with "\H2.5x;abc", the argument is "2.5x" and reading resumes at "a".
        const size_t end = m_text.find(';', m_at);
        const std::string_view argument = m_text.substr(m_at, end == std::string_view::npos ? end : end - m_at);
        m_at = end == std::string_view::npos ? m_text.size() : end + 1;
        return argument;
    }

    // A size code's argument: absolute, or relative to the current value with a trailing "x".
    static double Size(std::string_view argument, double current)
    {
        // A value that is zero, negative or unreadable keeps the current size. With a current size
        // of 3, "2x" gives 6 and "2" gives 2. Only the argument's last character is checked for
        // the "x".
        const double value = LeadingNumber(argument);
        if (!(value > 0))
            return current;
        return !argument.empty() && (argument.back() == 'x' || argument.back() == 'X') ? current * value : value;
    }

    void Code(char code)
    {
        switch (code) {
        // An escaped backslash or brace is taken as a literal character.
        case '\\':
        case '{':
        case '}':
            m_word += code;
            break;
        case '~':
            m_word += NoBreakSpace;
            break;
        case 'P':
        case 'X':
            // Each code that changes the format flushes first, so that text gathered before it
            // keeps the old format.
            FlushWord();
            Push(MtextToken::Kind::Paragraph);
            break;
        case 'N':
            FlushWord();
            Push(MtextToken::Kind::Column);
            break;
        // Each upper-case letter turns its line on and each lower-case letter turns it off.
        case 'L': case 'l': case 'O': case 'o': case 'K': case 'k':
            FlushWord();
            if (code == 'L' || code == 'l')
                m_format.underline = code == 'L';
            else if (code == 'O' || code == 'o')
                m_format.overline = code == 'O';
            else
                m_format.strike = code == 'K';
            break;
        case 'C':
            FlushWord();
            m_format.colour = {MtextColour::Kind::Number,
                               static_cast<int32_t>(WholeWithin(LeadingNumber(Argument()), INT32_MIN, INT32_MAX))};
            break;
        case 'c':
            FlushWord();
            m_format.colour = {MtextColour::Kind::True,
                               InlineTrueColour(WholeWithin(LeadingNumber(Argument()), -0x1p53, 0x1p53))};
            break;
        case 'H':
            FlushWord();
            m_format.height = Size(Argument(), m_format.height);
            break;
        case 'f':
            FlushWord();
            Font(Argument());
            break;
        case 'p':
            FlushWord();
            Paragraph(Argument());
            break;
        case 'F': case 'A': case 'Q': case 'T': case 'W':
            // The argument is read and discarded so it does not show as text. The format is
            // unchanged, so no flush is needed.
            Argument(); // a shape font file, cell alignment, obliquing, tracking, width factor
            break;
        case 'S':
            FlushWord();
            Stack();
            break;
        case 'U':
            // "\U+XXXX" stays in the word for DecodeSpecialChars.
            m_word += '\\';
            m_word += code;
            break;
        default:
            // An unknown code is shown as written.
            m_word += '\\';
            m_word += code;
            break;
        }
    }

    // "\fArial|b1|i0|c0|p34;": the face, then bold and italic switches.
    void Font(std::string_view argument)
    {
        // The "<=" lets an empty argument still set an empty face. Parts after the first that are
        // not "b" or "i" switches are passed over. Example: "Arial|b1|i0" sets the face to
        // "Arial", bold on and italic off.
        size_t start = 0;
        bool first = true;
        while (start <= argument.size()) {
            size_t end = argument.find('|', start);
            if (end == std::string_view::npos)
                end = argument.size();
            const std::string_view part = argument.substr(start, end - start);
            if (first)
                m_format.face = std::string(part);
            else if (part.size() >= 2 && (part[0] == 'b' || part[0] == 'i'))
                (part[0] == 'b' ? m_format.bold : m_format.italic) = part[1] == '1';
            first = false;
            start = end + 1;
        }
    }

    // "\pxqc;", "\pxi-3,l3,qr,t4;": of the paragraph's properties only the alignment is drawn.
    void Paragraph(std::string_view argument)
    {
        // Parts are split on commas and only a "q" with its letter is used. Example:
        // "xi-3,l3,qr,t4" sets the alignment to Right.
        if (!argument.empty() && argument[0] == 'x')
            argument.remove_prefix(1);
        size_t start = 0;
        while (start < argument.size()) {
            size_t end = argument.find(',', start);
            if (end == std::string_view::npos)
                end = argument.size();
            const std::string_view part = argument.substr(start, end - start);
            if (part.size() >= 2 && part[0] == 'q') {
                switch (part[1]) {
                case 'c': m_format.align = HAlign::Center; break;
                case 'r': m_format.align = HAlign::Right; break;
                case 'l': case 'j': case 'd': m_format.align = HAlign::Left; break;
                default: break;
                }
            }
            start = end + 1;
        }
    }

    // "\S1^2;", "\S1/2;", "\S1#2;": the parts around the first unescaped stacking character,
    // up to the ";". A backslash makes the next character plain.
    void Stack()
    {
        MtextToken token;
        token.kind = MtextToken::Kind::Stack;
        token.format = m_format;
        std::string *part = &token.text;
        // The stack reads up to its own ";" rather than using Argument, so that an escaped ";"
        // stays inside it. Only the first "^", "/" or "#" splits the upper part from the lower.
        // Any later one stays as text.
        while (m_at < m_text.size()) {
            char c = m_text[m_at++];
            if (c == ';')
                break;
            if (c == '\\' && m_at < m_text.size()) {
                *part += m_text[m_at++];
                continue;
            }
            if (token.stackKind == 0 && (c == '^' || c == '/' || c == '#')) {
                token.stackKind = c;
                part = &token.lower;
                continue;
            }
            // Control characters inside a stack become spaces.
            if (static_cast<unsigned char>(c) < ' ')
                c = ' ';
            *part += c;
        }
        // Example: "\S1/2;" gives the upper text "1", the lower text "2" and the stack kind '/'.
        token.text = DecodeSpecialChars(token.text);
        token.lower = DecodeSpecialChars(token.lower);
        // A stack without its stacking character is plain text.
        if (token.stackKind == 0) {
            token.kind = MtextToken::Kind::Word;
            if (token.text.empty())
                return;
        }
        m_tokens.push_back(std::move(token));
    }

    void FlushWord()
    {
        if (m_word.empty())
            return;
        MtextToken token;
        token.kind = MtextToken::Kind::Word;
        // Special characters are decoded once over the whole word, so a "\U+" sequence kept by
        // Code is seen whole. A word that decodes to nothing is dropped.
        token.text = DecodeSpecialChars(m_word);
        token.format = m_format;
        m_word.clear();
        if (!token.text.empty())
            m_tokens.push_back(std::move(token));
    }

    // Spaces, tabs and breaks carry the format in force where they occur, just as words do.
    void Push(MtextToken::Kind kind)
    {
        MtextToken token;
        token.kind = kind;
        token.format = m_format;
        m_tokens.push_back(std::move(token));
    }

    // The parser holds only a view of the text, so the caller's string must outlive it. Run moves
    // the tokens out, so each parser is run once, and ParseMtextContent builds a fresh one on
    // every call.
    std::string_view m_text;
    size_t m_at = 0;
    MtextFormat m_format;
    std::vector<MtextFormat> m_stack;
    std::string m_word;
    std::vector<MtextToken> m_tokens;
};

} // namespace

std::vector<MtextToken> ParseMtextContent(std::string_view text, const MtextFormat &initial)
{
    return ContentParser(text, initial).Run();
}

} // namespace corvane
