/*
 * Shared helpers for the codecs. They turn errno values into fixed error sentences, read a whole
 * file or only its leading bytes, bound the pixel count a decoder may allocate, and write a file
 * through SafeFileWriter. Readers call ReadFileBytes and CheckDecodeSize before decoding. Failures
 * travel back as a CodecResult built by CodecFailure, which carries the file name, the sentence
 * and an optional byte offset. WriteFileSafely runs the writer's Open, then the caller's encoder,
 * then Commit, and turns the writer's failing step into a sentence.
 */
#include "codecs/codec_support.h"

#include "common/safe_file.h"
#include "render/bitmap_limits.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

namespace corvane {

namespace fs = std::filesystem;

namespace {

// Closes a stdio stream on every path out of a reader.
struct FileCloser {
    void operator()(std::FILE *file) const { std::fclose(file); }
};

} // namespace

std::string SystemMessage(int error)
{
    // The generic category gives the portable text of a POSIX errno value, so every codec uses the
    // same wording.
    return std::error_code(error, std::generic_category()).message();
}

// Picks a sentence by errno for a file that could not be created in `folder`, with the folder name
// in quotes.
std::string FolderFailure(const fs::path &folder, int error)
{
    // Appended piecewise: GCC 12 gives a false -Wrestrict for a literal plus a temporary string.
    std::string name(1, '"');
    name += folder.string();
    name += '"';
    switch (error) {
    case ENOENT:
        return "cannot write the file: the folder " + name + " does not exist";
    case ENOTDIR:
        return "cannot write the file: " + name + " is not a folder";
    case EACCES:
    case EPERM:
        return "cannot write the file: no permission to write in the folder " + name;
    case EROFS:
        return "cannot write the file: the folder " + name + " is on a read-only file system";
    default:
        // Any other errno, ENOSPC for example, ends here with the system's own text in
        // parentheses.
        return "cannot write the file in the folder " + name + " (" + SystemMessage(error) + ")";
    }
}

CodecResult CodecFailure(const fs::path &file, std::string cause, std::optional<std::uint64_t> offset)
{
    // The offset stays empty when the failure is not tied to a byte of the file.
    return CodecResult{CodecError{file.string(), offset, std::move(cause)}};
}

CodecResult OpenFailure(const fs::path &file, int error)
{
    switch (error) {
    case ENOENT:
        return CodecFailure(file, "the file does not exist");
    case EACCES:
    case EPERM:
        return CodecFailure(file, "no permission to read the file");
    case EISDIR:
        return CodecFailure(file, "this is a folder, not a file");
    default:
        return CodecFailure(file, "cannot open the file (" + SystemMessage(error) + ")");
    }
}

std::optional<std::uint64_t> FileSize(const fs::path &file)
{
    std::error_code error;
    // The error_code overload does not throw, so a missing file or one whose size cannot be read
    // yields nothing instead of an exception.
    const std::uintmax_t size = fs::file_size(file, error);
    if (error)
        return std::nullopt;
    return std::uint64_t(size);
}

CodecResult ReadFileBytes(const fs::path &file, std::vector<std::uint8_t> &bytes)
{
    std::unique_ptr<std::FILE, FileCloser> stream(std::fopen(file.c_str(), "rb"));
    if (!stream)
        return OpenFailure(file, errno);
    std::vector<std::uint8_t> data;
    // Each 64 KiB chunk is appended to a local vector, so the caller's `bytes` is left untouched
    // on any failure.
    std::uint8_t buffer[65536];
    for (;;) {
        const size_t count = std::fread(buffer, 1, sizeof buffer, stream.get());
        data.insert(data.end(), buffer, buffer + count);
        // A short read means end of file or a read error, and ferror below tells them apart. A
        // file whose size is an exact multiple of 65536 takes one more read, which returns zero.
        if (count < sizeof buffer)
            break;
    }
    if (std::ferror(stream.get()))
        return CodecFailure(file, "cannot read the file (" + SystemMessage(errno) + ")");
    // An empty file is refused here, so decoders never see zero bytes.
    if (data.empty())
        return CodecFailure(file, "the file is empty");
    bytes = std::move(data);
    return {};
}

std::vector<std::uint8_t> ReadFileHeader(const fs::path &file)
{
    // The header is filled to kSniffBytes and then cut to the count actually read, so a 10-byte
    // file gives a 10-byte header.
    std::vector<std::uint8_t> header(kSniffBytes);
    std::unique_ptr<std::FILE, FileCloser> stream(std::fopen(file.c_str(), "rb"));
    if (!stream)
        return {};
    header.resize(std::fread(header.data(), 1, header.size(), stream.get()));
    return header;
}

std::optional<std::string> CheckDecodeSize(long long width, long long height, std::uint64_t fileSize,
                                           double maxPixelsPerByte)
{
    const std::string size = std::to_string(width) + " x " + std::to_string(height) + " pixels";
    // The checks run in order: non-positive sides, then the absolute cap, then the per-byte bound.
    // For 1000 x 1000 pixels from a 100-byte file with maxPixelsPerByte 8256, the bound is 825600,
    // which is below the 1000000 claimed, so the size is refused.
    if (width <= 0 || height <= 0)
        return "the image size of " + size + " is not valid";
    // Both factors are below 2^32 whenever they come from a 32-bit field, so the product is exact
    // in a double.
    const double pixels = double(width) * double(height);
    if (pixels > double(MaxBitmapPixels))
        return "the image of " + size + " is larger than the 400 million pixels a picture may have";
    if (pixels > double(fileSize) * maxPixelsPerByte)
        return "the header claims " + size + ", more than the " + std::to_string(fileSize) +
               " bytes of the file can hold";
    return std::nullopt;
}

CodecResult WriteFileSafely(const fs::path &path, const std::function<CodecResult(SafeFileWriter &writer)> &encode)
{
    SafeFileWriter writer;
    if (const std::optional<SafeFileError> error = writer.Open(path)) {
        // A failure at the Create step means the temporary file could not be made in the folder,
        // so the sentence names the folder rather than the file.
        if (error->step == SafeFileError::Step::Create)
            return CodecFailure(path, FolderFailure(writer.Folder(), error->error));
        return CodecFailure(path, "cannot write the file (" + SystemMessage(error->error) + ")");
    }
    if (CodecResult encoded = encode(writer); !encoded.Ok())
        return encoded; // the writer removes the temporary file
    if (const std::optional<SafeFileError> error = writer.Commit()) {
        // A Replace failure means the finished temporary file could not take the place of `path`.
        if (error->step == SafeFileError::Step::Replace)
            return CodecFailure(path, "cannot replace the file (" + SystemMessage(error->error) + ")");
        return CodecFailure(path, "cannot write the file (" + SystemMessage(error->error) + ")");
    }
    return {};
}

} // namespace corvane
