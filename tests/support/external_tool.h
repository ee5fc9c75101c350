#pragma once

// Runs the independent programs that read our output back (ImageMagick, libtiff's tools,
// libjpeg-turbo's, OpenJPEG's, poppler's). They are test dependencies only.

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>
#include <memory>
#include <optional>
#include <string>

namespace corvane::test {

// Whether a program of this name is on the PATH.
inline bool HasTool(const std::string &name)
{
    const std::string command = "command -v '" + name + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// The standard output (and error, with `withErrors`) of a shell command; nothing when it could
// not be started or exited with a failure.
inline std::optional<std::string> RunTool(const std::string &command, bool withErrors = false)
{
    // A command that routes its error stream itself keeps its routing.
    const bool routed = command.find("2>") != std::string::npos;
    const std::string full = command + (routed ? "" : withErrors ? " 2>&1" : " 2>/dev/null");
    std::unique_ptr<FILE, int (*)(FILE *)> pipe(::popen(full.c_str(), "r"), ::pclose);
    if (!pipe)
        return std::nullopt;
    std::string output;
    std::array<char, 4096> buffer{};
    size_t count = 0;
    while ((count = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0)
        output.append(buffer.data(), count);
    const int status = ::pclose(pipe.release());
    if (status != 0)
        return std::nullopt;
    return output;
}

// The first 64 bytes of a file.
inline std::vector<std::uint8_t> ReadHeader(const std::filesystem::path &path)
{
    std::vector<std::uint8_t> bytes(64);
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (!file)
        return {};
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    std::fclose(file);
    return bytes;
}

inline std::string Quoted(const std::string &text)
{
    return "'" + text + "'";
}

} // namespace corvane::test
