#pragma once

// Every choice a raster writer honours, in one value that the command line, the save dialog and
// the batch converter fill and that persists between saves. Each codec reads the fields of its
// own format and ignores the rest. Reading a file never changes these: the compression of an
// input TIFF does not become that of the output.

#include "codecs/image_format.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// The colour depth a writer converts the picture to ("/col="). Automatic keeps the picture's
// own: a writer stores it losslessly in the smallest form its format has (a palette when the
// picture has few enough colours). The others are the four depths a user can ask for, as bits
// per sample and samples per pixel: 1 x 1, 4 x 1, 8 x 1, 8 x 3.
enum class ColourDepth {
    Automatic,
    Bilevel,   // 1 bit: black and white by threshold
    Palette16, // 4 bits: at most 16 colours
    Palette256, // 8 bits, one sample: at most 256 colours (grey levels where the format has no palette)
    TrueColour, // 8 bits, three samples
};

int BitsPerSample(ColourDepth depth);   // 8 for Automatic
int SamplesPerPixel(ColourDepth depth); // 3 for Automatic

// How a palette reduction spreads the error of the colours it cannot keep.
enum class Dithering { None, FloydSteinberg };

enum class JpegColourSpace { Rgb, Grey, YCbCr, Cmyk, YCbCrK };
enum class JpegDctMethod { IntegerSlow, IntegerFast, Float };

enum class TiffCompression { None, Ccitt1D, Group3Fax1D, Group3Fax2D, Group4Fax, Lzw, Jpeg, PackBits, Deflate };

enum class BmpCompression { None, Rle };
// The header a BMP file carries: the Windows BITMAPINFOHEADER or the OS/2 1.x BITMAPCOREHEADER.
enum class BmpVariant { Windows, Os2 };
enum class PcxCompression { None, Rle };

// libpng's row filters; Automatic lets the writer choose per picture.
enum class PngFilter { Automatic, None, Sub, Up, Average, Paeth, Adaptive };

struct WriteParameters {
    ColourDepth colourDepth = ColourDepth::Automatic;
    Dithering dithering = Dithering::None; // GIF and every other palette reduction

    JpegColourSpace jpegColourSpace = JpegColourSpace::YCbCr;
    JpegDctMethod jpegDctMethod = JpegDctMethod::IntegerSlow;
    bool jpegOptimalHuffman = false;
    bool jpegProgressive = false;
    int jpegQuality = 80;   // 1 to 100
    int jpegSmoothing = 0;  // 0 to 100

    TiffCompression tiffCompression = TiffCompression::Lzw;
    int tiffJpegQuality = 80; // 1 to 100, for TiffCompression::Jpeg

    BmpCompression bmpCompression = BmpCompression::None;
    BmpVariant bmpVariant = BmpVariant::Windows;
    PcxCompression pcxCompression = PcxCompression::Rle;

    int pngCompressionLevel = -1; // zlib level 0 to 9; -1 lets the writer choose
    PngFilter pngFilter = PngFilter::Automatic;

    int jpeg2000Quality = 100; // 100 is lossless; 1 to 99 trade size for fidelity

    // Written into the formats that carry a description or comment (TIFF, TGA, GIF, the
    // portable any-maps); empty writes none. UTF-8.
    std::string description;

    // When set, the resolution every file is saved with instead of the picture's own
    // ("ChangeRes" with "Dpix" and "Dpiy").
    std::optional<ImageResolution> resolution;

    // Not a setting: how many threads a writer may share the work between (PNG); 0 means one a
    // core. A batch that keeps every core busy with its own files asks for one.
    int threads = 0;

    friend bool operator==(const WriteParameters &, const WriteParameters &) = default;
};

// The outcome of one command-line format option.
enum class FormatOptionResult {
    NotAFormatOption, // the name is none of the format options; nothing changed
    Applied,
    OutsideList,      // the value is not one the option lists; nothing changed
    NotANumber,       // the option expects a whole number; nothing changed
};

// Applies one output format option, "/col=", "/pcx-comp=", "/jpg_cs=", "/jpg_dct=", "/jpg_oh=",
// "/jpg_prg=", "/jpg_qlt=", "/jpg_sm=", "/bmp_comp=", "/tif_comp=" or "/tif_jpeg_qual=", as
// its name up to and including "=" and its value (both compared without regard to case).
// "/tif_comp=4" (Group 4 fax) also sets the colour depth to Bilevel, since the compression
// holds nothing else.
FormatOptionResult ApplyFormatOption(WriteParameters &parameters, std::string_view name, std::string_view value);

// The parameter file: one "[WriteParameters]" section of "Key=Value" lines, for example
// "TiffCompression=lzw" and "JpegQuality=80".
std::string WriteParametersToText(const WriteParameters &parameters);

// Reads what WriteParametersToText wrote. Missing keys and values that cannot be used keep
// the defaults, each unusable value adding a sentence to `problems` when it is given.
WriteParameters WriteParametersFromText(std::string_view text, std::string *problems = nullptr);

// Saves the parameter file safely (the old one stays whole when writing fails); the error
// sentence on failure.
std::optional<std::string> SaveWriteParameters(const WriteParameters &parameters, const std::filesystem::path &path);

// Loads the parameter file; defaults when it does not exist, nothing when it exists and cannot
// be read. `message` receives the reason, or the sentences about values that kept defaults.
std::optional<WriteParameters> LoadWriteParameters(const std::filesystem::path &path, std::string *message = nullptr);

} // namespace corvane
