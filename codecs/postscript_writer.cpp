/*
 * Builds a one-page PostScript Level 2 document as a single string and hands it to
 * WriteFileSafely. MakePageRaster supplies the page size in points, the sample layout and the
 * packed rows. Write turns these into header comments, a page-device request, a unit-square scale
 * and an image dictionary whose DataSource is the file itself. The rows pass first through
 * RunLength and then through Ascii85, the reverse of the filter chain the dictionary names, so the
 * interpreter undoes ASCII85 first and then the runs.
 */
#include "codecs/postscript_writer.h"

#include "codecs/codec_support.h"
#include "codecs/page_raster.h"
#include "common/safe_file.h"

#include <QImage>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace corvane {
namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 2> kExtensions{"ps", "eps"};

// RunLengthDecode's format: a length byte n < 128 copies the next n + 1 bytes, n > 128 repeats
// the next byte 257 - n times, 128 ends the data.
std::vector<std::uint8_t> RunLength(const std::vector<std::uint8_t> &in)
{
    std::vector<std::uint8_t> out;
    // Capacity is only a guess for well-packed rows; the vector grows past it for noisy data.
    out.reserve(in.size() / 4 + 16);
    size_t i = 0;
    while (i < in.size()) {
        // Counts the bytes equal to in[i], capped at 128 so that the length byte 257 - run stays
        // above 128: a run of 128 gives 129, a run of 2 gives 255.
        size_t run = 1;
        while (i + run < in.size() && run < 128 && in[i + run] == in[i])
            ++run;
        if (run >= 2) {
            out.push_back(std::uint8_t(257 - run));
            out.push_back(in[i]);
            i += run;
            continue;
        }
        // Literal bytes up to the next run of two or more.
        size_t count = 0;
        // Example: A A A B C D D packs as 254 A, then 1 B C (the literal stops before the D D
        // pair), then 255 D, then the end byte 128.
        while (i + count < in.size() && count < 128 &&
               !(i + count + 1 < in.size() && in[i + count] == in[i + count + 1]))
            ++count;
        // A lone byte whose follower differs already ends this loop at 1 or more; the guard keeps
        // i moving whatever happens.
        if (count == 0)
            count = 1;
        // A literal of count bytes is stored as count - 1, so 128 bytes give 127, below the end
        // marker.
        out.push_back(std::uint8_t(count - 1));
        out.insert(out.end(), in.begin() + std::ptrdiff_t(i), in.begin() + std::ptrdiff_t(i + count));
        i += count;
    }
    // The end-of-data byte is written even for empty input, which gives the one-byte stream 128.
    out.push_back(128);
    return out;
}

// ASCII85 in lines of at most 75 characters, ended by "~>".
std::string Ascii85(const std::vector<std::uint8_t> &in)
{
    std::string out;
    // Five characters for every four bytes, plus one newline for every 60 input bytes, since those
    // fill 75 characters.
    out.reserve(in.size() * 5 / 4 + in.size() / 60 + 8);
    size_t column = 0;
    auto put = [&](char c) {
        out += c;
        // A newline follows every 75th character, so no line is longer than 75; the closing "~>"
        // may start a new line.
        if (++column == 75) {
            out += '\n';
            column = 0;
        }
    };
    for (size_t i = 0; i < in.size(); i += 4) {
        // count is 4 except for a last group of 1 to 3 bytes.
        const size_t count = std::min<size_t>(4, in.size() - i);
        std::uint32_t word = 0;
        // Packs the group big-endian and pads a short last group with zeros.
        for (size_t k = 0; k < 4; ++k)
            word = word << 8 | (k < count ? in[i + k] : 0);
        // Only a full all-zero group becomes "z"; a short group of zeros is written as digits.
        if (word == 0 && count == 4) {
            put('z');
            continue;
        }
        char digits[5];
        // Base-85 digits, most significant first, each offset from '!'.
        for (int k = 4; k >= 0; --k) {
            digits[k] = char('!' + word % 85);
            word /= 85;
        }
        // A full group writes all five digits and a short group of n bytes writes n + 1; one
        // trailing byte gives two characters, which the decoder pads back out.
        for (size_t k = 0; k < count + 1; ++k)
            put(digits[k]);
    }
    out += "~>\n";
    return out;
}

} // namespace

