#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// A Windows-style INI document: "[Section]" headers and "key=value" entries.
//
// Lookups follow the Windows profile functions, because the settings file has to read the
// same whether it was written by us, by a Windows tool or by hand: section and key names
// match without regard to ASCII case, values lose their surrounding blanks and one pair of
// enclosing quotes, the first section of a name and the first entry of a key win.
//
// Every line is kept as it was read. Writing a value replaces only its own line, and only
// when the value changes, so comments, unknown sections and keys, and the user's spacing
// survive a rewrite; other tools and people put things in this file too.
class IniFile {
public:
    IniFile() = default;

    // Parses LF or CRLF text; a UTF-8 byte order mark is skipped. Never fails: a line that
    // is neither a header nor an entry is kept as it stands.
    static IniFile FromText(std::string_view text);

    // Every line followed by LF.
    std::string ToText() const;

    std::optional<std::string> Value(std::string_view section, std::string_view key) const;

    // Adds the section at the end and the key at the end of its section when missing.
    // Line breaks in the value become spaces: they would end the entry and turn the rest
    // into lines of their own.
    void SetValue(std::string_view section, std::string_view key, std::string_view value);

    // Removes every entry of the key in the section; returns whether there was one.
    bool RemoveKey(std::string_view section, std::string_view key);

    bool HasSection(std::string_view section) const;

    // The keys of the section in file order, as spelt in the file.
    std::vector<std::string> Keys(std::string_view section) const;

private:
    enum class LineKind { Other, Header, Entry };

    struct Line {
        LineKind kind = LineKind::Other;
        std::string text;  // as in the file, without its line end
        std::string name;  // section name of a header, key of an entry
        std::string value; // entries only, with blanks and quotes removed
    };

    // The lines of one section: from its header to the next header, header excluded.
    struct Span {
        size_t begin = 0;
        size_t end = 0;
    };

    std::optional<Span> FindSection(std::string_view section) const;

    std::vector<Line> m_lines;
};

} // namespace corvane
