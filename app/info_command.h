#pragma once

#include <iosfwd>
#include <string>

namespace corvane {

class TextMetrics;

// `corvane --info FILE`: loads a drawing and prints what the reader made of it. Returns the
// process exit status: 0 for a complete load, 1 when the load stopped on an error, 2 when the
// file could not be read at all. Texts are measured with `metrics` when given, as a conversion
// measures them.
int RunInfoCommand(const std::string &path, std::ostream &out, std::ostream &err, TextMetrics *metrics = nullptr);

} // namespace corvane
