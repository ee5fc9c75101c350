#include "app/command_line.h"
#include "app/conversion.h"
#include "app/info_command.h"
#include "app/settings.h"
#include "app/settings_location.h"
#include "codecs/codec_registry.h"

#include <QGuiApplication>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace {

void PrintUsage(std::ostream &out)
{
    out << "Usage: corvane FILE /sa=EXT [options]     convert a drawing or an image (EXT: png, jpg, tif, ...,\n"
           "                                          or an output file name)\n"
           "       corvane --info FILE.dxf            print what the reader makes of a drawing\n"
           "       corvane --formats                  list the image formats read and written\n"
           "Options: /sz=0..5 /uw=WIDTH /uh=HEIGHT /ex=0..3 /cm=0|1 /lineweight=N /rot=DEGREES\n"
           "         /tardir=FOLDER /noini /prn_pn=PAGE /adjustdpi\n"
           "         /col=1..4 /jpg_qlt=N /jpg_cs=1..5 /jpg_dct=1..3 /jpg_oh=0|1 /jpg_prg=0|1 /jpg_sm=N\n"
           "         /tif_comp=0..7 /tif_jpeg_qual=N /bmp_comp=0|1 /pcx-comp=unc|rle\n";
}

// Qt reports its own start-up notes (a missing runtime folder, the offscreen platform) on
// stderr; a conversion's stderr is for our messages. CORVANE_QT_MESSAGES=1 lets them through.
void QuietQtMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    static const bool show = std::getenv("CORVANE_QT_MESSAGES") != nullptr;
    if (show || type == QtFatalMsg)
        std::cerr << message.toStdString() << std::endl;
}

} // namespace

int main(int argc, char *argv[])
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        PrintUsage(std::cout);
        return 0;
    }
    if (!args.empty() && args[0] == "--formats") {
        std::cout << corvane::FormatTableText();
        return 0;
    }
    if (!args.empty() && args[0] == "--info") {
        if (args.size() != 2) {
            PrintUsage(std::cerr);
            return corvane::ConversionInputError;
        }
        return corvane::RunInfoCommand(args[1], std::cout, std::cerr);
    }

    const std::filesystem::path iniPath = corvane::SettingsFilePath(corvane::CurrentExecutablePath());
    corvane::Settings settings = corvane::LoadSettings(iniPath);
    const corvane::CommandLine commandLine = corvane::ParseCommandLine(args, settings);
    if (!commandLine.errors.empty()) {
        for (const std::string &error : commandLine.errors)
            std::cerr << error << std::endl;
        return corvane::ConversionInputError;
    }
    if (!commandLine.conversion) {
        PrintUsage(std::cerr);
        return corvane::ConversionInputError;
    }

    // Conversions run without a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    qInstallMessageHandler(QuietQtMessages);
    QGuiApplication app(argc, argv);
    const int status = corvane::RunConversion(commandLine, settings, std::cerr);
    if (!commandLine.noIni) {
        const corvane::SaveResult saved = corvane::SaveSettings(settings, iniPath);
        if (!saved)
            std::cerr << saved.message << std::endl;
    }
    return status;
}