std::string_view PostScriptWriter::Name() const
{
    return "PostScript";
}

std::span<const std::string_view> PostScriptWriter::Extensions() const
{
    return kExtensions;
}

CodecAbilities PostScriptWriter::Abilities() const
{
    return CodecAbility::Write;
}

CodecResult PostScriptWriter::Write(const QImage &image, const ImageResolution &resolution, const fs::path &path,
                                    const WriteParameters &parameters) const
{
    if (image.isNull())
        return CodecFailure(path, "cannot write an empty image (it has no pixels)");
    const PageRaster raster = MakePageRaster(image, resolution, parameters);
    // Page size in points as text, used for both bounding boxes, the page device and the scale; w
    // and h below are pixel counts.
    const std::string width = PointsText(raster.pageWidth);
    const std::string height = PointsText(raster.pageHeight);
    const std::string w = std::to_string(raster.width);
    const std::string h = std::to_string(raster.height);
    std::string decode;
    switch (raster.space) {
    case PageRaster::Space::Grey:
        decode = "[0 1]";
        break;
    case PageRaster::Space::Rgb:
        decode = "[0 1 0 1 0 1]";
        break;
    case PageRaster::Space::Indexed:
        // Indexed samples stand for palette indexes directly: at 8 bits the range is [0 255], at 4
        // bits it is [0 15].
        decode = "[0 " + std::to_string((1 << raster.bitsPerComponent) - 1) + "]";
        break;
    }
    std::string text = "%!PS-Adobe-3.0\n%%Creator: Corvane\n%%LanguageLevel: 2\n%%Pages: 1\n";
    // The integer bounding box rounds each side up so that the page stays inside it: 595.3 points
    // gives 596. The high-resolution box below keeps the exact value.
    text += "%%BoundingBox: 0 0 " + std::to_string(int(std::ceil(raster.pageWidth))) + " " +
            std::to_string(int(std::ceil(raster.pageHeight))) + "\n";
    text += "%%HiResBoundingBox: 0 0 " + width + " " + height + "\n%%EndComments\n%%Page: 1 1\n";
    text += "<< /PageSize [" + width + " " + height + "] >> setpagedevice\n";
    // After the scale the unit square covers the whole page, so the image, which fills the unit
    // square, fills the page at any resolution.
    text += "save\n" + ColourSpaceOperand(raster) + " setcolorspace\n" + width + " " + height + " scale\n";
    // ImageMatrix [w 0 0 -h 0 h] maps pixel row 0 to the top of the unit square, so rows are read
    // top first; with w = 100 and h = 50, pixel (0, 0) lands at (0, 1).
    text += "<< /ImageType 1 /Width " + w + " /Height " + h + " /BitsPerComponent " +
            std::to_string(raster.bitsPerComponent) + " /Decode " + decode + " /ImageMatrix [" + w + " 0 0 -" + h +
            " 0 " + h + "] /DataSource currentfile /ASCII85Decode filter /RunLengthDecode filter >> image\n";
    // The data must follow the image line directly, because currentfile reads on from here. The
    // "~>" and the end byte 128 tell the two filters where it stops, and the restore line after
    // them resumes the program.
    text += Ascii85(RunLength(raster.rows));
    text += "restore\nshowpage\n%%EOF\n";

    // The whole document is built in memory first, so a failed write can report only the writer's
    // system error.
    return WriteFileSafely(path, [&](SafeFileWriter &writer) -> CodecResult {
        if (const std::optional<SafeFileError> failed = writer.Write(text))
            return CodecFailure(path, "cannot write the file (" + SystemMessage(failed->error) + ")");
        return {};
    });
}

} // namespace corvane
