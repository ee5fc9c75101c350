/*
 * Decodes GIF files through giflib and writes single-frame GIFs. Reading loads the whole file into
 * memory and feeds it to giflib through ReadMemory. WalkFrames then walks the records in order,
 * counting frames and decoding only the frame that was asked for. A transparent index from a
 * graphic control extension is carried over to the next frame only. Decode and Probe share this
 * walk; Read reports frames that are missing. Writing reduces the picture to a palette and encodes
 * one frame into the stream given by WriteFileSafely.
 */
#include "codecs/gif_codec.h"

#include "codecs/codec_support.h"
#include "codecs/colour_depth.h"
#include "codecs/write_parameters.h"
#include "common/safe_file.h"

#include <QImage>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include <gif_lib.h>

namespace corvane {
namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 1> kExtensions{"gif"};

// GIF's LZW codes grow to 12 bits and one code stands for at most 4,096 pixels, a little over
// 2,700 pixels a byte.
constexpr double kMaxPixelsPerByte = 2800;

// The read cursor handed to giflib as UserData; `offset` never passes `bytes->size()`, because
// ReadMemory clamps each read.
struct Memory {
    const std::vector<std::uint8_t> *bytes = nullptr;
    size_t offset = 0;
};

// giflib's input callback. It copies up to `count` bytes from the cursor and advances it,
// returning fewer at the end of the data and 0 for a negative count.
int ReadMemory(GifFileType *gif, GifByteType *into, int count)
{
    auto *memory = static_cast<Memory *>(gif->UserData);
    const size_t available = memory->bytes->size() - memory->offset;
    const size_t n = std::min(available, size_t(std::max(count, 0)));
    std::memcpy(into, memory->bytes->data() + memory->offset, n);
    memory->offset += n;
    return int(n);
}

// Deleter for Decoder: DGifCloseFile releases the giflib handle, and its error code is dropped
// because nothing can be done with it at that point.
struct Closer {
    void operator()(GifFileType *gif) const
    {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using Decoder = std::unique_ptr<GifFileType, Closer>;

// What a walk over the file found: the number of frames, and the wanted frame when asked for.
struct Walk {
    // Frames reached so far. When the wanted frame is decoded the walk stops there, so this is
    // only the full count for a walk that finds nothing (wanted -1 or past the end).
    int frames = 0;
    bool found = false;
    QImage image;
    // Empty on success; otherwise giflib's message for the failing step.
    std::string error;
};

// GifErrorString can return null for codes it does not know, so a fixed text takes its place.
std::string GifMessage(int code)
{
    const char *text = GifErrorString(code);
    return text ? text : "unknown error";
}

// Walks every record; decodes frame `wanted` (-1: none) and counts all of them.
Walk WalkFrames(GifFileType *gif, int wanted, std::uint64_t fileSize)
{
    // Stops at the trailer, at the first giflib error, or right after decoding frame `wanted`.
    Walk walk;
    int transparent = -1; // from the graphic control extension before the next frame
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) {
            walk.error = GifMessage(gif->Error);
            return walk;
        }
        if (type == TERMINATE_RECORD_TYPE)
            return walk;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType *block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) {
                walk.error = GifMessage(gif->Error);
                return walk;
            }
            // In a graphic control block, byte 0 is the length, bit 0 of byte 1 is the
            // transparency flag, and byte 4 is the transparent index; without the flag, any
            // earlier index is cleared.
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
                transparent = (block[1] & 1) ? block[4] : -1;
            // Every sub-block must be read so that giflib's position reaches the next record.
            while (block) {
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) {
                    walk.error = GifMessage(gif->Error);
                    return walk;
                }
            }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE)
            continue;
        if (DGifGetImageDesc(gif) == GIF_ERROR) {
            walk.error = GifMessage(gif->Error);
            return walk;
        }
        const GifImageDesc desc = gif->Image;
        const int index = walk.frames++;
        if (index != wanted) {
            // Skip the frame's data without decoding it.
            int size = 0;
            GifByteType *block = nullptr;
            if (DGifGetCode(gif, &size, &block) == GIF_ERROR) {
                walk.error = GifMessage(gif->Error);
                return walk;
            }
            while (block) {
                if (DGifGetCodeNext(gif, &block) == GIF_ERROR) {
                    walk.error = GifMessage(gif->Error);
                    return walk;
                }
            }
            // The transparency belonged to the skipped frame, so it must not carry over to a later
            // one.
            transparent = -1;
            continue;
        }
        // The canvas is the logical screen. The size check also covers a frame that reaches past
        // it, e.g. a 100×100 screen with a frame at Left 90, Width 20 is checked as 110×100.
        const int width = gif->SWidth;
        const int height = gif->SHeight;
        if (const auto refused = CheckDecodeSize(std::max(width, desc.Left + desc.Width),
                                                 std::max(height, desc.Top + desc.Height), fileSize, kMaxPixelsPerByte)) {
            walk.error = *refused;
            return walk;
        }
        // A local colour table wins over the global one; with neither, every index shows black.
        const ColorMapObject *map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
        QImage frame(width, height, QImage::Format_Indexed8);
        if (frame.isNull()) {
            walk.error = "not enough memory for the frame";
            return walk;
        }
        QList<QRgb> table(256, qRgb(0, 0, 0));
        for (int i = 0; map && i < map->ColorCount && i < 256; ++i)
            table[i] = qRgb(map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue);
        // Pixels the frame does not cover take the transparent index when there is one, else the
        // screen's background index, clamped into the table's 0–255 range.
        const int background = transparent >= 0 ? transparent : gif->SBackGroundColor;
        if (transparent >= 0)
            table[transparent] = qRgba(0, 0, 0, 0);
        frame.setColorTable(table);
        frame.fill(uint(std::clamp(background, 0, 255)));
        // At least one element, so that data() points at storage even for a zero-width frame.
        std::vector<GifPixelType> line(size_t(std::max(desc.Width, 1)));
        // Interlaced frames send rows in four passes: every 8th from 0, every 8th from 4, every
        // 4th from 2, every 2nd from 1.
        static constexpr int kStart[4] = {0, 4, 2, 1};
        static constexpr int kStep[4] = {8, 8, 4, 2};
        // A frame without interlace reads as one pass with step 1 from row 0.
        const int passes = desc.Interlace ? 4 : 1;
        for (int pass = 0; pass < passes; ++pass) {
            const int start = desc.Interlace ? kStart[pass] : 0;
            const int step = desc.Interlace ? kStep[pass] : 1;
            for (int row = start; row < desc.Height; row += step) {
                // Each row is read even when it lies off the screen, to keep giflib's stream in
                // step with the rows.
                if (DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR) {
                    walk.error = GifMessage(gif->Error);
                    return walk;
                }
                // Pixels outside the logical screen are dropped rather than clipped by a size
                // check.
                const int y = desc.Top + row;
                if (y < 0 || y >= height)
                    continue;
                uchar *out = frame.scanLine(y);
                for (int x = 0; x < desc.Width; ++x) {
                    const int cx = desc.Left + x;
                    if (cx >= 0 && cx < width)
                        out[cx] = line[size_t(x)];
                }
            }
        }
        walk.found = true;
        // The indexed frame is converted so that the transparent table entry becomes real alpha.
        walk.image = transparent >= 0 ? frame.convertToFormat(QImage::Format_ARGB32) : frame;
        return walk;
    }
}

