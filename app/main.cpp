/*
 * Program entry point: it sends the arguments to the format table, the info report, help, the
 * version, the window, or a headless conversion. Settings are loaded from a file whose path is
 * derived from the executable's path, before the command line is parsed. After a conversion they
 * are saved back unless the command line set noIni. The info report loads the settings only for
 * the font name and never saves them.
 */
#include "app/command_line.h"
#include "app/conversion.h"
#include "app/info_command.h"
#include "app/input_scan.h"
#include "app/settings.h"
#include "app/settings_location.h"
#include "app/ui/window_main.h"
#include "app/version.h"
#include "codecs/codec_registry.h"
#include "common/qt_messages.h"
#include "render/qt/font_text_metrics.h"

#include <QGuiApplication>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Conversions and reports run without a display.
std::unique_ptr<QGuiApplication> HeadlessApplication(int &argc, char *argv[])
{
    // The last argument 0 keeps a QT_QPA_PLATFORM the user has already set.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    corvane::QuietQtMessages();
    // The returned application must be held for as long as Qt is used, and the argc it refers to
    // must outlive it.
    return std::make_unique<QGuiApplication>(argc, argv);
}

void PrintUsageLine(std::ostream &out)
{
    out << "Usage: corvane FILE... /sa=EXT [options]; corvane --help lists every option\n";
}

} // namespace

int main(int argc, char *argv[])
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    const std::filesystem::path iniPath = corvane::SettingsFilePath(corvane::CurrentExecutablePath());

    // "--formats" and "--info" count only as the first argument and are handled before the command
    // line is parsed.
    if (!args.empty() && args[0] == "--formats") {
        std::cout << corvane::FormatTableText();
        return corvane::ConversionOk;
    }
    if (!args.empty() && args[0] == "--info") {
        if (args.size() != 2) {
            PrintUsageLine(std::cerr);
            return corvane::ConversionInputError;
        }
        const corvane::Settings settings = corvane::LoadSettings(iniPath);
        const auto app = HeadlessApplication(argc, argv);
        // app is declared before metrics, so the metrics are built while the application exists
        // and are destroyed before it.
        corvane::FontTextMetrics metrics(settings.options.fontName);
        return corvane::RunInfoCommand(args[1], std::cout, std::cerr, &metrics);
    }

    corvane::Settings settings = corvane::LoadSettings(iniPath);
    const corvane::CommandLine commandLine = corvane::ParseCommandLine(args, settings);
    if (commandLine.help) {
        std::cout << corvane::CommandLineHelp();
        return corvane::ConversionOk;
    }
    if (commandLine.version) {
        std::cout << "corvane " << corvane::ProgramVersion << '\n';
        return corvane::ConversionOk;
    }
    for (const std::string &warning : commandLine.warnings)
        std::cerr << warning << '\n';
    if (!commandLine.errors.empty()) {
        for (const std::string &error : commandLine.errors)
            std::cerr << error << '\n';
        // Warnings are printed even when errors follow, and any error exits before a window or a
        // conversion starts.
        return corvane::ConversionInputError;
    }
    if (!commandLine.conversion) {
        // A pattern opens nothing without a conversion to run on its matches.
        for (const std::string &input : commandLine.inputs) {
            if (corvane::IsInputPattern(input)) {
                std::cerr << "corvane: " << input << ": a pattern needs /sa= to say what to convert its files to\n";
                PrintUsageLine(std::cerr);
                return corvane::ConversionInputError;
            }
        }
        // Without a conversion the window shows the file.
        return corvane::RunWindow(argc, argv, settings, commandLine, iniPath);
    }

    const auto app = HeadlessApplication(argc, argv);
    // Progress goes to stderr; the flag tells whether stderr is a terminal.
    const int status = corvane::RunConversion(commandLine, settings, {std::cerr, isatty(STDERR_FILENO) == 1});
    if (!commandLine.noIni) {
        const corvane::SaveResult saved = corvane::SaveSettings(settings, iniPath);
        // A failed save is only reported; the conversion's status is returned unchanged.
        if (!saved)
            std::cerr << saved.message << std::endl;
    }
    return status;
}
