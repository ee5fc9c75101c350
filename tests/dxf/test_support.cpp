/*
 * Builds DXF text for tests from group-code and value pairs, then loads it into a fresh drawing
 * database. EntitiesSection wraps the DxfText output in an ENTITIES section followed by EOF. Load
 * reads that text under a fixed file name.
 */
#include "dxf/test_support.h"

#include <filesystem>

namespace corvane::test {

std::string DxfText(std::initializer_list<Pair> pairs)
{
    std::string text;
    for (const auto &[code, value] : pairs) {
        text += code;
        text += '\n';
        text += value;
        text += '\n';
    }
    return text;
}

std::string EntitiesSection(std::initializer_list<Pair> pairs)
{
    return DxfText({{"0", "SECTION"}, {"2", "ENTITIES"}}) + DxfText(pairs) +
           DxfText({{"0", "ENDSEC"}, {"0", "EOF"}});
}

Loaded Load(const std::string &text)
{
    Loaded loaded;
    loaded.report = LoadDxfText(text, "test.dxf", *loaded.db);
    return loaded;
}

std::string SharedCorpusDir()
{
    const std::filesystem::path dir = std::filesystem::path(CORVANE_SHARED_DIR) / "corpus";
    std::error_code ec;
    // The error_code overload means a missing or unreadable folder gives an empty string instead
    // of throwing.
    return std::filesystem::is_directory(dir, ec) ? dir.string() : std::string();
}

} // namespace corvane::test
