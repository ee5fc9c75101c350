/*
 * Turns the parameters into a CommandLine and settings changes: each parameter is split at its
 * first '=' into a lower-cased name that keeps the '=' and a value, then matched against a fixed
 * set of option names. Options that are settings write into the Settings passed in; the rest go
 * into the returned CommandLine, and each unusable number adds one sentence to its errors. The
 * converters in the anonymous namespace change their target only when the whole text fits, so a
 * bad value keeps the earlier one.
 */
#include "app/command_line.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>

namespace corvane {

namespace {

std::string Lower(std::string_view text)
{
    std::string lower(text);
    // Each char passes through unsigned char because std::tolower requires a value representable
    // as unsigned char.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

bool ToInt(std::string_view text, int &out)
{
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be the number: "12px" stops at 'p' and fails, and so does an empty text;
    // out keeps its value then.
    if (ec != std::errc() || end != text.data() + text.size())
        return false;
    out = value;
    return true;
}

bool ToDouble(std::string_view text, double &out)
{
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return false;
    out = value;
    return true;
}

// Sets `target` when the value is one of the digits first..last.
void SetChoice(std::string_view value, int first, int last, int &target)
{
    int n = 0;
    // The one-character test rejects forms such as "01" that parse to a value in range.
    if (ToInt(value, n) && n >= first && n <= last && value.size() == 1)
        target = n;
}

void SetFlag(std::string_view value, bool &target)
{
    if (value == "0")
        target = false;
    else if (value == "1")
        target = true;
}

} // namespace

std::string OutputFileFor(const std::string &input, const std::string &saveAs)
{
    // Example: "b.png" has its dot at index 1 and is used as given; "PNG" with input "d/a.dxf"
    // gives "d/a.png".
    if (saveAs.size() > 1 && saveAs.find('.', 1) != std::string::npos)
        return saveAs;
    std::string extension = ".";
    extension += Lower(saveAs);
    return std::filesystem::path(input).replace_extension(extension).string();
}

CommandLine ParseCommandLine(const std::vector<std::string> &args, Settings &settings)
{
    CommandLine cl;
    if (args.empty())
        return cl;
    cl.inputFile = args.front();
    OptionsSettings &options = settings.options;

    // ToInt leaves target unchanged on failure, so the setting keeps its earlier value and only an
    // error is added.
    auto needInt = [&](std::string_view name, std::string_view value, int &target) {
        if (!ToInt(value, target))
            cl.errors.push_back("The option " + std::string(name) + " expects a whole number, not '" +
                                std::string(value) + "'.");
    };

    for (const std::string &arg : args) {
        const size_t equals = arg.find('=');
        // The name keeps its '=', so "/SA=Out.png" gives name "/sa=" and value "out.png" while
        // rawValue keeps "Out.png"; a parameter without '=' is all name with an empty value.
        const std::string name = Lower(equals == std::string::npos ? std::string_view(arg)
                                                                   : std::string_view(arg).substr(0, equals + 1));
        const std::string rawValue = equals == std::string::npos ? std::string() : arg.substr(equals + 1);
        const std::string value = Lower(rawValue);

        // Every parameter, the input file included, is offered to the format options before the
        // chain below.
        if (ApplyFormatOption(cl.writeParameters, name, value) == FormatOptionResult::NotANumber)
            cl.errors.push_back("The option " + name + " expects a whole number, not '" + rawValue + "'.");
        if (name == "/cm=") {
            SetChoice(value, 0, 1, options.colorMode);
        } else if (name == "/fontname=") {
            options.fontName = value;
        } else if (name == "/sz=") {
            int size = 0;
            // A size that is not one digit from 0 to 5 becomes 5, unlike the other choices, which
            // keep their old value.
            options.size = ToInt(value, size) && size >= 0 && size <= 5 && value.size() == 1 ? size : 5;
        } else if (name == "/uw=") {
            needInt(name, value, options.width);
        } else if (name == "/uh=") {
            needInt(name, value, options.height);
        } else if (name == "/ma=") {
            SetFlag(value, options.maintainAspectRatio);
        } else if (name == "/ex=") {
            SetChoice(value, 0, 3, options.extents);
        } else if (name == "/lineweight=") {
            needInt(name, value, options.lineWeight);
        } else if (name == "/sa=") {
            cl.conversion = true;
            cl.outputExtension = value;
            // The raw value keeps a file name's case; inputFile is set before the loop, so it is
            // known here, and a repeated /sa= replaces the earlier one.
            cl.outputFile = OutputFileFor(cl.inputFile, rawValue);
            settings.print.fastPrint = false;
            cl.printInsteadOfSave = value == "prn";
        } else if (name == "/notbar") {
            cl.hidden = true;
        } else if (name == "/noini") {
            cl.noIni = true;
        } else if (name == "/rot=") {
            if (!ToDouble(value, cl.rotation))
                cl.errors.push_back("The option /rot= expects a number of degrees, not '" + rawValue + "'.");
        } else if (name == "/adjustdpi") {
            cl.adjustDpi = true;
        } else if (name == "/tardir=") {
            cl.targetFolder = rawValue;
        } else if (name == "/prn_pn=") {
            needInt(name, value, cl.pageToConvert);
        }
    }
    return cl;
}

} // namespace corvane
