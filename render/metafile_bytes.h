#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace corvane {

// Appends little-endian fields to a growing buffer; the metafile writers build every record
// with it and patch sizes and counts in place once they are known.
class ByteWriter {
public:
    void U8(uint8_t v) { m_bytes.push_back(v); }
    void U16(uint16_t v)
    {
        U8(static_cast<uint8_t>(v));
        U8(static_cast<uint8_t>(v >> 8));
    }
    void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
    void U32(uint32_t v)
    {
        U16(static_cast<uint16_t>(v));
        U16(static_cast<uint16_t>(v >> 16));
    }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void F32(float v);
    void Bytes(std::span<const uint8_t> bytes) { m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end()); }
    void Zeros(size_t count) { m_bytes.insert(m_bytes.end(), count, 0); }
    // Pads with zero bytes up to a multiple of `alignment`.
    void Align(size_t alignment)
    {
        while (m_bytes.size() % alignment != 0)
            m_bytes.push_back(0);
    }

    void PatchU16(size_t offset, uint16_t v);
    void PatchU32(size_t offset, uint32_t v);

    size_t Size() const { return m_bytes.size(); }
    const std::vector<uint8_t> &Data() const { return m_bytes; }
    std::vector<uint8_t> Take() { return std::move(m_bytes); }

private:
    std::vector<uint8_t> m_bytes;
};

// Reads little-endian fields at offsets inside one span. Every read is checked: one that would
// reach past the end returns nothing, so that a damaged file can never be read beyond its bytes.
class ByteReader {
public:
    ByteReader() = default;
    explicit ByteReader(std::span<const uint8_t> bytes) : m_bytes(bytes) {}

    size_t Size() const { return m_bytes.size(); }
    bool Has(size_t offset, size_t count) const { return offset <= m_bytes.size() && count <= m_bytes.size() - offset; }

    std::optional<uint8_t> U8(size_t offset) const
    {
        if (!Has(offset, 1))
            return std::nullopt;
        return m_bytes[offset];
    }
    std::optional<uint16_t> U16(size_t offset) const
    {
        if (!Has(offset, 2))
            return std::nullopt;
        return static_cast<uint16_t>(m_bytes[offset] | m_bytes[offset + 1] << 8);
    }
    std::optional<int16_t> I16(size_t offset) const
    {
        const auto v = U16(offset);
        return v ? std::optional<int16_t>(static_cast<int16_t>(*v)) : std::nullopt;
    }
    std::optional<uint32_t> U32(size_t offset) const
    {
        if (!Has(offset, 4))
            return std::nullopt;
        return static_cast<uint32_t>(m_bytes[offset]) | static_cast<uint32_t>(m_bytes[offset + 1]) << 8 |
               static_cast<uint32_t>(m_bytes[offset + 2]) << 16 | static_cast<uint32_t>(m_bytes[offset + 3]) << 24;
    }
    std::optional<int32_t> I32(size_t offset) const
    {
        const auto v = U32(offset);
        return v ? std::optional<int32_t>(static_cast<int32_t>(*v)) : std::nullopt;
    }
    std::optional<float> F32(size_t offset) const;
    // The bytes [offset, offset + count), or nothing when they are not all there.
    std::optional<std::span<const uint8_t>> Span(size_t offset, size_t count) const
    {
        if (!Has(offset, count))
            return std::nullopt;
        return m_bytes.subspan(offset, count);
    }
    // A reader over [offset, offset + count), or an empty one.
    ByteReader Sub(size_t offset, size_t count) const
    {
        if (!Has(offset, count))
            return ByteReader();
        return ByteReader(m_bytes.subspan(offset, count));
    }

private:
    std::span<const uint8_t> m_bytes;
};

// UTF-8 to UTF-16 code units and back. Invalid UTF-8 bytes become U+FFFD; unpaired surrogates
// likewise.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

} // namespace corvane
