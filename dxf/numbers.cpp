/*
 * Converts DXF value text to numbers through the shared text parsers. A real in a comma file is
 * first rewritten into point form, so the real parser only ever sees '.' as the decimal mark.
 */
#include "dxf/numbers.h"

#include "common/text.h"

#include <array>

namespace corvane {

bool ParseDouble(std::string_view text, char decimalSeparator, double &out)
{
    std::array<char, 64> buffer;
    // With ',' the text "1,5" is copied as "1.5", while "1.5" is refused because a point is not
    // the decimal mark there. Text longer than the 64-character buffer is refused.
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
        text = std::string_view(buffer.data(), text.size());
    }
    const std::optional<double> value = ParseReal(text);
    if (!value)
        return false;
    out = *value;
    return true;
}

bool ParseInt(std::string_view text, int32_t &out)
{
    const std::optional<int> value = ParseWholeNumber(text);
    if (!value)
        return false;
    out = *value;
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

} // namespace corvane
