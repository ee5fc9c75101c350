#include "app/command_line.h"

#include "common/text.h"

#include <algorithm>
#include <filesystem>
#include <span>

namespace corvane {

namespace {

// What an option's value must be.
enum class ValueKind {
    None,      // a switch without "="
    Choice,    // one of the listed values; anything else leaves the option unchanged
    Whole,     // a whole number
    Real,      // a finite number
    Text,      // any text, kept as typed
    LowerText, // any text, lower-cased
    Special,   // checked by the option itself
};

struct Target {
    CommandLine &cl;
    Settings &settings;
};

// How an option is listed in the help.
enum class Group { Output, SizeAndView, Print, Format, Batch };

struct OptionRow {
    std::string_view name; // lower case, with its "=" when it takes a value
    ValueKind kind;
    std::span<const std::string_view> choices; // for ValueKind::Choice
    Group group;
    std::string_view valueHelp; // how the value is written, for the help
    std::string_view help;
    // Takes a value that passed the kind's check: the text as typed for Text and Special, the
    // lower-cased text otherwise; for Whole and Real the number is parsed again from it. Returns
    // an error sentence for Special values it refuses.
    std::string (*apply)(Target &, std::string_view value);
};

constexpr std::string_view Binary[] = {"0", "1"};
constexpr std::string_view Extents[] = {"0", "1", "2", "3"};
constexpr std::string_view ImgSize[] = {"1", "2", "3"};
constexpr std::string_view PagePos[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8"};
constexpr std::string_view Colours[] = {"1", "2", "3", "4"};
constexpr std::string_view PcxCompression[] = {"unc", "rle"};
constexpr std::string_view JpegColourSpace[] = {"1", "2", "3", "4", "5"};
constexpr std::string_view JpegDct[] = {"1", "2", "3"};
constexpr std::string_view TiffCompression[] = {"0", "1", "2", "3", "4", "5", "6", "7"};
constexpr std::string_view PaperSizes[] = {"0",  "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "10",
                                           "11", "12", "13", "14", "15", "16", "17", "18", "19", "20", "21",
                                           "22", "23", "24", "25", "26", "27", "28", "29", "30", "31", "32",
                                           "33", "34", "35", "36", "37", "38", "39", "40", "41"};

int Whole(std::string_view value) { return *ParseWholeNumber(value); }
double Real(std::string_view value) { return *ParseReal(value); }
bool On(std::string_view value) { return value == "1"; }

// "a-b-c": the parts between the dashes.
std::vector<std::string_view> SplitDashes(std::string_view value)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        const size_t dash = value.find('-', start);
        parts.push_back(value.substr(start, dash == std::string_view::npos ? value.npos : dash - start));
        if (dash == std::string_view::npos)
            return parts;
        start = dash + 1;
    }
}

std::string FormatOption(Target &t, std::string_view name, std::string_view value)
{
    // The table has checked the value against the option's rule already.
    if (ApplyFormatOption(t.cl.writeParameters, name, value) != FormatOptionResult::Applied)
        return "the value cannot be used";
    return {};
}

#define FORMAT_OPTION(literal) [](Target &t, std::string_view v) { return FormatOption(t, literal, v); }

const OptionRow Options[] = {
    // Output.
    {"/sa=", ValueKind::Text, {}, Group::Output, "EXT|FILE",
     "convert and exit: an extension writes beside each input, a name writes that file; prn prints",
     [](Target &t, std::string_view v) {
         t.cl.conversion = true;
         t.cl.saveAs = std::string(v);
         t.cl.outputExtension = AsciiLower(v);
         t.cl.printInsteadOfSave = t.cl.outputExtension == "prn";
         t.settings.print.fastPrint = false;
         return std::string();
     }},
    {"/tardir=", ValueKind::Text, {}, Group::Output, "FOLDER", "write the outputs into this folder, created when missing",
     [](Target &t, std::string_view v) { t.cl.targetFolder = std::string(v); return std::string(); }},
    {"/rot=", ValueKind::Real, {}, Group::Output, "DEGREES", "turn the picture counter-clockwise",
     [](Target &t, std::string_view v) { t.cl.rotation = Real(v); return std::string(); }},
    {"/prn_pn=", ValueKind::Whole, {}, Group::Output, "N",
     "convert or print only page N of a multi-page input (0: every page)",
     [](Target &t, std::string_view v) { t.cl.pageToConvert = Whole(v); return std::string(); }},
    {"/noini", ValueKind::None, {}, Group::Output, "", "leave the settings file untouched",
     [](Target &t, std::string_view) { t.cl.noIni = true; return std::string(); }},
    {"/notbar", ValueKind::None, {}, Group::Output, "", "run without a window in the task bar",
     [](Target &t, std::string_view) { t.cl.hidden = true; return std::string(); }},
    {"/adjustdpi", ValueKind::None, {}, Group::Output, "",
     "stretch a raster input whose two resolutions differ (a fax) along the coarser axis",
     [](Target &t, std::string_view) { t.cl.adjustDpi = true; return std::string(); }},
    {"/quote", ValueKind::None, {}, Group::Output, "", "strip one pair of single quotes around each parameter",
     [](Target &, std::string_view) { return std::string(); }},

    // Size and view.
    {"/sz=", ValueKind::Special, {}, Group::SizeAndView, "0..5",
     "size: 0 width and height, 1 by width, 2 by height, 3 fit inside, 4 stretch, 5 actual (any other value)",
     [](Target &t, std::string_view v) {
         const std::optional<int> size = v.size() == 1 ? ParseWholeNumber(v) : std::nullopt;
         t.settings.options.size = size && *size >= 0 && *size <= 5 ? *size : 5;
         return std::string();
     }},
    {"/uw=", ValueKind::Whole, {}, Group::SizeAndView, "N", "width in pixels",
     [](Target &t, std::string_view v) { t.settings.options.width = Whole(v); return std::string(); }},
    {"/uh=", ValueKind::Whole, {}, Group::SizeAndView, "N", "height in pixels",
     [](Target &t, std::string_view v) { t.settings.options.height = Whole(v); return std::string(); }},
    {"/ma=", ValueKind::Choice, Binary, Group::SizeAndView, "0|1", "maintain the aspect ratio",
     [](Target &t, std::string_view v) { t.settings.options.maintainAspectRatio = On(v); return std::string(); }},
    {"/ex=", ValueKind::Choice, Extents, Group::SizeAndView, "0..3",
     "view window: 0 file header, 1 entities, 2 their union, 3 their intersection",
     [](Target &t, std::string_view v) { t.settings.options.extents = Whole(v); return std::string(); }},
    {"/cm=", ValueKind::Choice, Binary, Group::SizeAndView, "0|1", "0 black and white, 1 colour",
     [](Target &t, std::string_view v) { t.settings.options.colorMode = Whole(v); return std::string(); }},
    {"/lineweight=", ValueKind::Whole, {}, Group::SizeAndView, "N", "pen width in pixels when weights do not come from the file",
     [](Target &t, std::string_view v) { t.settings.options.lineWeight = Whole(v); return std::string(); }},
    {"/fontname=", ValueKind::LowerText, {}, Group::SizeAndView, "NAME", "the face texts are drawn with",
     [](Target &t, std::string_view v) { t.settings.options.fontName = std::string(v); return std::string(); }},
    {"/aa=", ValueKind::Choice, Binary, Group::SizeAndView, "0|1", "smooth lines, curves, fills and text",
     [](Target &t, std::string_view v) { t.settings.options.antialias = On(v); return std::string(); }},

    // Printing.
    {"/printer=", ValueKind::LowerText, {}, Group::Print, "NAME", "print on this queue (name in any case)",
     [](Target &t, std::string_view v) { t.cl.printer = std::string(v); return std::string(); }},
    {"/prn_file=", ValueKind::Text, {}, Group::Print, "FILE.pdf", "print into this PDF file instead of a queue",
     [](Target &t, std::string_view v) { t.cl.printFile = std::string(v); return std::string(); }},
    {"/prn_is=", ValueKind::Choice, ImgSize, Group::Print, "1..3", "print size: 1 default, 2 fit to page, 3 specified size",
     [](Target &t, std::string_view v) { t.settings.print.imgSize = Whole(v); return std::string(); }},
    {"/prn_pp=", ValueKind::Choice, PagePos, Group::Print, "0..8", "position on the page, top-left to bottom-right by rows",
     [](Target &t, std::string_view v) { t.settings.print.pagePos = Whole(v); return std::string(); }},
    {"/prn_mu=", ValueKind::Choice, Binary, Group::Print, "0|1", "unit: 0 millimetres, 1 inches",
     [](Target &t, std::string_view v) { t.settings.print.unit = Whole(v); return std::string(); }},
    {"/prn_mar=", ValueKind::Special, {}, Group::Print, "T-B-L-R", "margins top, bottom, left, right (a part that is not a number is 0)",
     [](Target &t, std::string_view v) {
         const std::vector<std::string_view> parts = SplitDashes(v);
         double *margins[] = {&t.settings.print.marTop, &t.settings.print.marBottom, &t.settings.print.marLeft,
                              &t.settings.print.marRight};
         for (size_t i = 0; i < 4; ++i)
             *margins[i] = i < parts.size() ? ParseReal(parts[i]).value_or(0) : 0;
         return std::string();
     }},
    {"/prn_ip=", ValueKind::Special, {}, Group::Print, "W-H", "printed width and height for the specified size",
     [](Target &t, std::string_view v) {
         const std::vector<std::string_view> parts = SplitDashes(v);
         const std::optional<double> width = parts.size() == 2 ? ParseReal(parts[0]) : std::nullopt;
         const std::optional<double> height = parts.size() == 2 ? ParseReal(parts[1]) : std::nullopt;
         if (!width || !height)
             return std::string("a width and a height as W-H are expected");
         t.settings.print.imgWidth = *width;
         t.settings.print.imgHeight = *height;
         return std::string();
     }},
    {"/prn_ar=", ValueKind::Choice, Binary, Group::Print, "0|1", "keep the aspect ratio of the specified size",
     [](Target &t, std::string_view v) { t.settings.print.imgRatio = On(v); return std::string(); }},
    {"/prn_gc=", ValueKind::Real, {}, Group::Print, "G", "gamma correction of printed raster pictures",
     [](Target &t, std::string_view v) { t.settings.print.gammaCorr = Real(v); return std::string(); }},
    {"/prn_capt=", ValueKind::Text, {}, Group::Print, "TEXT", "print this caption on every page",
     [](Target &t, std::string_view v) {
         t.settings.print.caption = std::string(v);
         t.settings.print.insertCaption = true;
         return std::string();
     }},
    {"/prn_copy=", ValueKind::Whole, {}, Group::Print, "N", "number of copies",
     [](Target &t, std::string_view v) { t.cl.copies = Whole(v); return std::string(); }},
    {"/prn_size=", ValueKind::Choice, PaperSizes, Group::Print, "0..41", "paper size code; 0 is the custom size below",
     [](Target &t, std::string_view v) { t.cl.paperSize = Whole(v); return std::string(); }},
    {"/prn_length=", ValueKind::Whole, {}, Group::Print, "N", "custom paper length in tenths of a millimetre",
     [](Target &t, std::string_view v) { t.cl.paperLength = Whole(v); return std::string(); }},
    {"/prn_width=", ValueKind::Whole, {}, Group::Print, "N", "custom paper width in tenths of a millimetre",
     [](Target &t, std::string_view v) { t.cl.paperWidth = Whole(v); return std::string(); }},
    {"/autorot", ValueKind::None, {}, Group::Print, "", "print landscape when the picture is wider than tall",
     [](Target &t, std::string_view) { t.cl.autoRotate = true; return std::string(); }},

    // Format parameters.
    {"/col=", ValueKind::Choice, Colours, Group::Format, "1..4", "colours: 1 black and white, 2 16 colours, 3 256 colours, 4 true colour",
     FORMAT_OPTION("/col=")},
    {"/jpg_qlt=", ValueKind::Whole, {}, Group::Format, "1..100", "JPEG quality", FORMAT_OPTION("/jpg_qlt=")},
    {"/jpg_cs=", ValueKind::Choice, JpegColourSpace, Group::Format, "1..5", "JPEG colour space: RGB, grey, YCbCr, CMYK, YCbCrK",
     FORMAT_OPTION("/jpg_cs=")},
    {"/jpg_dct=", ValueKind::Choice, JpegDct, Group::Format, "1..3", "JPEG DCT method: slow integer, fast integer, float",
     FORMAT_OPTION("/jpg_dct=")},
    {"/jpg_oh=", ValueKind::Choice, Binary, Group::Format, "0|1", "JPEG optimal Huffman tables", FORMAT_OPTION("/jpg_oh=")},
    {"/jpg_prg=", ValueKind::Choice, Binary, Group::Format, "0|1", "progressive JPEG", FORMAT_OPTION("/jpg_prg=")},
    {"/jpg_sm=", ValueKind::Whole, {}, Group::Format, "0..100", "JPEG smoothing", FORMAT_OPTION("/jpg_sm=")},
    {"/tif_comp=", ValueKind::Choice, TiffCompression, Group::Format, "0..7",
     "TIFF compression: none, CCITT 1D, G3 1D, G3 2D, G4, LZW, JPEG, PackBits", FORMAT_OPTION("/tif_comp=")},
    {"/tif_jpeg_qual=", ValueKind::Whole, {}, Group::Format, "1..100", "quality of JPEG-compressed TIFF",
     FORMAT_OPTION("/tif_jpeg_qual=")},
    {"/bmp_comp=", ValueKind::Choice, Binary, Group::Format, "0|1", "BMP: 0 uncompressed, 1 RLE", FORMAT_OPTION("/bmp_comp=")},
    {"/pcx-comp=", ValueKind::Choice, PcxCompression, Group::Format, "unc|rle", "PCX compression", FORMAT_OPTION("/pcx-comp=")},

    // Several inputs.
    {"/jobs=", ValueKind::Whole, {}, Group::Batch, "N", "convert on N workers (0: one per core)",
     [](Target &t, std::string_view v) {
         if (Whole(v) < 0)
             return std::string("a number of workers of 0 or more is expected");
         t.cl.jobs = Whole(v);
         return std::string();
     }},
    {"/shard=", ValueKind::Special, {}, Group::Batch, "K/N", "convert only the inputs at sorted positions K modulo N",
     [](Target &t, std::string_view v) {
         const size_t slash = v.find('/');
         const std::optional<int> k = slash == v.npos ? std::nullopt : ParseWholeNumber(v.substr(0, slash));
         const std::optional<int> n = slash == v.npos ? std::nullopt : ParseWholeNumber(v.substr(slash + 1));
         if (!k || !n || *n < 1 || *k < 0 || *k >= *n)
             return std::string("K/N with 0 <= K < N is expected");
         t.cl.shard = {*k, *n};
         return std::string();
     }},
    {"/keeptree", ValueKind::None, {}, Group::Batch, "", "mirror the inputs' sub-folders under the target folder",
     [](Target &t, std::string_view) { t.cl.keepTree = true; return std::string(); }},
};

#undef FORMAT_OPTION

const OptionRow *FindOption(std::string_view name)
{
    for (const OptionRow &row : Options) {
        if (row.name == name)
            return &row;
    }
    return nullptr;
}

// A parameter that starts with "/" is an option unless it is plainly a path: option names hold
// no "/" or "." after the first character. "--" starts the long forms.
bool LooksLikeOption(std::string_view arg)
{
    if (arg.starts_with("--") || arg == "-h")
        return true;
    if (!arg.starts_with('/'))
        return false;
    const std::string_view name = arg.substr(1, arg.find('=') == arg.npos ? arg.npos : arg.find('=') - 1);
    return name.find('/') == name.npos && name.find('.') == name.npos;
}

std::string StripSingleQuotes(std::string_view text)
{
    if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'')
        text = text.substr(1, text.size() - 2);
    return std::string(text);
}

