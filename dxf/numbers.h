#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace corvane {

// Text-to-number conversions of DXF values. They never consult the process locale: the decimal
// separator is the one the reader chose for the file ('.' or ','). Each returns false, leaving
// `out` unchanged, when the whole text is not a number of its kind.
bool ParseDouble(std::string_view text, char decimalSeparator, double &out);
bool ParseInt(std::string_view text, int32_t &out);
// DXF flags are integers: 0 is false and any other value true.
bool ParseBool(std::string_view text, bool &out);

// The whole part of a number read as a real where an integer was meant, held within [low, high]:
// a number beyond them is the nearest bound, and NaN is 0.
inline int64_t WholeWithin(double value, double low, double high)
{
    if (std::isnan(value))
        return 0;
    return static_cast<int64_t>(std::trunc(std::clamp(value, low, high)));
}

// The numeric value of a group code written in its canonical form ("10", not "010" or "+10"),
// or -1. Two codes compare equal as text exactly when their values compare equal here, which
// lets parsers switch on integers while keeping the exact-text rule. Every pair read asks, so it
// is inline.
inline int CanonicalGroupCode(std::string_view text)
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
