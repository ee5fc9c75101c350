/*
 * Turns the bytes of DXF text values into UTF-8. Decode first splits out "\M+n" double-byte
 * escapes, decodes the runs between them by the version and code page that SetVersion and
 * SetCodePage recorded, and then turns caret notation into control characters. iconv converters
 * are opened lazily and cached: one for the drawing's code page and one for the last escape code
 * page, each reopened when its charset changes. Bytes a converter cannot take fall back to
 * Windows-1252.
 */
#include "dxf/text_encoding.h"

#include "common/text.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <iconv.h>

namespace corvane {

namespace {

bool IsAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The length of the valid UTF-8 sequence at the start of `text`, or 0.
size_t Utf8SequenceLength(std::string_view text)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    size_t length = 0;
    // Requires a non-empty `text`, which DecodeBytes' substring always is. A continuation byte,
    // C0, C1 or F5 to FF in the lead position gives 0.
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    else
        return 0;
    if (text.size() < length)
        return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
    }
    // Overlong forms, surrogates and code points beyond U+10FFFF are not UTF-8.
    if ((lead == 0xE0 && byte(1) < 0xA0) || (lead == 0xED && byte(1) > 0x9F) || (lead == 0xF0 && byte(1) < 0x90) ||
        (lead == 0xF4 && byte(1) > 0x8F))
        return 0;
    return length;
}

