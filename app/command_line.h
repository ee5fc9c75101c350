#pragma once

#include "app/settings.h"
#include "codecs/write_parameters.h"

#include <optional>
#include <string>
#include <vector>

namespace corvane {

// What the command line asks for. Options that set a setting write it straight into the
// Settings record given to ParseCommandLine; the rest is kept here.
struct CommandLine {
    std::string inputFile;    // the first parameter, as given
    std::string outputFile;   // from "/sa="; empty without a conversion
    std::string outputExtension; // the value of "/sa="
    std::string targetFolder; // "/tardir="
    bool conversion = false;  // "/sa=": convert and exit
    bool printInsteadOfSave = false; // "/sa=prn"
    bool hidden = false;      // "/notbar"
    bool noIni = false;       // "/noini": the settings file is left untouched
    bool adjustDpi = false;   // "/adjustdpi"
    double rotation = 0;      // "/rot=", degrees
    int pageToConvert = 0;    // "/prn_pn=", 1-based; 0 means every page
    WriteParameters writeParameters; // the output format options ("/col=", "/jpg_qlt=", ...)
    std::vector<std::string> errors; // options whose values cannot be used, one sentence each
};

// Reads the parameters (without the program name). Option names are matched ignoring case;
// values that name files or folders keep their case, as file names are case-sensitive here.
CommandLine ParseCommandLine(const std::vector<std::string> &args, Settings &settings);

// The output file of a "/sa=" value: an extension alone ("png") gives the input file with that
// extension, anything with a dot after its first character is a file name.
std::string OutputFileFor(const std::string &input, const std::string &saveAs);

} // namespace corvane
