#pragma once

#include "app/command_line.h"
#include "app/settings.h"

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace corvane {

// Exit statuses of a command-line conversion; with several inputs the highest one wins.
enum ConversionStatus {
    ConversionOk = 0,
    ConversionLoadError = 1,   // an input was read only up to an error; its picture shows what was read
    ConversionInputError = 2,  // a usage error, a missing or unreadable input
    ConversionOutputError = 3, // a picture could not be made or written
};

// One input of a run and where its output goes.
struct PlannedInput {
    std::filesystem::path input;
    std::filesystem::path output; // before page numbers are added
    bool renamed = false;         // another input of the run claimed the natural name first
};

// The inputs of a run in order, each with its output: scanned patterns replaced by their
// matches, the shard applied, outputs placed in the target folder (mirroring sub-folders with
// "/keeptree") and renamed "name_1", "name_2" ... when an earlier input of the run took the name.
// Inputs that do not exist are kept: the run reports them.
struct RunPlan {
    std::vector<PlannedInput> inputs;
    bool wildcardMode = false; // a pattern matched at least one file
    std::vector<std::string> patternsWithoutMatch;
};
RunPlan PlanRun(const CommandLine &commandLine);

// The output of page `index` (0-based) of `pageCount`: "_n" before the extension when there are
// several pages.
std::filesystem::path PageOutput(const std::filesystem::path &output, int index, int pageCount);

// How a run reports on stderr.
struct RunReporting {
    std::ostream &err;
    bool progress = false; // a one-line progress display (stderr is a terminal)
};

// Converts every input the command line names to the output "/sa=" asks for, as RunPlan lays
// them out, on the number of workers "/jobs=" gives. Every failing input gets one line on
// `err` naming it and the cause; with several inputs a summary line ends the run. Returns the
// highest status of all inputs. Needs a QGuiApplication.
int RunConversion(const CommandLine &commandLine, const Settings &settings, const RunReporting &reporting);

} // namespace corvane
