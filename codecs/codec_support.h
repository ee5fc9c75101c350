#pragma once

// Pieces every codec needs: error sentences in one wording, the bound on what a decoder may
// allocate, reading a file into memory, and writing a file so that it appears whole or not at
// all.

#include "codecs/image_format.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

class SafeFileWriter;

// The text of an errno value.
std::string SystemMessage(int error);

// "cannot write the file: the folder ... does not exist", ... for a file that cannot be created in
// `folder`.
std::string FolderFailure(const std::filesystem::path &folder, int error);

CodecResult CodecFailure(const std::filesystem::path &file, std::string cause,
                         std::optional<std::uint64_t> offset = std::nullopt);

// "the file does not exist", "no permission to read the file", ... for a failed open.
CodecResult OpenFailure(const std::filesystem::path &file, int error);

// The size of a file in bytes, nothing when it cannot be read.
std::optional<std::uint64_t> FileSize(const std::filesystem::path &file);

// Reads the whole file. Fails with a sentence when it cannot be read or is empty.
CodecResult ReadFileBytes(const std::filesystem::path &file, std::vector<std::uint8_t> &bytes);

// The first kSniffBytes bytes of a file (fewer when it is shorter); empty when unreadable.
std::vector<std::uint8_t> ReadFileHeader(const std::filesystem::path &file);

// Whether a decoder may make a picture of width x height pixels from a file of `fileSize`
// bytes. No picture may exceed the renderer's 400 million pixels, and none may have more
// pixels than the file could describe: `maxPixelsPerByte` is the best compression the format
// can reach (for example 8 x 1032 for deflated one-bit pixels), so a header that claims 65535 x
// 65535 pixels over ten bytes of data is refused before anything is allocated. The sentence
// that explains a refusal, nothing when the size is allowed.
std::optional<std::string> CheckDecodeSize(long long width, long long height, std::uint64_t fileSize,
                                           double maxPixelsPerByte);

// Writes `path` through a temporary file beside it that is renamed into place only when
// `encode` succeeds, so that a failure leaves the old file (if any) exactly as it was. `encode`
// writes through writer.Stream() or through a duplicate of its descriptor
// (dup(fileno(writer.Stream()))) for libraries that want one; it must not close the stream.
CodecResult WriteFileSafely(const std::filesystem::path &path,
                            const std::function<CodecResult(SafeFileWriter &writer)> &encode);

} // namespace corvane
