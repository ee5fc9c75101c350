/*
 * Finds the user's home folder, the running program's own path and the settings file on a POSIX
 * system, using environment variables, the password database and /proc. SettingsFilePath falls
 * back on HomeFolder for its last choice and takes the executable path as a parameter, so a caller
 * passes in what CurrentExecutablePath returns.
 */
#include "app/settings_location.h"

#include <cstdlib>
#include <string_view>
#include <system_error>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace corvane {

namespace {

std::string_view Environment(const char* name)
{
    // An unset variable and one set to empty text both come back as an empty view, so every caller
    // treats them alike.
    const char* value = std::getenv(name);
    return value ? std::string_view(value) : std::string_view();
}

} // namespace

std::filesystem::path HomeFolder()
{
    if (const std::string_view home = Environment("HOME"); !home.empty())
        return std::filesystem::path(home);

    // Services and some sandboxes run without HOME; the account still has a home folder.
    long bufferSize = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system sets no bound; 16384 bytes for the entry's strings is then
    // used.
    std::vector<char> buffer(bufferSize > 0 ? size_t(bufferSize) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A zero return with a null found means the account has no entry; that, a failed lookup and an
    // empty pw_dir all end at "/".
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found
        && found->pw_dir && *found->pw_dir) {
        return std::filesystem::path(found->pw_dir);
    }
    return std::filesystem::path("/");
}

std::filesystem::path CurrentExecutablePath()
{
    std::error_code error;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    // Any failure, such as /proc being absent, gives an empty path, which SettingsFilePath treats
    // as having no folder to look beside.
    return error ? std::filesystem::path() : path;
}

std::filesystem::path SettingsFilePath(const std::filesystem::path& executablePath)
{
    if (const std::string_view overridden = Environment("CORVANE_INI"); !overridden.empty())
        return std::filesystem::path(overridden);

    if (!executablePath.empty()) {
        std::filesystem::path beside = executablePath.parent_path() / "corvane.ini";
        std::error_code error;
        // An error while checking counts as absent, so the search goes on to the XDG location.
        if (std::filesystem::exists(beside, error))
            return beside;
    }

    // The XDG base directory rules tell us to ignore a relative XDG_CONFIG_HOME.
    std::filesystem::path configHome(Environment("XDG_CONFIG_HOME"));
    if (configHome.empty() || configHome.is_relative())
        configHome = HomeFolder() / ".config";
    return configHome / "corvane" / "corvane.ini";
}

} // namespace corvane
