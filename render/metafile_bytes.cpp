/*
 * Holds the out-of-line parts of the little-endian byte writer and reader, and the UTF-8/UTF-16
 * conversions that metafile text records need. Floats travel as the bit pattern of a 32-bit
 * unsigned field. The patch methods overwrite bytes already written, so a record's size can be
 * filled in after its body.
 */
#include "render/metafile_bytes.h"

#include <bit>
#include <string_view>

namespace corvane {

void ByteWriter::F32(float v)
{
    // The float's IEEE bits go out unchanged, e.g. 1.0f is written as 0x3F800000, bytes 00 00 80
    // 3F.
    U32(std::bit_cast<uint32_t>(v));
}

void ByteWriter::PatchU16(size_t offset, uint16_t v)
{
    // at() throws std::out_of_range for an offset not yet written, so a patch can never grow the
    // buffer.
    m_bytes.at(offset) = static_cast<uint8_t>(v);
    m_bytes.at(offset + 1) = static_cast<uint8_t>(v >> 8);
}

void ByteWriter::PatchU32(size_t offset, uint32_t v)
{
    PatchU16(offset, static_cast<uint16_t>(v));
    PatchU16(offset + 2, static_cast<uint16_t>(v >> 16));
}

std::optional<float> ByteReader::F32(size_t offset) const
{
    const auto v = U32(offset);
    return v ? std::optional<float>(std::bit_cast<float>(*v)) : std::nullopt;
}

std::u16string Utf8ToUtf16(std::string_view utf8)
{
    std::u16string out;
    out.reserve(utf8.size());
    size_t i = 0;
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(utf8[k]); };
    while (i < utf8.size()) {
        const unsigned char lead = byte(i);
        char32_t c = 0xFFFD;
        size_t length = 1;
        if (lead < 0x80) {
            c = lead;
        } else {
            size_t extra = 0;
            char32_t value = 0;
            // Leads 0xC0 and 0xC1 are left out because they can only start overlong forms; e.g. C3
            // A9 gives 0x03 << 6 | 0x29 = U+00E9.
            if (lead >= 0xC2 && lead <= 0xDF) {
                extra = 1;
                value = lead & 0x1F;
            } else if (lead >= 0xE0 && lead <= 0xEF) {
                extra = 2;
                value = lead & 0x0F;
            } else if (lead >= 0xF0 && lead <= 0xF4) {
                extra = 3;
                value = lead & 0x07;
            }
            bool valid = extra > 0;
            for (size_t k = 1; k <= extra && valid; ++k) {
                if (i + k >= utf8.size() || (byte(i + k) & 0xC0) != 0x80)
                    valid = false;
                else
                    value = value << 6 | (byte(i + k) & 0x3F);
            }
            // Overlong forms, surrogates and values beyond U+10FFFF are not characters.
            if (valid && ((extra == 2 && value < 0x800) || (extra == 3 && (value < 0x10000 || value > 0x10FFFF)) ||
                          (value >= 0xD800 && value <= 0xDFFF)))
                valid = false;
            // An invalid sequence consumes only its lead byte; each continuation byte after it
            // then fails on its own and becomes its own U+FFFD.
            if (valid) {
                c = value;
                length = extra + 1;
            }
        }
        // E.g. U+1F600 becomes 0xF600 here, split into 0xD83D and 0xDE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
        i += length;
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16)
{
    std::string out;
    out.reserve(utf16.size());
    for (size_t i = 0; i < utf16.size(); ++i) {
        char32_t c = utf16[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
            // E.g. 0xD83D followed by 0xDE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // A lone surrogate is replaced here and then written as three bytes.
            c = 0xFFFD;
        }
        // Each value is written in its shortest form, from one byte below 0x80 to four above
        // 0xFFFF.
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | c >> 6));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | c >> 12));
            out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | c >> 18));
            out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

} // namespace corvane
