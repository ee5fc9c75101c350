#pragma once

// The vocabulary that every raster codec shares: resolution, header facts, the error type and
// the ImageCodec interface. QImage is the codec layer's in-memory image: Format_RGB888 for
// 24-bit colour, Format_Grayscale8 for grey, Format_Mono and Format_Indexed8 for palettes (Mono
// whenever one bit per pixel is enough), Format_ARGB32 when pixels carry transparency.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

class QImage;

namespace corvane {

struct WriteParameters;

// Dots per inch along each axis. 96 stands in for files that do not record a resolution, as it
// is the settings' default resolution.
struct ImageResolution {
    double dpiX = 96;
    double dpiY = 96;
    friend bool operator==(const ImageResolution &, const ImageResolution &) = default;
};

// What a header tells without decoding pixels. Width, height and resolution are those of the
// first page; pageCount is 1 for every format without pages.
struct ImageInfo {
    int width = 0;
    int height = 0;
    ImageResolution resolution;
    int pageCount = 1;
    friend bool operator==(const ImageInfo &, const ImageInfo &) = default;
};

// What went wrong and where: the file, how far into it the reader had got when that helps
// to find the damage, and the cause.
struct CodecError {
    std::string file;
    std::optional<std::uint64_t> offset;
    std::string cause;

    // One sentence for the user: "plan.png, byte 1203: cannot decode the PNG data (IDAT: CRC
    // error)."
    std::string Message() const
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

    bool Ok() const { return !error.has_value(); }
    std::string Message() const { return error ? error->Message() : std::string(); }
};

// How many leading bytes of a file a registry hands to Sniff(); every signature we know of
// fits in them.
inline constexpr std::size_t kSniffBytes = 64;

// What a codec can do. A format may be read only (camera RAW), written only (PDF, PostScript)
// or both; some hold several pages and some can take one more page into an existing file.
enum class CodecAbility : unsigned {
    Read = 1u << 0,
    Write = 1u << 1,
    ReadPages = 1u << 2,  // Read() takes any page below ImageInfo::pageCount
    AppendPage = 1u << 3, // AppendPage() adds a page to an existing file
};

class CodecAbilities {
public:
    constexpr CodecAbilities() = default;
    constexpr CodecAbilities(CodecAbility ability) : m_bits(unsigned(ability)) {}
    constexpr CodecAbilities operator|(CodecAbility ability) const { return FromBits(m_bits | unsigned(ability)); }
    constexpr bool Has(CodecAbility ability) const { return (m_bits & unsigned(ability)) != 0; }
    friend constexpr bool operator==(const CodecAbilities &, const CodecAbilities &) = default;

private:
    static constexpr CodecAbilities FromBits(unsigned bits)
    {
        CodecAbilities abilities;
        abilities.m_bits = bits;
        return abilities;
    }
    unsigned m_bits = 0;
};

constexpr CodecAbilities operator|(CodecAbility a, CodecAbility b) { return CodecAbilities(a) | b; }

// One raster format. An implementation is a small stateless class per format; the registry
// holds one instance of each and picks by extension or, failing that, by Sniff(). A codec
// overrides the functions its Abilities() name; the others keep the defaults here, which
// refuse with a sentence naming the format.
class ImageCodec {
public:
    virtual ~ImageCodec() = default;

    // Short name for menus and messages, such as "PNG".
    virtual std::string_view Name() const = 0;
    // File name extensions in lower case and without the dot; the first is the one to save with.
    virtual std::span<const std::string_view> Extensions() const = 0;
    virtual CodecAbilities Abilities() const = 0;

    // --- Reading (CodecAbility::Read) ---------------------------------------------------------

    // Whether these leading bytes of a file (up to kSniffBytes, fewer for a shorter file)
    // belong to this format.
    virtual bool Sniff(std::span<const std::uint8_t> header) const;

    // Size, resolution and page count from the headers alone; nothing when the file cannot be
    // opened or its header is not valid. Read() explains why.
    virtual std::optional<ImageInfo> Probe(const std::filesystem::path &path) const;

    // Decodes page `pageIndex` (zero-based; formats without pages have only page 0). On failure
    // `image` and `resolution` are left as they were. A reader never allocates more than the
    // file's size can justify (see codec_support.h), so a hostile header gives an error, not a
    // huge allocation.
    virtual CodecResult Read(const std::filesystem::path &path, int pageIndex, QImage &image,
                             ImageResolution &resolution) const;

    // --- Writing (CodecAbility::Write, CodecAbility::AppendPage) ------------------------------

    // Encodes `image` with `resolution` into `path`, with the parameters of this format taken
    // from `parameters` (each codec reads the fields that mean something in its format). The
    // file appears complete or not at all: a failed write leaves any existing file at `path`
    // untouched.
    virtual CodecResult Write(const QImage &image, const ImageResolution &resolution,
                              const std::filesystem::path &path, const WriteParameters &parameters) const;

    // Adds `image` as a new last page of the existing file `path`; a missing file is written
    // as by Write(). A failed append leaves the file exactly as it was.
    virtual CodecResult AppendPage(const QImage &image, const ImageResolution &resolution,
                                   const std::filesystem::path &path, const WriteParameters &parameters) const;
};

} // namespace corvane