// Windows-1252, the code page of drawings that name none, for bytes that no converter takes.
void AppendWindows1252(std::string &out, unsigned char byte)
{
    static constexpr char16_t High[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                          0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                          0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                          0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
    // Only 0x80 to 0x9F are looked up; every other byte is already its own code point.
    AppendUtf8(out, byte >= 0x80 && byte < 0xA0 ? High[byte - 0x80] : byte);
}

// The code pages of "\M+n" escapes: n is 1 to 5.
const char *EscapeCharset(char digit)
{
    switch (digit) {
    case '1': return "CP932";
    case '2': return "CP950";
    case '3': return "CP949";
    case '4': return "JOHAB";
    case '5': return "CP936";
    default: return nullptr;
    }
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

// One iconv conversion descriptor into UTF-8.
class TextDecoder::Converter {
public:
    // iconv_open reports failure as (iconv_t)-1, which Valid tests; a charset the library lacks
    // then reads every byte as Windows-1252.
    explicit Converter(const std::string &charset) : m_handle(iconv_open("UTF-8", charset.c_str())) {}
    ~Converter()
    {
        if (Valid())
            iconv_close(m_handle);
    }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;
    bool Valid() const { return m_handle != reinterpret_cast<iconv_t>(-1); }

    // Converts the whole text; a byte the code page has no character for is taken as
    // Windows-1252 rather than lost.
    std::string Convert(std::string_view bytes) const
    {
        std::string out;
        if (!Valid()) {
            for (const char c : bytes)
                AppendWindows1252(out, static_cast<unsigned char>(c));
            return out;
        }
        // The shift state is reset first, so a stateful code page carries nothing over from an
        // earlier text.
        iconv(m_handle, nullptr, nullptr, nullptr, nullptr);
        char *in = const_cast<char *>(bytes.data());
        size_t inLeft = bytes.size();
        char buffer[256];
        while (inLeft > 0) {
            char *outPtr = buffer;
            size_t outLeft = sizeof buffer;
            // E2BIG only means the 256-byte buffer is full: the converted part is kept and the
            // loop calls again with the rest.
            const size_t result = iconv(m_handle, &in, &inLeft, &outPtr, &outLeft);
            out.append(buffer, outPtr);
            if (result == static_cast<size_t>(-1) && errno != E2BIG) {
                // An invalid or incomplete sequence: take one byte as it is and go on.
                AppendWindows1252(out, static_cast<unsigned char>(*in));
                ++in;
                --inLeft;
                // The state is reset again so that conversion restarts cleanly at the next byte.
                iconv(m_handle, nullptr, nullptr, nullptr, nullptr);
            }
        }
        return out;
    }

private:
    iconv_t m_handle;
};

TextDecoder::TextDecoder() = default;
TextDecoder::~TextDecoder() = default;

void TextDecoder::SetVersion(std::string_view acadVersion)
{
    // "AC1021" and later: the digits compare as a number.
    int number = 0;
    // from_chars reads the leading digits after "AC": "AC1021" gives 1021 and UTF-8, while
    // "AC1018" gives 1018 and the code page.
    m_versionKnown = acadVersion.size() > 2 && acadVersion.substr(0, 2) == "AC" &&
                     std::from_chars(acadVersion.data() + 2, acadVersion.data() + acadVersion.size(), number).ec ==
                         std::errc();
    m_utf8 = m_versionKnown && number >= 1021;
}

void TextDecoder::SetCodePage(std::string_view dwgCodePage)
{
    const std::string charset = CharsetOf(dwgCodePage);
    // An unknown code page keeps the current charset; a change drops the open converter, which
    // ConverterFor reopens on next use.
    if (!charset.empty() && charset != m_charset) {
        m_charset = charset;
        m_converter.reset();
    }
}

void TextDecoder::TakeSettingsOf(const TextDecoder &other)
{
    m_versionKnown = other.m_versionKnown;
    m_utf8 = other.m_utf8;
    if (m_charset != other.m_charset) {
        m_charset = other.m_charset;
        m_converter.reset();
    }
}

std::string TextDecoder::CharsetOf(std::string_view dwgCodePage)
{
    const std::string name = AsciiUpper(dwgCodePage);
    struct Alias {
        std::string_view name;
        const char *charset;
    };
    static constexpr Alias Aliases[] = {
        {"ANSI_932", "CP932"},  {"DOS932", "CP932"},  {"ANSI_936", "CP936"},  {"DOS936", "CP936"},
        {"GB2312", "CP936"},    {"ANSI_949", "CP949"}, {"DOS949", "CP949"},  {"KSC5601", "CP949"},
        {"ANSI_950", "CP950"},  {"DOS950", "CP950"},  {"BIG5", "CP950"},     {"ANSI_1361", "JOHAB"},
        {"JOHAB", "JOHAB"},     {"ANSI_874", "CP874"}, {"MACINTOSH", "MACINTOSH"}, {"MAC-ROMAN", "MACINTOSH"},
    };
    // The aliases come first, so "ANSI_1361" maps to JOHAB rather than to CP1361 by the prefix
    // rule; upper-casing lets "ansi_932" match.
    for (const Alias &alias : Aliases) {
        if (alias.name == name)
            return alias.charset;
    }
    // ANSI_1250 .. ANSI_1258 and DOS437, DOS850, DOS852, DOS866 and the other DOS pages.
    for (const std::string_view prefix : {std::string_view("ANSI_"), std::string_view("DOS")}) {
        // Only digits may follow the prefix: "DOS866" gives CP866 and "ANSI_1251" gives CP1251,
        // while "ANSI_X" matches nothing.
        if (name.starts_with(prefix) && name.size() > prefix.size() &&
            std::all_of(name.begin() + prefix.size(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return "CP" + name.substr(prefix.size());
    }
    if (name.starts_with("ISO8859-"))
        return "ISO-8859-" + name.substr(8);
    return {};
}

const TextDecoder::Converter &TextDecoder::ConverterFor(const std::string &charset) const
{
    // The converters are mutable, so this const method can open them; alternating between two
    // escape code pages reopens the escape converter at each switch.
    if (charset == m_charset) {
        if (!m_converter)
            m_converter = std::make_unique<Converter>(m_charset);
        return *m_converter;
    }
    if (!m_escapeConverter || m_escapeCharset != charset) {
        m_escapeConverter = std::make_unique<Converter>(charset);
        m_escapeCharset = charset;
    }
    return *m_escapeConverter;
}

std::string TextDecoder::DecodeBytes(std::string_view bytes) const
{
    // ASCII is returned as it is, with no converter opened.
    if (IsAscii(bytes))
        return std::string(bytes);
    // UTF-8 drawings, and drawings that declare no version but are valid UTF-8, are taken as
    // they are; stray bytes that are not UTF-8 are read as Windows-1252 rather than dropped.
    if (m_utf8 || !m_versionKnown) {
        // `m_utf8` is only set together with `m_versionKnown`, so this branch takes UTF-8 drawings
        // and drawings without a version.
        std::string out;
        bool valid = true;
        for (size_t i = 0; i < bytes.size();) {
            const size_t length = Utf8SequenceLength(bytes.substr(i));
            if (length == 0) {
                valid = false;
                // Without a version, the first bad byte abandons the UTF-8 reading, and the whole
                // text goes through the code page converter instead.
                if (!m_utf8)
                    break;
                AppendWindows1252(out, static_cast<unsigned char>(bytes[i]));
                ++i;
            } else {
                out.append(bytes.substr(i, length));
                i += length;
            }
        }
        if (valid || m_utf8)
            return out;
    }
    return ConverterFor(m_charset).Convert(bytes);
}

namespace {

// Control characters are written in caret notation: "^I" is a tab, "^J" a line feed, and "^ "
// a caret itself.
std::string DecodeCarets(std::string text)
{
    if (text.find('^') == std::string::npos)
        return text;
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        // "^ " stands for the caret; "^@" to "^_" give codes 0 to 31 by subtracting "@": "^I"
        // gives 9 and "^J" 10. Any other caret, or a caret at the end, is kept.
        if (text[i] == '^' && next == ' ') {
            out += '^';
            ++i;
        } else if (text[i] == '^' && next >= '@' && next <= '_') {
            out += static_cast<char>(next - '@');
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

std::string TextDecoder::Decode(std::string_view raw) const
{
    // Carets are replaced only once the text is UTF-8, where a "^" byte is always the caret
    // itself; in a double-byte code page it can be the second byte of a character.
    return DecodeCarets(DecodeEscapes(raw));
}

std::string TextDecoder::DecodeEscapes(std::string_view raw) const
{
    if (raw.find("\\M+") == std::string_view::npos)
        return DecodeBytes(raw);
    std::string out;
    size_t start = 0;
    size_t escape = 0;
    while ((escape = raw.find("\\M+", start)) != std::string_view::npos) {
        // "\M+n" then four hex digits: one double-byte character of code page n.
        const char *charset = escape + 8 <= raw.size() ? EscapeCharset(raw[escape + 3]) : nullptr;
        int bytes[4] = {-1, -1, -1, -1};
        if (charset) {
            for (int i = 0; i < 4; ++i)
                bytes[i] = HexDigit(raw[escape + 4 + i]);
        }
        // A malformed escape is decoded as text through its "+", and the search resumes after it.
        if (!charset || std::any_of(std::begin(bytes), std::end(bytes), [](int d) { return d < 0; })) {
            out += DecodeBytes(raw.substr(start, escape + 3 - start));
            start = escape + 3;
            continue;
        }
        // Each run between escapes is decoded on its own, so the UTF-8 check applies run by run.
        out += DecodeBytes(raw.substr(start, escape - start));
        const char pair[2] = {static_cast<char>(bytes[0] * 16 + bytes[1]), static_cast<char>(bytes[2] * 16 + bytes[3])};
        out += ConverterFor(charset).Convert(std::string_view(pair, 2));
        start = escape + 8;
    }
    out += DecodeBytes(raw.substr(start));
    return out;
}

void AppendUtf8(std::string &out, char32_t c)
{
    // The byte count follows the range: U+00B0 is below 0x800 and becomes C2 B0.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

size_t CharacterCount(std::string_view utf8)
{
    // Counts the bytes that are not continuation bytes, which equals the code points only when the
    // text is valid UTF-8.
    return static_cast<size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::optional<std::string> Utf8OfUtf16(std::string_view bytes)
{
    if (bytes.size() < 2)
        return std::nullopt;
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    bool bigEndian = false;
    if (byte(0) == 0xFE && byte(1) == 0xFF)
        bigEndian = true;
    else if (!(byte(0) == 0xFF && byte(1) == 0xFE))
        return std::nullopt;
    const auto unit = [&](size_t i) -> char32_t {
        return bigEndian ? (byte(i) << 8 | byte(i + 1)) : (byte(i + 1) << 8 | byte(i));
    };
    std::string out;
    out.reserve(bytes.size() / 2);
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        char32_t c = unit(i);
        // A high surrogate followed by a low one is combined: D83D DE00 gives 0x10000 + (0x3D <<
        // 10) + 0x200 = U+1F600, and the extra step of 2 skips the second unit.
        if (c >= 0xD800 && c <= 0xDBFF && i + 3 < bytes.size() && unit(i + 2) >= 0xDC00 && unit(i + 2) <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
            i += 2;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    return out;
}

} // namespace corvane
