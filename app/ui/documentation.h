#pragma once

#include <filesystem>
#include <optional>

namespace corvane {

// The program's documentation (its README): beside the program, in the folders above it (a
// build inside the source tree), or where a package installs it. Nothing when none is found.
std::optional<std::filesystem::path> FindDocumentation(const std::filesystem::path &programFolder);

} // namespace corvane
