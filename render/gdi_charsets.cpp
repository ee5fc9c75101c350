/*
 * Converts text between UTF-8 and the code pages of font character sets, for writers that store
 * text as bytes. A fixed table pairs each writable character set with its iconv code page.
 * CodePageOfCharset reads that table for decoding and adds sets that are only ever read.
 * CharsetEncoder opens one iconv converter per table entry on first use and keeps it, so repeated
 * Encode and Split calls reuse descriptors. Split first tries the whole text in each set in table
 * order, and only then cuts it into runs character by character.
 */
#include "render/gdi_charsets.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>

namespace corvane {

namespace {

// The length of the UTF-8 sequence that starts with this byte; 1 for stray bytes, which the
// converters then reject.
size_t SequenceLength(unsigned char lead)
{
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    // Leads from 0xF5 up reach this test too and give 1, as do 0xC0 and 0xC1 below, which can only
    // start overlong forms.
    if (lead >= 0xE0)
        return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC2)
        return 2;
    return 1;
}

} // namespace

const std::vector<GdiCharset> &WritableCharsets()
{
    // The order is the trial order of Split, and index 0, Western, is what ConverterFor falls back
    // to and where a leading unwritable character goes.
    static const std::vector<GdiCharset> Charsets = {
        {0, "CP1252"},   // ANSI_CHARSET, Western
        {238, "CP1250"}, // EASTEUROPE_CHARSET
        {204, "CP1251"}, // RUSSIAN_CHARSET
        {161, "CP1253"}, // GREEK_CHARSET
        {162, "CP1254"}, // TURKISH_CHARSET
        {186, "CP1257"}, // BALTIC_CHARSET
        {177, "CP1255"}, // HEBREW_CHARSET
        {178, "CP1256"}, // ARABIC_CHARSET
        {163, "CP1258"}, // VIETNAMESE_CHARSET
        {222, "CP874"},  // THAI_CHARSET
        {128, "CP932"},  // SHIFTJIS_CHARSET
        {134, "CP936"},  // GB2312_CHARSET
        {129, "CP949"},  // HANGUL_CHARSET
        {136, "CP950"},  // CHINESEBIG5_CHARSET
        {130, "JOHAB"},  // JOHAB_CHARSET
    };
    return Charsets;
}

const char *CodePageOfCharset(uint8_t charset)
{
    for (const GdiCharset &c : WritableCharsets()) {
        if (c.charset == charset)
            return c.codePage;
    }
    // These sets can be read but are never written; e.g. 204 is found in the table as CP1251, 77
    // gives MACINTOSH, and 1, the default set, falls to CP1252.
    switch (charset) {
    case 77: return "MACINTOSH"; // MAC_CHARSET
    case 255: return "CP437";    // OEM_CHARSET
    case 2: return "ISO-8859-1"; // SYMBOL_CHARSET: the bytes index the symbol font's glyphs
    default: return "CP1252";
    }
}

class CharsetEncoder::Converter {
public:
    // iconv_open gives (iconv_t)-1 on failure; that value is kept and makes every Convert report
    // nothing, so a code page the system lacks behaves as one that holds no text.
    explicit Converter(const char *codePage) : m_handle(iconv_open(codePage, "UTF-8")) {}
    ~Converter()
    {
        if (m_handle != reinterpret_cast<iconv_t>(-1))
            iconv_close(m_handle);
    }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    std::optional<std::string> Convert(std::string_view utf8)
    {
        if (m_handle == reinterpret_cast<iconv_t>(-1))
            return std::nullopt;
        // Resets the shift state, so that each text starts fresh whatever the previous call on
        // this descriptor left behind.
        iconv(m_handle, nullptr, nullptr, nullptr, nullptr);
        std::string out;
        char *in = const_cast<char *>(utf8.data());
        size_t inLeft = utf8.size();
        char buffer[256];
        // E2BIG only means the 256-byte buffer filled: its bytes are appended and the loop resumes
        // where iconv stopped. Any other error, such as a character the page lacks or a cut-off
        // sequence, rejects the whole text.
        while (inLeft > 0) {
            char *outPtr = buffer;
            size_t outLeft = sizeof buffer;
            const size_t result = iconv(m_handle, &in, &inLeft, &outPtr, &outLeft);
            out.append(buffer, outPtr);
            if (result == static_cast<size_t>(-1) && errno != E2BIG)
                return std::nullopt;
            // iconv counts characters it converted "irreversibly" (replaced) in its result.
            if (result != static_cast<size_t>(-1) && result > 0)
                return std::nullopt;
        }
        char *outPtr = buffer;
        size_t outLeft = sizeof buffer;
        // Flushes any closing shift sequence a stateful page needs at the end of the text.
        if (iconv(m_handle, nullptr, nullptr, &outPtr, &outLeft) == static_cast<size_t>(-1))
            return std::nullopt;
        out.append(buffer, outPtr);
        return out;
    }

private:
    iconv_t m_handle;
};

