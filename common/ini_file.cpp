/*
 * Parses INI text into one record per line, tagged as header, entry or other, each keeping its
 * original text beside its parsed name and value; writing joins those texts back together. Every
 * lookup goes through FindSection, which takes the first header whose name matches without regard
 * to ASCII case and yields the index range up to the next header. Value, SetValue, RemoveKey and
 * Keys act only inside that range, so a later section of the same name is never read or changed.
 * Edits rewrite or insert single lines and leave the text of every other line as it was.
 */
#include "common/ini_file.h"

#include <algorithm>

namespace corvane {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view Trimmed(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

char AsciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b)
{
    // Names of different lengths never match, and only A to Z are folded, so non-ASCII bytes must
    // match exactly.
    return std::ranges::equal(a, b, {}, AsciiLower, AsciiLower);
}

bool IsQuote(char c)
{
    return c == '"' || c == '\'';
}

bool IsQuoted(std::string_view s)
{
    // At least two characters, so a lone quote is not read as an empty quoted value; mixed quotes
    // such as "a' do not count.
    return s.size() >= 2 && IsQuote(s.front()) && s.front() == s.back();
}

// The profile functions drop one pair of matching quotes around a value; writing puts them
// back whenever reading would otherwise lose blanks or quotes of the value itself.
std::string DecodedValue(std::string_view raw)
{
    // For example, `  " a b "  ` trims to `" a b "` and then loses its quotes, giving ` a b `.
    std::string_view v = Trimmed(raw);
    if (IsQuoted(v))
        v = v.substr(1, v.size() - 2);
    return std::string(v);
}

std::string EncodedValue(std::string_view value)
{
    // An empty value stays unquoted: "key=" already reads back as empty. The value 'a' is written
    // as "'a'", whose outer pair is dropped on reading, giving 'a' again.
    const bool needsQuotes = !value.empty()
        && (IsBlank(value.front()) || IsBlank(value.back()) || IsQuoted(value));
    if (!needsQuotes)
        return std::string(value);
    std::string out;
    out.reserve(value.size() + 2);
    out += '"';
    out += value;
    out += '"';
    return out;
}

std::string EntryText(std::string_view key, std::string_view value)
{
    std::string text(key);
    text += '=';
    text += EncodedValue(value);
    return text;
}

std::string WithoutLineBreaks(std::string_view value)
{
    std::string out(value);
    std::ranges::replace(out, '\n', ' ');
    std::ranges::replace(out, '\r', ' ');
    return out;
}

} // namespace

IniFile IniFile::FromText(std::string_view text)
{
    // The UTF-8 byte order mark, which would otherwise become part of the first line's name.
    constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    if (text.starts_with(byteOrderMark))
        text.remove_prefix(byteOrderMark.size());

    IniFile ini;
    while (!text.empty()) {
        const size_t lineEnd = text.find('\n');
        std::string_view raw = text.substr(0, lineEnd);
        // A final line without LF takes the rest of the text; text ending in LF yields no extra
        // empty line, so "a\n" gives one line and "a" gives the same line.
        text.remove_prefix(lineEnd == std::string_view::npos ? text.size() : lineEnd + 1);
        if (raw.ends_with('\r'))
            raw.remove_suffix(1);

        Line line;
        line.text = std::string(raw);
        const std::string_view content = Trimmed(raw);
        const size_t equals = content.find('=');
        // Needs a ']' somewhere: "[abc=1" without one is read as an entry whose key is "[abc".
        if (content.starts_with('[') && content.find(']') != std::string_view::npos) {
            // Anything after the closing bracket is ignored, as the profile functions do.
            line.kind = LineKind::Header;
            // The name runs to the first ']'.
            line.name = std::string(Trimmed(content.substr(1, content.find(']') - 1)));
        } else if (content.starts_with(';') || content.starts_with('#')) {
            // A comment, even when it holds an '='.
        } else if (equals != std::string_view::npos && !Trimmed(content.substr(0, equals)).empty()) {
            // An empty key, as in "=x", leaves the line as other text.
            line.kind = LineKind::Entry;
            line.name = std::string(Trimmed(content.substr(0, equals)));
            // Split at the first '=', so a value may itself hold '='.
            line.value = DecodedValue(content.substr(equals + 1));
        }
        // Every line is kept, whatever its kind, so ToText reproduces the file.
        ini.m_lines.push_back(std::move(line));
    }
    return ini;
}