// Reads the file and walks it for `wanted`. A decode error carries memory.offset, the number of
// bytes giflib had consumed when it failed.
CodecResult Decode(const fs::path &path, int wanted, Walk &walk)
{
    std::vector<std::uint8_t> bytes;
    if (CodecResult read = ReadFileBytes(path, bytes); !read.Ok())
        return read;
    Memory memory{&bytes, 0};
    int error = 0;
    Decoder gif(DGifOpen(&memory, ReadMemory, &error));
    if (!gif)
        return CodecFailure(path, "not a readable GIF file (" + GifMessage(error) + ")");
    walk = WalkFrames(gif.get(), wanted, bytes.size());
    if (!walk.error.empty())
        return CodecFailure(path, "cannot decode the GIF data (" + walk.error + ")", memory.offset);
    return {};
}

// giflib's output callback, writing into the FILE held as UserData; a short count signals a write
// failure to giflib.
int WriteStream(GifFileType *gif, const GifByteType *bytes, int count)
{
    return int(std::fwrite(bytes, 1, size_t(count), static_cast<std::FILE *>(gif->UserData)));
}

} // namespace

std::string_view GifCodec::Name() const
{
    return "GIF";
}

std::span<const std::string_view> GifCodec::Extensions() const
{
    return kExtensions;
}

CodecAbilities GifCodec::Abilities() const
{
    return CodecAbility::Read | CodecAbility::Write | CodecAbility::ReadPages;
}

// Accepts the "GIF87a" and "GIF89a" signatures only.
bool GifCodec::Sniff(std::span<const std::uint8_t> header) const
{
    return header.size() >= 6 && std::memcmp(header.data(), "GIF8", 4) == 0 && (header[4] == '7' || header[4] == '9') &&
           header[5] == 'a';
}