CharsetEncoder::CharsetEncoder() : m_converters(WritableCharsets().size()) {}
CharsetEncoder::~CharsetEncoder() = default;

CharsetEncoder::Converter &CharsetEncoder::ConverterFor(uint8_t charset)
{
    const std::vector<GdiCharset> &all = WritableCharsets();
    size_t index = 0;
    // The linear search stops on the last entry; a set not in the table lands on index 0, so
    // Encode with an unknown set encodes into the Western page.
    while (index + 1 < all.size() && all[index].charset != charset)
        ++index;
    if (all[index].charset != charset)
        index = 0;
    // Converters are opened lazily, on the first text asked of that set.
    if (!m_converters[index])
        m_converters[index] = std::make_unique<Converter>(all[index].codePage);
    return *m_converters[index];
}

std::optional<std::string> CharsetEncoder::Encode(std::string_view utf8, uint8_t charset)
{
    return ConverterFor(charset).Convert(utf8);
}

std::vector<CharsetRun> CharsetEncoder::Split(std::string_view utf8)
{
    for (const GdiCharset &c : WritableCharsets()) {
        // Fast path: a single run holding the whole text in the first set that takes all of it,
        // with nothing unwritable.
        if (std::optional<std::string> bytes = Encode(utf8, c.charset))
            return {CharsetRun{c.charset, std::move(*bytes), std::string(utf8), 0}};
    }
    // Character by character: stay in the set of the run being built while it holds the next
    // character, and otherwise open a run in the first set that does.
    std::vector<CharsetRun> runs;
    size_t i = 0;
    while (i < utf8.size()) {
        // A sequence cut off at the end of the text is taken as it stands and fails every
        // converter, so it becomes one '?'; a stray byte likewise becomes one '?' per byte.
        const size_t length = std::min(SequenceLength(static_cast<unsigned char>(utf8[i])), utf8.size() - i);
        const std::string_view character = utf8.substr(i, length);
        i += length;
        std::optional<std::string> bytes;
        // The current run's set is tried first, so a character that both it and an earlier set
        // hold stays in the current run instead of starting a new one.
        uint8_t charset = runs.empty() ? 0 : runs.back().charset;
        if (!runs.empty())
            bytes = Encode(character, charset);
        for (size_t k = 0; !bytes && k < WritableCharsets().size(); ++k) {
            charset = WritableCharsets()[k].charset;
            bytes = Encode(character, charset);
        }
        if (!bytes) {
            // No set has it: a question mark in the current run, or in a Western one.
            if (runs.empty())
                runs.push_back({0, {}, {}, 0});
            runs.back().bytes += '?';
            runs.back().utf8 += '?';
            ++runs.back().unwritable;
            continue;
        }
        // A new run starts only when the set changes; e.g. three characters taken in sets A, A, B
        // make two runs, the first holding two characters.
        if (runs.empty() || runs.back().charset != charset)
            runs.push_back({charset, {}, {}, 0});
        runs.back().bytes += *bytes;
        runs.back().utf8 += character;
    }
    return runs;
}

std::string DecodeCharsetText(std::string_view bytes, uint8_t charset)
{
    std::string out;
    // Unlike the encoder, this opens a descriptor per call and closes it before returning.
    const iconv_t handle = iconv_open("UTF-8", CodePageOfCharset(charset));
    // Without a converter, ASCII bytes pass through and all other bytes become '?'.
    if (handle == reinterpret_cast<iconv_t>(-1)) {
        for (const char c : bytes)
            out += static_cast<unsigned char>(c) < 0x80 ? c : '?';
        return out;
    }
    char *in = const_cast<char *>(bytes.data());
    size_t inLeft = bytes.size();
    char buffer[256];
    while (inLeft > 0) {
        char *outPtr = buffer;
        size_t outLeft = sizeof buffer;
        const size_t result = iconv(handle, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, outPtr);
        if (result == static_cast<size_t>(-1) && errno != E2BIG) {
            // An undefined or cut-off byte: a replacement character, and on with the next.
            out += "\xEF\xBF\xBD";
            // Skipping one byte and resetting the state lets decoding go on, so one bad byte costs
            // one replacement character rather than the rest of the text.
            ++in;
            --inLeft;
            iconv(handle, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(handle);
    return out;
}

} // namespace corvane
