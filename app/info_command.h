#pragma once

#include <iosfwd>
#include <string>

namespace corvane {

// `corvane --info FILE`: loads a drawing and prints what the reader made of it. Returns the
// process exit status: 0 for a complete load, 1 when the load stopped on an error, 2 when the
// file could not be read at all.
int RunInfoCommand(const std::string &path, std::ostream &out, std::ostream &err);

} // namespace corvane
