#pragma once

// Runs the program under test as a user would: in a folder of the test's own, with a settings
// file of its own there, its output and errors captured.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace corvane::test {

struct ProgramRun {
    int status = -1; // the exit status; -1 when it did not exit by itself
    std::string out;
    std::string err;
};

inline std::string ShellQuoted(const std::string &text)
{
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

// `environment` holds extra "NAME=value" assignments, already quoted where they need it.
inline ProgramRun RunCorvane(const std::filesystem::path &folder, const std::vector<std::string> &arguments,
                             const std::string &environment = {})
{
    const std::filesystem::path outFile = folder / ".stdout.txt";
    const std::filesystem::path errFile = folder / ".stderr.txt";
    std::string command = "cd " + ShellQuoted(folder.string()) +
                          " && env CORVANE_INI=" + ShellQuoted((folder / "corvane.ini").string()) + ' ' + environment +
                          ' ' + ShellQuoted(CORVANE_BINARY);
    for (const std::string &argument : arguments)
        command += ' ' + ShellQuoted(argument);
    command += " >" + ShellQuoted(outFile.string()) + " 2>" + ShellQuoted(errFile.string());
    ProgramRun run;
    const int raw = std::system(command.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    auto read = [](const std::filesystem::path &file) {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    run.out = read(outFile);
    run.err = read(errFile);
    std::error_code ec;
    std::filesystem::remove(outFile, ec);
    std::filesystem::remove(errFile, ec);
    return run;
}

} // namespace corvane::test
