#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// Letter case of ASCII text; other bytes (UTF-8 sequences among them) pass unchanged, so the
// result never depends on the process locale.
std::string AsciiLower(std::string_view text);
std::string AsciiUpper(std::string_view text);
bool EqualsIgnoringCase(std::string_view a, std::string_view b);
bool ContainsIgnoringCase(std::string_view text, std::string_view part);

// Numbers written by people and programs: the whole text must be the number, in decimal, with
// an optional sign ("+" included) and "." as the decimal point, whatever the locale. Reals are
// finite: "inf" and "nan" are not numbers here.
std::optional<int> ParseWholeNumber(std::string_view text);
std::optional<double> ParseReal(std::string_view text);

} // namespace corvane