std::string Joined(std::span<const std::string_view> values)
{
    std::string text;
    for (const std::string_view value : values) {
        if (!text.empty())
            text += ", ";
        text += value;
    }
    return text;
}

void ApplyOption(const OptionRow &row, std::string_view arg, std::string_view rawValue, Target &t)
{
    const std::string lower = AsciiLower(rawValue);
    auto fail = [&](std::string_view cause) {
        t.cl.errors.push_back("corvane: " + std::string(arg) + ": " + std::string(cause));
    };
    switch (row.kind) {
    case ValueKind::None:
        break;
    case ValueKind::Choice:
        if (std::find(row.choices.begin(), row.choices.end(), lower) == row.choices.end()) {
            t.cl.warnings.push_back("corvane: " + std::string(arg) + ": accepted values are " + Joined(row.choices) +
                                    "; the option is left unchanged");
            return;
        }
        break;
    case ValueKind::Whole:
        if (!ParseWholeNumber(lower))
            return fail("a whole number is expected");
        break;
    case ValueKind::Real:
        if (!ParseReal(lower))
            return fail("a number is expected");
        break;
    case ValueKind::Text:
    case ValueKind::Special:
        if (const std::string error = row.apply(t, rawValue); !error.empty())
            fail(error);
        return;
    case ValueKind::LowerText:
        break;
    }
    if (const std::string error = row.apply(t, lower); !error.empty())
        fail(error);
}

