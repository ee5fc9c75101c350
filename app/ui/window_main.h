#pragma once

#include "app/command_line.h"
#include "app/settings.h"

#include <filesystem>

namespace corvane {

// Runs the program with its window: the splash when there are no parameters, the main window
// with the file the command line names, until the window closes. The settings are written when
// the window closes unless "/noini" was given.
int RunWindow(int &argc, char *argv[], Settings &settings, const CommandLine &commandLine,
              const std::filesystem::path &iniPath);

} // namespace corvane