// Walks every frame only to count them. Decode errors are ignored here, so a damaged file reports
// the frames before the damage, and at least one page.
std::optional<ImageInfo> GifCodec::Probe(const fs::path &path) const
{
    Walk walk;
    std::vector<std::uint8_t> bytes;
    if (!ReadFileBytes(path, bytes).Ok())
        return std::nullopt;
    Memory memory{&bytes, 0};
    int error = 0;
    Decoder gif(DGifOpen(&memory, ReadMemory, &error));
    if (!gif)
        return std::nullopt;
    const int width = gif->SWidth;
    const int height = gif->SHeight;
    walk = WalkFrames(gif.get(), -1, bytes.size());
    return ImageInfo{width, height, ImageResolution{}, std::max(walk.frames, 1)};
}

// `walk.frames` is complete here, because a walk that does not find its frame runs to the trailer
// or fails; the message shows the page one-based.
CodecResult GifCodec::Read(const fs::path &path, int pageIndex, QImage &image, ImageResolution &resolution) const
{
    Walk walk;
    if (CodecResult decoded = Decode(path, pageIndex, walk); !decoded.Ok())
        return decoded;
    if (!walk.found)
        return CodecFailure(path, walk.frames == 0 ? std::string("the GIF file holds no image")
                                                   : "the GIF file has " + std::to_string(walk.frames) +
                                                         " frames; frame " + std::to_string(pageIndex + 1) +
                                                         " does not exist");
    image = std::move(walk.image);
    resolution = ImageResolution{};
    return {};
}

CodecResult GifCodec::Write(const QImage &image, const ImageResolution &, const fs::path &path,
                            const WriteParameters &parameters) const
{
    if (image.isNull())
        return CodecFailure(path, "cannot write an empty image (it has no pixels)");
    // GIF stores each side in 16 bits.
    if (image.width() > 65535 || image.height() > 65535)
        return CodecFailure(path, "a GIF file holds at most 65535 pixels a side");
    // Bilevel gives 2 colours and Palette16 gives 16; every other depth gives up to 256.
    const int colours = parameters.colourDepth == ColourDepth::Bilevel     ? 2
                        : parameters.colourDepth == ColourDepth::Palette16 ? 16
                                                                           : 256;
    const QImage indexed = colours == 2 ? ToBilevel(image, parameters.dithering).convertToFormat(QImage::Format_Indexed8)
                                        : ReduceColours(image, colours, parameters.dithering);
    if (indexed.isNull())
        return CodecFailure(path, "not enough memory to convert the image for writing");
    const QList<QRgb> table = indexed.colorTable();
    // The smallest bit count whose 2^bits covers the table, at least 1: 2 colours give 1, 16 give
    // 4, 17 give 5.
    int bits = 1;
    while ((1 << bits) < int(table.size()))
        ++bits;
    return WriteFileSafely(path, [&](SafeFileWriter &writer) -> CodecResult {
        std::FILE *file = writer.Stream();
        if (!file)
            return CodecFailure(path, "cannot write the file (" + SystemMessage(errno) + ")");
        int error = 0;
        GifFileType *gif = EGifOpen(file, WriteStream, &error);
        if (!gif)
            return CodecFailure(path, "cannot start the GIF file (" + GifMessage(error) + ")");
        ColorMapObject *map = GifMakeMapObject(1 << bits, nullptr);
        for (int i = 0; map && i < int(table.size()); ++i)
            map->Colors[i] = GifColorType{GifByteType(qRed(table[i])), GifByteType(qGreen(table[i])), GifByteType(qBlue(table[i]))};
        // Each later step runs only while `ok` holds, so the first failure stops the rest while
        // the handle is still closed below.
        bool ok = map != nullptr;
        // Asks giflib for the GIF89 signature.
        EGifSetGifVersion(gif, true);
        ok = ok && EGifPutScreenDesc(gif, indexed.width(), indexed.height(), bits, 0, map) != GIF_ERROR;
        if (ok && !parameters.description.empty())
            ok = EGifPutComment(gif, parameters.description.c_str()) != GIF_ERROR;
        ok = ok && EGifPutImageDesc(gif, 0, 0, indexed.width(), indexed.height(), false, nullptr) != GIF_ERROR;
        for (int y = 0; ok && y < indexed.height(); ++y)
            ok = EGifPutLine(gif, const_cast<GifPixelType *>(indexed.constScanLine(y)), indexed.width()) != GIF_ERROR;
        // Taken before EGifCloseFile, which frees `gif`.
        const int lastError = gif->Error;
        GifFreeMapObject(map);
        int closeError = 0;
        const bool closed = EGifCloseFile(gif, &closeError) != GIF_ERROR;
        // ferror also catches stdio write errors that giflib's return codes did not report.
        if (!ok || !closed || std::ferror(file))
            return CodecFailure(path, "cannot write the GIF data (" + GifMessage(ok ? closeError : lastError) + ")");
        return {};
    });
}

} // namespace corvane
