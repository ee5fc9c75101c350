/*
 * Maps ASCII case and parses decimal numbers without looking at the process locale. The case
 * helpers change only the bytes A to Z and a to z and leave every other byte as it is. Both
 * parsers strip one leading '+' and then give the rest of the text to std::from_chars, and they
 * refuse any text that it does not read to the very end.
 */
#include "common/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace corvane {

namespace {

char LowerChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char UpperChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// from_chars takes a '-' but no '+'; a '+' followed by another sign is not a number.
bool StripPlus(std::string_view &text)
{
    // Example: "+5" becomes "5", and "+-5" is refused, because from_chars would otherwise read it
    // as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '-' || text.front() == '+'))
            return false;
    }
    // Empty text is no number, whether it was empty as given or only a lone "+".
    return !text.empty();
}

} // namespace

std::string AsciiLower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), LowerChar);
    return out;
}

std::string AsciiUpper(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), UpperChar);
    return out;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, {}, LowerChar, LowerChar);
}

bool ContainsIgnoringCase(std::string_view text, std::string_view part)
{
    const auto same = [](char a, char b) { return LowerChar(a) == LowerChar(b); };
    // An empty part counts as found, even in empty text.
    return part.empty() || std::search(text.begin(), text.end(), part.begin(), part.end(), same) != text.end();
}

std::optional<int> ParseWholeNumber(std::string_view text)
{
    if (!StripPlus(text))
        return std::nullopt;
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A trailing byte, as in "12x" or "12 ", or a value beyond the range of int rejects the whole
    // text.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<double> ParseReal(std::string_view text)
{
    if (!StripPlus(text))
        return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // from_chars reads "inf" and "nan" as values, so the isfinite check is what keeps them out.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace corvane
