#pragma once

#include <filesystem>

namespace corvane {

// The settings file of this run:
// 1. the path in the environment variable CORVANE_INI, when it is set and not empty;
// 2. "corvane.ini" beside the executable, when that file exists (a portable installation,
//    e.g. on a USB stick, keeps its settings with the program);
// 3. "corvane/corvane.ini" in the XDG configuration folder: $XDG_CONFIG_HOME, or
//    $HOME/.config when that is unset, empty or not absolute.
std::filesystem::path SettingsFilePath(const std::filesystem::path& executablePath);

// The user's home folder: $HOME, else the password database entry, else "/".
std::filesystem::path HomeFolder();

// The running program's own file, from /proc/self/exe; empty when that cannot be read.
std::filesystem::path CurrentExecutablePath();

} // namespace corvane
