/*
 * Cleans DXF text strings, already UTF-8, in passes that share no state. StripFormatCodes drops
 * inline formatting but keeps "\P" breaks and whole "\U+XXXX" escapes, so DecodeSpecialChars,
 * which turns those escapes and the "%%" codes into characters, has to run after it, as ParseText
 * calls them. UnstackFractions splits a stacked fraction at its "^" into two lines joined by "\P".
 */
#include "dxf/text_codes.h"

#include "dxf/text_encoding.h"

#include <cctype>

namespace corvane {

namespace {

constexpr std::string_view NoBreakSpace = "\xC2\xA0";

// An odd run of backslashes right before `at` escapes it: one backslash before a brace makes it
// text, while two are an escaped backslash and leave the brace a real one.
bool IsEscaped(std::string_view text, size_t at)
{
    size_t backslashes = 0;
    while (at > backslashes && text[at - backslashes - 1] == '\\')
        ++backslashes;
    return backslashes % 2 == 1;
}

// "\U+XXXX" at `at`: the escape is kept whole for DecodeSpecialChars.
bool IsUnicodeEscape(std::string_view text, size_t at)
{
    // Exactly four hex digits must follow "\U+"; with fewer, the sequence is handled like any
    // other code.
    return text.substr(at, 3) == "\\U+" && at + 7 <= text.size() &&
           std::isxdigit(static_cast<unsigned char>(text[at + 3])) && std::isxdigit(static_cast<unsigned char>(text[at + 4])) &&
           std::isxdigit(static_cast<unsigned char>(text[at + 5])) && std::isxdigit(static_cast<unsigned char>(text[at + 6]));
}

} // namespace

std::string StripFormatCodes(std::string_view input)
{
    std::string text(input);
    // The braces of the first formatting group: "{\" opens it, the next "}" closes it. Escaped
    // braces are characters of the text.
    for (size_t open = text.find("{\\"); open != std::string::npos; open = text.find("{\\", open + 1)) {
        // An escaped "{\" is passed over, so the first unescaped one is the group that loses its
        // braces.
        if (IsEscaped(text, open))
            continue;
        // Removing the "{" leaves its backslash at `open`, so the closing brace is searched from
        // there; after this one group the loop stops.
        text.erase(open, 1);
        for (size_t close = text.find('}', open); close != std::string::npos; close = text.find('}', close + 1)) {
            if (!IsEscaped(text, close)) {
                text.erase(close, 1);
                break;
            }
        }
        break;
    }

    std::string out;
    out.reserve(text.size());
    // Where the next ";" stands, found once and reused until the scan passes it, so that many
    // codes without one cost one search, not one each.
    size_t semicolon = text.find(';');
    // The ";" search ran on the text with the braces already removed, so its positions match this
    // scan.
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\\' || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        const char code = text[i + 1];
        switch (code) {
        case '\\':
        case '{':
        case '}':
            out += code;
            ++i;
            break;
        case '~':
            out += NoBreakSpace;
            ++i;
            break;
        case 'L':
        case 'l':
        case 'O':
        case 'o':
        case 'K':
        case 'k':
            ++i; // underline, overline and strike-through switches: not drawn
            break;
        case 'P':
            out += "\\P";
            ++i;
            break;
        default: {
            // The escape is copied as seven characters; the loop's own step adds the seventh to
            // the six skipped here.
            if (IsUnicodeEscape(text, i)) {
                out.append(text, i, 7);
                i += 6;
                break;
            }
            // A code with arguments runs to its ";"; without one it is shown as written.
            if (semicolon != std::string::npos && semicolon < i)
                semicolon = text.find(';', i);
            // The cached ";" is searched again only once the scan has passed it, so it is always
            // the first one at or after `i`. "\H2.5;AB" jumps to the ";" and resumes at "A",
            // giving "AB"; "\H2" with no ";" left copies only the backslash here, and "H2" follows
            // as text.
            if (semicolon == std::string::npos) {
                out += c;
                break;
            }
            i = semicolon;
            break;
        }
        }
    }
    return out;
}

std::string UnstackFractions(std::string_view text)
{
    // A stack runs from "\S" to its ";" (or the end); its first "^" divides it into two lines.
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (text.compare(i, 2, "\\S") != 0) {
            out += text[i++];
            continue;
        }
        // A stack without a ";" runs to the end, and `i` then passes the end, which ends the loop.
        // "\S1^2;" gives "1\P2"; "\S1/2;" gives "1/2", its divider kept.
        size_t end = text.find(';', i + 2);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view stack = text.substr(i + 2, end - i - 2);
        const size_t over = stack.find('^');
        if (over == std::string_view::npos) {
            out += stack;
        } else {
            out += stack.substr(0, over);
            out += "\\P";
            out += stack.substr(over + 1);
        }
        i = end + 1;
    }
    return out;
}

std::string DecodeSpecialChars(std::string_view text)
{
    // Trimming comes before decoding, so a trailing blank produced by a code such as "%%032"
    // stays.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        const size_t left = text.size() - i;
        if (c == '\r') {
            ++i;
            continue;
        }
        if (left >= 3 && c == '%' && text[i + 1] == '%') {
            const char code = text[i + 2];
            switch (code) {
            case '%': out += '%'; i += 3; continue;
            case 'c': case 'C': AppendUtf8(out, 0x00D8); i += 3; continue;
            case 'd': case 'D': AppendUtf8(out, 0x00B0); i += 3; continue;
            case 'p': case 'P': AppendUtf8(out, 0x00B1); i += 3; continue;
            case 'o': case 'O': case 'u': case 'U': i += 3; continue;
            default: break;
            }
            // Three decimal digits, the first 0 to 2, give a code point from 1 to 255: "%%065"
            // gives "A". "%%000" and "%%299" fail the range, and the "%" is copied as text.
            if (left >= 5 && (code == '0' || code == '1' || code == '2') && std::isdigit(static_cast<unsigned char>(text[i + 3])) &&
                std::isdigit(static_cast<unsigned char>(text[i + 4]))) {
                const int value = (code - '0') * 100 + (text[i + 3] - '0') * 10 + (text[i + 4] - '0');
                if (value >= 1 && value <= 255) {
                    AppendUtf8(out, static_cast<char32_t>(value));
                    i += 5;
                    continue;
                }
            }
        }
        // Seven characters must remain; the value comes from the hex digits that parse, up to
        // four: "\U+00B0" gives U+00B0, two UTF-8 bytes.
        if (left >= 7 && c == '\\' && text[i + 1] == 'U' && text[i + 2] == '+') {
            // As many hexadecimal digits of the four as parse.
            char32_t value = 0;
            int digits = 0;
            for (; digits < 4 && std::isxdigit(static_cast<unsigned char>(text[i + 3 + digits])); ++digits) {
                const char d = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 3 + digits])));
                value = value * 16 + static_cast<char32_t>(d <= '9' ? d - '0' : d - 'A' + 10);
            }
            if (digits > 0) {
                AppendUtf8(out, value);
                i += 7;
                continue;
            }
        }
        out += c;
        ++i;
    }
    return out;
}

} // namespace corvane
