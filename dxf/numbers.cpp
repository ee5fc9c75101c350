#include "dxf/numbers.h"

#include <array>
#include <charconv>
#include <cmath>

namespace corvane {

bool ParseDouble(std::string_view text, char decimalSeparator, double &out)
{
    // from_chars takes no leading '+', which DXF writers do emit.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '-' || text.front() == '+'))
            return false;
    }
    if (text.empty())
        return false;

    const char *first = text.data();
    const char *last = text.data() + text.size();
    std::array<char, 64> buffer;
    if (decimalSeparator != '.') {
        // A value in a comma file: the comma is the decimal point and a point is not one.
        if (text.size() > buffer.size())
            return false;
        for (size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '.')
                return false;
            buffer[i] = c == decimalSeparator ? '.' : c;
        }
        first = buffer.data();
        last = buffer.data() + text.size();
    }
    double value = 0;
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    if (error != std::errc() || end != last || !std::isfinite(value))
        return false;
    out = value;
    return true;
}

bool ParseInt(std::string_view text, int32_t &out)
{
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-')
            return false;
    }
    if (text.empty())
        return false;
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return false;
    out = value;
    return true;
}

bool ParseBool(std::string_view text, bool &out)
{
    int32_t value = 0;
    if (!ParseInt(text, value))
        return false;
    out = value != 0;
    return true;
}

int CanonicalGroupCode(std::string_view text)
{
    // Group codes run from 0 to 1071; anything longer than four digits is not one we know.
    if (text.empty() || text.size() > 4 || (text.size() > 1 && text.front() == '0'))
        return -1;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace corvane
