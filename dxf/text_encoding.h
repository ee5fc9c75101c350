#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// Turns the bytes of DXF text values into UTF-8. Drawings of version AC1021 and later hold
// UTF-8; older ones are written in the code page their header names ($DWGCODEPAGE), ANSI_1252
// when it names none. Double-byte characters escaped as "\M+nXXXX" and control characters in
// caret notation ("^I") are decoded in every version; "\U+XXXX" escapes are left for the text
// drawers.
class TextDecoder {
public:
    TextDecoder();
    ~TextDecoder();
    TextDecoder(const TextDecoder &) = delete;
    TextDecoder &operator=(const TextDecoder &) = delete;

    // Both may come in any order and more than once, as the header gives them.
    void SetVersion(std::string_view acadVersion);
    void SetCodePage(std::string_view dwgCodePage);
    // Decodes as `other` does: the same version and code page.
    void TakeSettingsOf(const TextDecoder &other);

    std::string Decode(std::string_view raw) const;

    // The iconv name of a $DWGCODEPAGE value, or an empty text when it is not one we know.
    static std::string CharsetOf(std::string_view dwgCodePage);

private:
    class Converter;
    const Converter &ConverterFor(const std::string &charset) const;
    std::string DecodeBytes(std::string_view bytes) const;
    std::string DecodeEscapes(std::string_view raw) const;

    bool m_versionKnown = false;
    bool m_utf8 = false;
    std::string m_charset = "CP1252";
    mutable std::unique_ptr<Converter> m_converter;            // for m_charset
    mutable std::unique_ptr<Converter> m_escapeConverter;      // for the last "\M+n" code page
    mutable std::string m_escapeCharset;
};

// Appends one character (code point) in UTF-8.
void AppendUtf8(std::string &out, char32_t c);

// The number of characters (code points) of a UTF-8 text.
size_t CharacterCount(std::string_view utf8);

// The UTF-8 of a text that starts with a UTF-16 byte-order mark (either byte order); nothing for
// any other text. Unpaired surrogates become U+FFFD.
std::optional<std::string> Utf8OfUtf16(std::string_view bytes);

} // namespace corvane
