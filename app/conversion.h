#pragma once

#include "app/command_line.h"
#include "app/settings.h"

#include <iosfwd>

namespace corvane {

// Exit statuses of a command-line conversion.
enum ConversionStatus {
    ConversionOk = 0,
    ConversionLoadError = 1,   // the file was read only up to an error; the picture shows what was read
    ConversionInputError = 2,  // no input, a missing file, a bad option
    ConversionOutputError = 3, // the picture could not be made or written
};

// Converts the input file named on the command line to the output the "/sa=" option asks for,
// writing every problem to `err` as one sentence. Needs a QGuiApplication.
int RunConversion(const CommandLine &commandLine, Settings &settings, std::ostream &err);

} // namespace corvane
