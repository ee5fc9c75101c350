#pragma once

#include "app/settings.h"
#include "codecs/write_parameters.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane {

// A splitting of a run's inputs across machines: this run converts the inputs whose position in
// the sorted list is `index` modulo `count`.
struct Shard {
    int index = 0;
    int count = 1;
};

// What the command line asks for. Options that set a setting write it straight into the
// Settings record given to ParseCommandLine; the rest is kept here.
struct CommandLine {
    std::vector<std::string> inputs; // every parameter that is not an option, in order
    std::string saveAs;              // the value of "/sa=" as given: an extension or a file name
    std::string outputExtension;     // the value of "/sa=", lower-cased
    std::string targetFolder;        // "/tardir="
    bool conversion = false;         // "/sa=": convert and exit
    bool printInsteadOfSave = false; // "/sa=prn"
    bool hidden = false;             // "/notbar"
    bool noIni = false;              // "/noini": the settings file is left untouched
    bool adjustDpi = false;          // "/adjustdpi"
    bool keepTree = false;           // "/keeptree": mirror input sub-folders under the target folder
    double rotation = 0;             // "/rot=", degrees
    int pageToConvert = 0;           // "/prn_pn=", 1-based; 0 or less means every page
    int jobs = 1;                    // "/jobs=": workers; 0 means one per core
    Shard shard;                     // "/shard=K/N"

    // Printing.
    std::string printer;   // "/printer=", lower-cased; empty: the default queue
    std::string printFile; // "/prn_file=": print to this PDF file instead of a queue
    int copies = 1;        // "/prn_copy="
    int paperSize = -1;    // "/prn_size=" 0..41; -1: the printer's own
    int paperLength = 1;   // "/prn_length=", tenths of a millimetre, for paper size 0
    int paperWidth = 1;    // "/prn_width="
    bool autoRotate = false; // "/autorot"

    // The writers' parameters as the format options ("/col=", "/jpg_qlt=", "/tif_comp=" ...) set
    // them, from their defaults: every input of the run is written with these.
    WriteParameters writeParameters;

    bool help = false;    // "--help"
    bool version = false; // "--version"

    // Values outside an option's list: the option is left unchanged and the user is told.
    std::vector<std::string> warnings;
    // Unknown options and values that are not numbers: the run stops before anything is written.
    std::vector<std::string> errors;
};

// Reads the parameters (without the program name). Option names are matched ignoring case;
// values that name files, folders or printers and caption texts keep their case. A parameter
// starting with "/" is an option when its name (up to "=") holds no further "/" or "."; every
// other parameter is an input file.
CommandLine ParseCommandLine(const std::vector<std::string> &args, Settings &settings);

// The output file of a "/sa=" value: an extension alone ("png") gives the input file with that
// extension, anything with a dot after its first character is a file name.
std::string OutputFileFor(const std::string &input, const std::string &saveAs);

// One line per option for `--help`, grouped, every option of the table.
std::string CommandLineHelp();

} // namespace corvane
