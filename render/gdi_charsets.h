#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// The character sets a font of the platform's drawing interface can be made with, and the code
// page each stands for. Windows metafiles keep text as bytes in the code page of the font's
// character set; enhanced metafiles keep UTF-16 and need none of this.
struct GdiCharset {
    uint8_t charset;
    const char *codePage; // as iconv names it
};

// The character sets text can be written in, in the order they are tried: Western first, then
// the other single-byte pages, then the East Asian double-byte ones.
const std::vector<GdiCharset> &WritableCharsets();

// The code page of a font's character set, for reading text back; Windows-1252 for the default
// set and for sets we do not know.
const char *CodePageOfCharset(uint8_t charset);

// A piece of a text that one character set holds.
struct CharsetRun {
    uint8_t charset = 0;
    std::string bytes;    // in the code page of `charset`
    std::string utf8;     // the same characters, for measuring
    size_t unwritable = 0; // characters no set holds, written as '?'
};

// Encodes UTF-8 text into the code pages of WritableCharsets(), keeping iconv descriptors for
// reuse.
class CharsetEncoder {
public:
    CharsetEncoder();
    ~CharsetEncoder();
    CharsetEncoder(const CharsetEncoder &) = delete;
    CharsetEncoder &operator=(const CharsetEncoder &) = delete;

    // The whole text in the code page of `charset`, or nothing when one of its characters is
    // not in it.
    std::optional<std::string> Encode(std::string_view utf8, uint8_t charset);

    // The text in as few runs as possible: one run in the first set that holds all of it, or
    // else runs that each stay in one set as long as its characters allow. Characters no set
    // holds are written as '?' and counted.
    std::vector<CharsetRun> Split(std::string_view utf8);

private:
    class Converter;
    Converter &ConverterFor(uint8_t charset);
    std::vector<std::unique_ptr<Converter>> m_converters; // one per WritableCharsets() entry
};

// Decodes bytes of a text in the code page of `charset` into UTF-8; bytes the code page does
// not define become U+FFFD.
std::string DecodeCharsetText(std::string_view bytes, uint8_t charset);

} // namespace corvane
