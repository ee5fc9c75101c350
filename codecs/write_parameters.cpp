/*
 * Maps WriteParameters to and from three forms: format options given as name and value, such as
 * "/jpg_qlt=", a text in INI layout under the section WriteParameters, and a file holding that
 * text. The Names tables give each enumeration's text in the INI form. Both NameOf when writing
 * and ValueOf when reading use those tables, so enumerations read back as written. Reading starts
 * from default parameters and replaces only keys that are present with valid values, reporting
 * each refused value as a sentence. BitsPerSample and SamplesPerPixel give the sample layout of a
 * colour depth.
 */
#include "codecs/write_parameters.h"

#include "common/ini_file.h"
#include "common/safe_file.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>

namespace corvane {

namespace {

constexpr std::string_view kSection = "WriteParameters";

// Characters pass through unsigned char because tolower is defined only for values of unsigned
// char and EOF. Names and values are matched without regard to case through this.
std::string Lower(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

std::optional<int> ToInt(std::string_view text)
{
    int value = 0;
    // The whole text must be a number. from_chars takes no leading spaces or '+'. "12x" stops at
    // the x, so the end check refuses it, and empty text fails with an error code.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<double> ToDouble(std::string_view text)
{
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars accepts "inf" and "nan", which isfinite then refuses; values beyond double's
    // range fail through ec.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The names an enumeration has in the parameter file, in the order of its values.
template <typename Enum, std::size_t N>
using Names = std::array<std::pair<Enum, std::string_view>, N>;

// Each table's first entry is the fallback in NameOf, and every name is lower case, which ValueOf
// relies on.
constexpr Names<ColourDepth, 5> kColourDepths{{{ColourDepth::Automatic, "auto"},
                                               {ColourDepth::Bilevel, "1"},
                                               {ColourDepth::Palette16, "4"},
                                               {ColourDepth::Palette256, "8"},
                                               {ColourDepth::TrueColour, "24"}}};
constexpr Names<Dithering, 2> kDitherings{{{Dithering::None, "none"}, {Dithering::FloydSteinberg, "floyd-steinberg"}}};
constexpr Names<JpegColourSpace, 5> kJpegColourSpaces{{{JpegColourSpace::Rgb, "rgb"},
                                                       {JpegColourSpace::Grey, "grey"},
                                                       {JpegColourSpace::YCbCr, "ycbcr"},
                                                       {JpegColourSpace::Cmyk, "cmyk"},
                                                       {JpegColourSpace::YCbCrK, "ycbcrk"}}};
constexpr Names<JpegDctMethod, 3> kJpegDctMethods{
    {{JpegDctMethod::IntegerSlow, "islow"}, {JpegDctMethod::IntegerFast, "ifast"}, {JpegDctMethod::Float, "float"}}};
constexpr Names<TiffCompression, 9> kTiffCompressions{{{TiffCompression::None, "none"},
                                                       {TiffCompression::Ccitt1D, "ccitt1d"},
                                                       {TiffCompression::Group3Fax1D, "g3-1d"},
                                                       {TiffCompression::Group3Fax2D, "g3-2d"},
                                                       {TiffCompression::Group4Fax, "g4"},
                                                       {TiffCompression::Lzw, "lzw"},
                                                       {TiffCompression::Jpeg, "jpeg"},
                                                       {TiffCompression::PackBits, "packbits"},
                                                       {TiffCompression::Deflate, "deflate"}}};
constexpr Names<BmpCompression, 2> kBmpCompressions{{{BmpCompression::None, "none"}, {BmpCompression::Rle, "rle"}}};
constexpr Names<BmpVariant, 2> kBmpVariants{{{BmpVariant::Windows, "windows"}, {BmpVariant::Os2, "os2"}}};
constexpr Names<PcxCompression, 2> kPcxCompressions{{{PcxCompression::None, "none"}, {PcxCompression::Rle, "rle"}}};
constexpr Names<PngFilter, 7> kPngFilters{{{PngFilter::Automatic, "auto"},
                                           {PngFilter::None, "none"},
                                           {PngFilter::Sub, "sub"},
                                           {PngFilter::Up, "up"},
                                           {PngFilter::Average, "average"},
                                           {PngFilter::Paeth, "paeth"},
                                           {PngFilter::Adaptive, "adaptive"}}};

template <typename Enum, std::size_t N>
std::string_view NameOf(const Names<Enum, N> &names, Enum value)
{
    for (const auto &[entry, name] : names) {
        if (entry == value)
            return name;
    }
    // A value missing from its table is written as the table's first name, for example "auto" for
    // a colour depth.
    return names.front().second;
}

template <typename Enum, std::size_t N>
std::optional<Enum> ValueOf(const Names<Enum, N> &names, std::string_view text)
{
    // Lowering the text makes the match ignore case, so "G4" finds Group4Fax.
    const std::string lower = Lower(text);
    for (const auto &[entry, name] : names) {
        if (name == lower)
            return entry;
    }
    return std::nullopt;
}

std::string NumberText(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// The value of a numbered list option: "1".."count" picks values[n - 1].
template <typename Enum, std::size_t N>
FormatOptionResult Pick(std::string_view value, int first, const std::array<Enum, N> &values, Enum &target)
{
    // Only one character is accepted, so "01" or " 3" is outside the list. first is the number of
    // values[0]: 0 for the BMP and TIFF compressions, 1 elsewhere. With first 1, "3" picks
    // values[2].
    if (value.size() != 1)
        return FormatOptionResult::OutsideList;
    const std::optional<int> n = ToInt(value);
    if (!n || *n < first || *n >= first + int(N))
        return FormatOptionResult::OutsideList;
    target = values[std::size_t(*n - first)];
    return FormatOptionResult::Applied;
}

FormatOptionResult Flag(std::string_view value, bool &target)
{
    // Only the exact texts "0" and "1" are accepted; "true" or "yes" is outside the list.
    if (value != "0" && value != "1")
        return FormatOptionResult::OutsideList;
    target = value == "1";
    return FormatOptionResult::Applied;
}

FormatOptionResult Number(std::string_view value, int &target)
{
    // No range is checked here, unlike WriteParametersFromText; any text that parses as an int is
    // stored.
    const std::optional<int> n = ToInt(value);
    if (!n)
        return FormatOptionResult::NotANumber;
    target = *n;
    return FormatOptionResult::Applied;
}

} // namespace

// Automatic and Palette256 share 8 bits with TrueColour. TrueColour differs only in
// SamplesPerPixel, where 3 samples of 8 bits give 24.
int BitsPerSample(ColourDepth depth)
{
    switch (depth) {
    case ColourDepth::Bilevel:
        return 1;
    case ColourDepth::Palette16:
        return 4;
    case ColourDepth::Automatic:
    case ColourDepth::Palette256:
    case ColourDepth::TrueColour:
        break;
    }
    return 8;
}

int SamplesPerPixel(ColourDepth depth)
{
    // Automatic counts as true colour with three samples; the bilevel and palette depths have one.
    return depth == ColourDepth::Automatic || depth == ColourDepth::TrueColour ? 3 : 1;
}

FormatOptionResult ApplyFormatOption(WriteParameters &p, std::string_view rawName, std::string_view rawValue)
{
    // Both name and value are lowered, so "/COL=" matches "/col=". The names carry their slash and
    // equals sign.
    const std::string name = Lower(rawName);
    const std::string value = Lower(rawValue);
    if (name == "/col=") {
        // Counts from 1: 1 is bilevel, 2 is 16 colours, 3 is 256 colours and 4 is true colour.
        return Pick(value, 1,
                    std::array{ColourDepth::Bilevel, ColourDepth::Palette16, ColourDepth::Palette256,
                               ColourDepth::TrueColour},
                    p.colourDepth);
    }
    if (name == "/pcx-comp=") {
        // This option takes the texts "unc" or "rle" rather than numbers.
        if (value == "unc")
            p.pcxCompression = PcxCompression::None;
        else if (value == "rle")
            p.pcxCompression = PcxCompression::Rle;
        else
            return FormatOptionResult::OutsideList;
        return FormatOptionResult::Applied;
    }
    if (name == "/jpg_cs=") {
        return Pick(value, 1,
                    std::array{JpegColourSpace::Rgb, JpegColourSpace::Grey, JpegColourSpace::YCbCr,
                               JpegColourSpace::Cmyk, JpegColourSpace::YCbCrK},
                    p.jpegColourSpace);
    }
    if (name == "/jpg_dct=")
        return Pick(value, 1, std::array{JpegDctMethod::IntegerSlow, JpegDctMethod::IntegerFast, JpegDctMethod::Float},
                    p.jpegDctMethod);
    if (name == "/jpg_oh=")
        return Flag(value, p.jpegOptimalHuffman);
    if (name == "/jpg_prg=")
        return Flag(value, p.jpegProgressive);
    if (name == "/jpg_qlt=")
        return Number(value, p.jpegQuality);
    if (name == "/jpg_sm=")
        return Number(value, p.jpegSmoothing);
    if (name == "/bmp_comp=")
        return Pick(value, 0, std::array{BmpCompression::None, BmpCompression::Rle}, p.bmpCompression);
    if (name == "/tif_comp=") {
        // Numbers 0 to 7 follow the order of this list. Deflate has no number here, though the INI
        // form names it.
        const FormatOptionResult result =
            Pick(value, 0,
                 std::array{TiffCompression::None, TiffCompression::Ccitt1D, TiffCompression::Group3Fax1D,
                            TiffCompression::Group3Fax2D, TiffCompression::Group4Fax, TiffCompression::Lzw,
                            TiffCompression::Jpeg, TiffCompression::PackBits},
                 p.tiffCompression);
        // Only Group 4 forces one bit per pixel here. The test reads the stored compression after
        // Pick, so it also runs when the value was refused and the compression was already Group
        // 4.
        if (p.tiffCompression == TiffCompression::Group4Fax)
            p.colourDepth = ColourDepth::Bilevel;
        return result;
    }
    if (name == "/tif_jpeg_qual=")
        return Number(value, p.tiffJpegQuality);
    // Returning this result tells an unknown name apart from a known option that got a bad value.
    return FormatOptionResult::NotAFormatOption;
}

// Every field is written under its own key, so WriteParametersFromText can set each of them again.
std::string WriteParametersToText(const WriteParameters &p)
{
    IniFile ini;
    auto set = [&](std::string_view key, std::string_view value) { ini.SetValue(kSection, key, value); };
    auto flag = [](bool value) { return value ? std::string_view("1") : std::string_view("0"); };
    set("ColourDepth", NameOf(kColourDepths, p.colourDepth));
    set("Dithering", NameOf(kDitherings, p.dithering));
    set("JpegColourSpace", NameOf(kJpegColourSpaces, p.jpegColourSpace));
    set("JpegDctMethod", NameOf(kJpegDctMethods, p.jpegDctMethod));
    set("JpegOptimalHuffman", flag(p.jpegOptimalHuffman));
    set("JpegProgressive", flag(p.jpegProgressive));
    set("JpegQuality", std::to_string(p.jpegQuality));
    set("JpegSmoothing", std::to_string(p.jpegSmoothing));
    set("TiffCompression", NameOf(kTiffCompressions, p.tiffCompression));
    set("TiffJpegQuality", std::to_string(p.tiffJpegQuality));
    set("BmpCompression", NameOf(kBmpCompressions, p.bmpCompression));
    set("BmpVariant", NameOf(kBmpVariants, p.bmpVariant));
    set("PcxCompression", NameOf(kPcxCompressions, p.pcxCompression));
    set("PngCompressionLevel", std::to_string(p.pngCompressionLevel));
    set("PngFilter", NameOf(kPngFilters, p.pngFilter));
    set("Jpeg2000Quality", std::to_string(p.jpeg2000Quality));
    set("Description", p.description);
    set("ChangeRes", flag(p.resolution.has_value()));
    // Dpix and Dpiy are written even when no resolution is set, taken from a default
    // ImageResolution; ChangeRes tells the reader whether to use them.
    const ImageResolution resolution = p.resolution.value_or(ImageResolution{});
    set("Dpix", NumberText(resolution.dpiX));
    set("Dpiy", NumberText(resolution.dpiY));
    return ini.ToText();
}

WriteParameters WriteParametersFromText(std::string_view text, std::string *problems)
{
    const IniFile ini = IniFile::FromText(text);
    // Starts from defaults. An absent key keeps its default silently, while a present but invalid
    // one keeps it and adds a sentence to problems.
    WriteParameters p;
    auto complain = [&](std::string_view key, const std::string &value) {
        if (!problems)
            return;
        // Sentences are joined by single spaces, and any text already in problems is kept.
        if (!problems->empty())
            *problems += ' ';
        *problems += "The parameter ";
        *problems += key;
        *problems += " cannot be '" + value + "'; its default is used.";
    };
    // Enumerations go through ValueOf, so their names match in any case, whereas the flags below
    // must be exactly "0" or "1".
    auto choice = [&](std::string_view key, const auto &names, auto &target) {
        if (const std::optional<std::string> value = ini.Value(kSection, key)) {
            if (const auto parsed = ValueOf(names, *value))
                target = *parsed;
            else
                complain(key, *value);
        }
    };
    // Bounds are inclusive: JpegQuality takes 1 and 100 but refuses 0 or 101.
    auto number = [&](std::string_view key, int low, int high, int &target) {
        if (const std::optional<std::string> value = ini.Value(kSection, key)) {
            const std::optional<int> parsed = ToInt(*value);
            if (parsed && *parsed >= low && *parsed <= high)
                target = *parsed;
            else
                complain(key, *value);
        }
    };
    auto flag = [&](std::string_view key, bool &target) {
        if (const std::optional<std::string> value = ini.Value(kSection, key)) {
            if (*value == "0" || *value == "1")
                target = *value == "1";
            else
                complain(key, *value);
        }
    };
    auto dpi = [&](std::string_view key, double &target) {
        if (const std::optional<std::string> value = ini.Value(kSection, key)) {
            const std::optional<double> parsed = ToDouble(*value);
            // A resolution must be a positive finite number; "0" or "-72" is refused.
            if (parsed && *parsed > 0)
                target = *parsed;
            else
                complain(key, *value);
        }
    };

    choice("ColourDepth", kColourDepths, p.colourDepth);
    choice("Dithering", kDitherings, p.dithering);
    choice("JpegColourSpace", kJpegColourSpaces, p.jpegColourSpace);
    choice("JpegDctMethod", kJpegDctMethods, p.jpegDctMethod);
    flag("JpegOptimalHuffman", p.jpegOptimalHuffman);
    flag("JpegProgressive", p.jpegProgressive);
    number("JpegQuality", 1, 100, p.jpegQuality);
    number("JpegSmoothing", 0, 100, p.jpegSmoothing);
    choice("TiffCompression", kTiffCompressions, p.tiffCompression);
    number("TiffJpegQuality", 1, 100, p.tiffJpegQuality);
    choice("BmpCompression", kBmpCompressions, p.bmpCompression);
    choice("BmpVariant", kBmpVariants, p.bmpVariant);
    choice("PcxCompression", kPcxCompressions, p.pcxCompression);
    // The PNG level also takes -1 besides 0 to 9.
    number("PngCompressionLevel", -1, 9, p.pngCompressionLevel);
    choice("PngFilter", kPngFilters, p.pngFilter);
    number("Jpeg2000Quality", 1, 100, p.jpeg2000Quality);
    // The description is taken as it stands, without any check.
    if (const std::optional<std::string> description = ini.Value(kSection, "Description"))
        p.description = *description;
    // ChangeRes is read into a local, and both dpi keys are parsed even when it is 0, so their bad
    // values are still reported. The resolution is set only when ChangeRes is 1, and an axis whose
    // value was refused then keeps ImageResolution's default.
    bool changeResolution = false;
    flag("ChangeRes", changeResolution);
    ImageResolution resolution;
    dpi("Dpix", resolution.dpiX);
    dpi("Dpiy", resolution.dpiY);
    if (changeResolution)
        p.resolution = resolution;
    return p;
}

std::optional<std::string> SaveWriteParameters(const WriteParameters &parameters, const std::filesystem::path &path)
{
    SafeFileWriter writer;
    // Each step runs only if the ones before it succeeded, so the first failure is the one
    // reported.
    std::optional<SafeFileError> error = writer.Open(path);
    if (!error)
        error = writer.Write(WriteParametersToText(parameters));
    if (!error)
        error = writer.Commit();
    if (!error)
        return std::nullopt;
    // The stored error number is turned into text through the generic category, as an errno value.
    return "The parameter file " + path.string() + " cannot be written (" +
           std::error_code(error->error, std::generic_category()).message() + ").";
}

std::optional<WriteParameters> LoadWriteParameters(const std::filesystem::path &path, std::string *error)
{
    std::error_code ec;
    // A file that does not exist gives default parameters and no error. exists also returns false
    // when its check fails into ec, which ends the same way.
    if (!std::filesystem::exists(path, ec))
        return WriteParameters{};
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // The file is read whole in binary. A stream that did not open or went bad gives no
    // parameters, only the message.
    if (in.is_open())
        text << in.rdbuf();
    if (!in.is_open() || in.bad()) {
        if (error)
            *error = "The parameter file " + path.string() + " cannot be read.";
        return std::nullopt;
    }
    // Refused values are appended to the same error text, so a successful load can still leave
    // sentences in it.
    return WriteParametersFromText(text.str(), error);
}

} // namespace corvane
