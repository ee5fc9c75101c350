#pragma once

// The vocabulary that every raster codec shares: resolution, header facts, write options, the
// error type and the ImageCodec interface. QImage is the codec layer's in-memory image:
// Format_RGB888 for 24-bit colour, Format_Grayscale8 for grey, Format_Mono and Format_Indexed8
// for palettes (Mono whenever one bit per pixel is enough), Format_ARGB32 when pixels carry
// transparency.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

class QImage;

namespace corvane {

// Dots per inch along each axis. 96 stands in for files that do not record a resolution, as it
// is the settings' default resolution.
struct ImageResolution {
    double dpiX = 96;
    double dpiY = 96;
    friend bool operator==(const ImageResolution &, const ImageResolution &) = default;
};

// What a header tells without decoding pixels.
struct ImageInfo {
    int width = 0;
    int height = 0;
    ImageResolution resolution;
    friend bool operator==(const ImageInfo &, const ImageInfo &) = default;
};

// Choices a writer may honour. Each codec reads the fields that mean something in its format
// and ignores the others, so one struct serves the save dialog for every format.
struct WriteOptions {
    int compressionLevel = 6; // deflate level, 0 (stored) to 9 (smallest)
    std::string comment;      // UTF-8; written where the format has a comment field, if not empty
};

// What went wrong and where: the file, how far into it the reader had got when that helps
// to find the damage, and the cause.
struct CodecError {
    std::string file;
    std::optional<std::uint64_t> offset;
    std::string cause;

    // One sentence for the user: "plan.png, byte 1203: cannot decode the PNG data (IDAT: CRC
    // error)."
    std::string message() const
    {
        std::string text = file.empty() ? std::string("image") : file;
        if (offset)
            text += ", byte " + std::to_string(*offset);
        text += ": ";
        text += cause;
        if (text.back() != '.')
            text += '.';
        return text;
    }
};

// The outcome of a read or a write: success, or one error.
struct [[nodiscard]] CodecResult {
    std::optional<CodecError> error; // empty on success

    bool ok() const { return !error.has_value(); }
    std::string message() const { return error ? error->message() : std::string(); }
};

// How many leading bytes of a file a registry hands to sniff(); every signature we know of
// fits in them.
inline constexpr std::size_t kSniffBytes = 64;

// One raster format. An implementation is a small stateless class per format; the registry
// holds one instance of each and picks by extension or, failing that, by sniff().
class ImageCodec {
public:
    virtual ~ImageCodec() = default;

    // Short name for menus and messages, such as "PNG".
    virtual std::string_view name() const = 0;
    // File name extensions in lower case and without the dot; the first is the one to save with.
    virtual std::span<const std::string_view> extensions() const = 0;

    // Whether these leading bytes of a file (up to kSniffBytes, fewer for a shorter file)
    // belong to this format.
    virtual bool sniff(std::span<const std::uint8_t> header) const = 0;

    // Size and resolution from the header alone; nothing when the file cannot be opened or its
    // header is not valid. read() explains why.
    virtual std::optional<ImageInfo> probe(const std::filesystem::path &path) const = 0;

    // Decodes the whole file. On failure `image` and `resolution` are left as they were.
    virtual CodecResult read(const std::filesystem::path &path, QImage &image,
                             ImageResolution &resolution) const = 0;

    // Encodes `image` with `resolution` into `path`. The file appears complete or not at all:
    // a failed write leaves any existing file at `path` untouched.
    virtual CodecResult write(const QImage &image, const ImageResolution &resolution,
                              const std::filesystem::path &path, const WriteOptions &options) const = 0;
};

} // namespace corvane
