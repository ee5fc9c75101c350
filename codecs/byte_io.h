#pragma once

// Reading and writing the binary fields of the small raster formats: a reader that never reads
// past the end of its bytes, a writer that appends to a byte vector, and the glue that runs a
// decoder over a file in memory.

#include "codecs/codec_support.h"
#include "codecs/image_format.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// Reads little- and big-endian fields from a byte span. A read past the end gives zeros and
// marks the reader failed; the decoder checks Failed() once after a group of fields instead of
// before each one, and the offset at which the data ran out is kept for the message.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes, std::size_t offset = 0)
        : m_bytes(bytes), m_offset(offset)
    {
        if (m_offset > m_bytes.size())
            Fail();
    }

    std::size_t Offset() const { return m_offset; }
    std::size_t size() const { return m_bytes.size(); }
    std::size_t Remaining() const { return m_failed ? 0 : m_bytes.size() - m_offset; }
    bool Failed() const { return m_failed; }
    // Where the data ran out, for the message; the offset of the first read that failed.
    std::size_t FailedAt() const { return m_failedAt; }
    bool AtEnd() const { return Remaining() == 0; }

    void Seek(std::size_t offset)
    {
        if (offset > m_bytes.size())
            Fail();
        else if (!m_failed)
            m_offset = offset;
    }
    void Skip(std::size_t count)
    {
        if (count > Remaining())
            Fail();
        else
            m_offset += count;
    }

    std::uint8_t U8()
    {
        if (Remaining() < 1) {
            Fail();
            return 0;
        }
        return m_bytes[m_offset++];
    }
    std::uint16_t U16Le()
    {
        const std::span<const std::uint8_t> b = Take(2);
        return b.empty() ? 0 : std::uint16_t(b[0] | b[1] << 8);
    }
    std::uint32_t U32Le()
    {
        const std::span<const std::uint8_t> b = Take(4);
        return b.empty() ? 0 : std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
    }
    std::int32_t I32Le() { return static_cast<std::int32_t>(U32Le()); }
    std::uint16_t U16Be()
    {
        const std::span<const std::uint8_t> b = Take(2);
        return b.empty() ? 0 : std::uint16_t(b[0] << 8 | b[1]);
    }

    // The next `count` bytes, or an empty span (and the reader failed) when fewer remain.
    std::span<const std::uint8_t> Take(std::size_t count)
    {
        if (count > Remaining()) {
            Fail();
            return {};
        }
        const std::span<const std::uint8_t> part = m_bytes.subspan(m_offset, count);
        m_offset += count;
        return part;
    }

private:
    void Fail()
    {
        if (!m_failed)
            m_failedAt = m_offset;
        m_failed = true;
    }

    std::span<const std::uint8_t> m_bytes;
    std::size_t m_offset = 0;
    std::size_t m_failedAt = 0;
    bool m_failed = false;
};

// Appends binary fields to a byte vector.
class ByteWriter {
public:
    std::vector<std::uint8_t> &Bytes() { return m_bytes; }
    std::size_t size() const { return m_bytes.size(); }

    void U8(unsigned value) { m_bytes.push_back(static_cast<std::uint8_t>(value)); }
    void U16Le(unsigned value)
    {
        U8(value & 0xFF);
        U8(value >> 8 & 0xFF);
    }
    void U32Le(std::uint32_t value)
    {
        U16Le(value & 0xFFFF);
        U16Le(value >> 16);
    }
    void Append(std::span<const std::uint8_t> data) { m_bytes.insert(m_bytes.end(), data.begin(), data.end()); }
    void Append(std::string_view text) { m_bytes.insert(m_bytes.end(), text.begin(), text.end()); }
    void Zeros(std::size_t count) { m_bytes.insert(m_bytes.end(), count, 0); }
    // Overwrites a field written earlier, such as a size known only at the end.
    void Patch32Le(std::size_t offset, std::uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            m_bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }

private:
    std::vector<std::uint8_t> m_bytes;
};

// A reader's or writer's error in the format's own terms: no file name yet (the codec adds it),
// the offset when it helps.
inline CodecResult FormatFailure(std::string cause, std::optional<std::uint64_t> offset = std::nullopt)
{
    return CodecResult{CodecError{std::string(), offset, std::move(cause)}};
}

// "the file ends at byte N, inside <what>": the sentence for data that stops short.
inline CodecResult Truncated(const ByteReader &reader, std::string_view what)
{
    return FormatFailure("the file ends inside " + std::string(what), reader.FailedAt());
}

// A decoder's outcome with the file named: the error's file is set to `path`.
inline CodecResult NameFile(CodecResult result, const std::filesystem::path &path)
{
    if (result.error)
        result.error->file = path.string();
    return result;
}

// Reads the whole file and decodes it with `decode(bytes)`, naming the file in any error.
template <typename Decode>
CodecResult DecodeFile(const std::filesystem::path &path, Decode &&decode)
{
    std::vector<std::uint8_t> bytes;
    if (CodecResult result = ReadFileBytes(path, bytes); !result.Ok())
        return result;
    return NameFile(decode(std::span<const std::uint8_t>(bytes)), path);
}

// Up to `count` bytes of a file from `offset`; fewer at its end, empty when it cannot be read.
std::vector<std::uint8_t> ReadFilePart(const std::filesystem::path &path, std::uint64_t offset, std::size_t count);

// Writes `bytes` to `path` so that the file appears whole or not at all.
CodecResult WriteBytesSafely(const std::filesystem::path &path, std::span<const std::uint8_t> bytes);

} // namespace corvane

