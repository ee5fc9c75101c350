#pragma once

#include <string>
#include <string_view>

namespace corvane {

// The clean-up of DXF text strings (UTF-8) into the characters that are shown.

// Removes inline format codes: the braces of the first group, codes that end in ";" (\H, \W,
// \C, \f, \F, \Q, \T, \A, \p...) and the codes without one (\L, \l, \O, \o, \K, \k). "\~" is a
// no-break space and "\\", "\{", "\}" the characters themselves; "\P" breaks and "\U+XXXX"
// escapes are left for the caller.
std::string StripFormatCodes(std::string_view text);

// Turns stacked fractions "\S1^2;" into two lines "1\P2"; "\S1/2;" and "\S1#2;" stay on one.
std::string UnstackFractions(std::string_view text);

// Decodes "%%c", "%%d", "%%p", "%%%", "%%nnn" and "\U+XXXX", drops "%%o" and "%%u" and carriage
// returns, and trims trailing blanks and line ends.
std::string DecodeSpecialChars(std::string_view text);

} // namespace corvane