const char *GroupTitle(Group group)
{
    switch (group) {
    case Group::Output: return "Output";
    case Group::SizeAndView: return "Size and view";
    case Group::Print: return "Printing (with /sa=prn)";
    case Group::Format: return "Format parameters";
    case Group::Batch: return "Several inputs";
    }
    return "";
}

} // namespace

std::string OutputFileFor(const std::string &input, const std::string &saveAs)
{
    if (saveAs.size() > 1 && saveAs.find('.', 1) != std::string::npos)
        return saveAs;
    return std::filesystem::path(input).replace_extension("." + AsciiLower(saveAs)).string();
}

CommandLine ParseCommandLine(const std::vector<std::string> &args, Settings &settings)
{
    CommandLine cl;
    Target target{cl, settings};
    const bool quoted = std::any_of(args.begin(), args.end(), [](const std::string &a) { return AsciiLower(a) == "/quote"; });

    for (size_t i = 0; i < args.size(); ++i) {
        const std::string arg = quoted ? StripSingleQuotes(args[i]) : args[i];
        if (!LooksLikeOption(arg)) {
            cl.inputs.push_back(arg);
            continue;
        }
        const std::string lowerArg = AsciiLower(arg);
        if (lowerArg == "--help" || lowerArg == "-h") {
            cl.help = true;
            continue;
        }
        if (lowerArg == "--version") {
            cl.version = true;
            continue;
        }
        if (lowerArg == "--jobs" && i + 1 < args.size()) {
            ApplyOption(*FindOption("/jobs="), "/jobs=" + args[i + 1], args[i + 1], target);
            ++i;
            continue;
        }
        const size_t equals = arg.find('=');
        const std::string name = AsciiLower(std::string_view(arg).substr(0, equals == arg.npos ? arg.npos : equals + 1));
        const OptionRow *row = FindOption(name);
        if (!row || (row->kind == ValueKind::None) != (equals == arg.npos)) {
            cl.errors.push_back("corvane: unknown option " + arg);
            continue;
        }
        std::string value = equals == arg.npos ? std::string() : arg.substr(equals + 1);
        if (quoted)
            value = StripSingleQuotes(value);
        ApplyOption(*row, arg, value, target);
    }
    return cl;
}

