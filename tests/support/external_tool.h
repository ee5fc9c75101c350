#pragma once

// Running the independent programs that tests read our files back with (ImageMagick and the
// like). A test asks FindTool first and skips with a reason when the program is missing.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace corvane::test {

// The program's path when it is on the PATH and can be run.
inline std::optional<std::filesystem::path> FindTool(const std::string &name)
{
    const char *path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size()) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::filesystem::path candidate = std::filesystem::path(folders.substr(start, end - start)) / name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return std::nullopt;
}

// What a program printed and how it ended.
struct ToolOutput {
    int status = -1; // the exit status; -1 when it could not be run or was killed
    std::string out; // standard output; standard error is dropped
};

// Runs `arguments` (the program first) without a shell in between: each argument is quoted.
inline ToolOutput RunTool(const std::vector<std::string> &arguments)
{
    std::string command;
    for (const std::string &argument : arguments) {
        command += '\'';
        for (char c : argument) {
            if (c == '\'')
                command += "'\\''";
            else
                command += c;
        }
        command += "' ";
    }
    command += "2>/dev/null";
    ToolOutput result;
    std::FILE *pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return result;
    char buffer[65536];
    std::size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.out.append(buffer, count);
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace corvane::test
