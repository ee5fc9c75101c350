/*
 * Reads part of a file into a vector and hands a finished byte buffer to the safe-file writer,
 * turning a write error into a codec failure that names the path.
 */
#include "codecs/byte_io.h"

#include "common/safe_file.h"

#include <cstdio>
#include <memory>

namespace corvane {

std::vector<std::uint8_t> ReadFilePart(const std::filesystem::path &path, std::uint64_t offset, std::size_t count)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    // A file that cannot be opened and a failed seek both give an empty vector, the same result as
    // an empty file.
    if (!file || fseeko(file.get(), static_cast<off_t>(offset), SEEK_SET) != 0)
        return {};
    std::vector<std::uint8_t> bytes(count);
    // Shrinking to what fread delivered means a short file yields fewer bytes, not trailing zeros.
    bytes.resize(std::fread(bytes.data(), 1, count, file.get()));
    return bytes;
}

CodecResult WriteBytesSafely(const std::filesystem::path &path, std::span<const std::uint8_t> bytes)
{
    return WriteFileSafely(path, [&](SafeFileWriter &writer) -> CodecResult {
        if (const std::optional<SafeFileError> error = writer.Write(
                std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size())))
            return CodecFailure(path, "cannot write the file (" + SystemMessage(error->error) + ")");
        return {};
    });
}

} // namespace corvane