std::string CommandLineHelp()
{
    std::string text =
        "Usage: corvane [FILE...] [options]        open the files in the window (coming)\n"
        "       corvane FILE... /sa=EXT [options]  convert each file and exit\n"
        "       corvane 'FOLDER/*.dxf;*.png' /sa=EXT [options]\n"
        "                                          convert every match in the folder tree\n"
        "       corvane --info FILE                what the reader makes of a drawing\n"
        "       corvane --formats                  the formats read and written\n"
        "       corvane --help | --version\n"
        "Option names ignore case; folder, file and printer names and captions keep theirs.\n"
        "Exit status: 0 done, 1 an input was read only up to an error, 2 a usage error or a\n"
        "missing input, 3 a picture could not be made or written.\n";
    for (const Group group : {Group::Output, Group::SizeAndView, Group::Print, Group::Format, Group::Batch}) {
        text += '\n';
        text += GroupTitle(group);
        text += ":\n";
        for (const OptionRow &row : Options) {
            if (row.group != group)
                continue;
            std::string usage = "  " + std::string(row.name) + std::string(row.valueHelp);
            if (group == Group::Batch && row.name == "/jobs=")
                usage += ", --jobs N";
            usage.resize(std::max<size_t>(usage.size() + 1, 26), ' ');
            text += usage + std::string(row.help) + '\n';
        }
    }
    return text;
}

} // namespace corvane