std::string IniFile::ToText() const
{
    std::string text;
    for (const Line& line : m_lines) {
        // The stored text, not one rebuilt from name and value, so untouched lines keep their
        // spacing; CRLF line ends become LF.
        text += line.text;
        text += '\n';
    }
    return text;
}

std::optional<IniFile::Span> IniFile::FindSection(std::string_view section) const
{
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].kind != LineKind::Header || !SameName(m_lines[i].name, section))
            continue;
        size_t end = i + 1;
        while (end < m_lines.size() && m_lines[end].kind != LineKind::Header)
            ++end;
        return Span{i + 1, end};
    }
    return std::nullopt;
}

std::optional<std::string> IniFile::Value(std::string_view section, std::string_view key) const
{
    const auto span = FindSection(section);
    if (!span)
        return std::nullopt;
    // The first entry of the key in the section wins.
    for (size_t i = span->begin; i < span->end; ++i) {
        if (m_lines[i].kind == LineKind::Entry && SameName(m_lines[i].name, key))
            return m_lines[i].value;
    }
    return std::nullopt;
}

void IniFile::SetValue(std::string_view section, std::string_view key, std::string_view value)
{
    const std::string clean = WithoutLineBreaks(value);

    auto span = FindSection(section);
    if (!span) {
        // A blank line is added only when the last line is not blank already.
        if (!m_lines.empty() && !Trimmed(m_lines.back().text).empty())
            m_lines.push_back(Line{}); // a blank line between sections, for people reading the file
        std::string header(1, '[');
        header += section;
        header += ']';
        m_lines.push_back(Line{LineKind::Header, std::move(header), std::string(section), {}});
        // An empty range just past the new header, so the key goes right below it.
        span = Span{m_lines.size(), m_lines.size()};
    }

    for (size_t i = span->begin; i < span->end; ++i) {
        Line& line = m_lines[i];
        if (line.kind == LineKind::Entry && SameName(line.name, key)) {
            // An unchanged value leaves the line's text, quotes and spacing as they were.
            if (line.value != clean) {
                // The key keeps the spelling it has in the file.
                line.text = EntryText(line.name, clean);
                line.value = clean;
            }
            return;
        }
    }

    // Comments right above the next header describe that section, not this one.
    size_t limit = span->end;
    if (limit < m_lines.size()) {
        // Only when another header follows; at the end of the file trailing comments stay in this
        // section. For example, with "[A]", "x=1", a blank line, ";B", "[B]", the limit backs off
        // past ";B", stops at the blank line, and "y=2" goes right after "x=1".
        while (limit > span->begin && m_lines[limit - 1].kind == LineKind::Other
               && !Trimmed(m_lines[limit - 1].text).empty()) {
            --limit;
        }
    }
    // After the last non-blank line, so that the blank line separating this section from the
    // next stays below the new key.
    size_t insertAt = span->begin;
    // Stays just after the header when the section holds only blank lines.
    for (size_t i = span->begin; i < limit; ++i) {
        if (!Trimmed(m_lines[i].text).empty())
            insertAt = i + 1;
    }
    m_lines.insert(m_lines.begin() + std::ptrdiff_t(insertAt),
                   Line{LineKind::Entry, EntryText(key, clean), std::string(key), clean});
}

bool IniFile::RemoveKey(std::string_view section, std::string_view key)
{
    const auto span = FindSection(section);
    if (!span)
        return false;
    const auto first = m_lines.begin() + std::ptrdiff_t(span->begin);
    const auto last = m_lines.begin() + std::ptrdiff_t(span->end);
    // Removes every duplicate of the key while the other lines of the range keep their order.
    const auto kept = std::remove_if(first, last, [&](const Line& line) {
        return line.kind == LineKind::Entry && SameName(line.name, key);
    });
    if (kept == last)
        return false;
    m_lines.erase(kept, last);
    return true;
}

bool IniFile::HasSection(std::string_view section) const
{
    return FindSection(section).has_value();
}

std::vector<std::string> IniFile::Keys(std::string_view section) const
{
    std::vector<std::string> result;
    // Duplicate keys appear once for each entry.
    if (const auto span = FindSection(section)) {
        for (size_t i = span->begin; i < span->end; ++i) {
            if (m_lines[i].kind == LineKind::Entry)
                result.push_back(m_lines[i].name);
        }
    }
    return result;
}

} // namespace corvane
