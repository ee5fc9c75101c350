/*
 * Loads every .dxf file in the shared corpus directory and expects each load to succeed. It then
 * compares the lines read from each file with the LINE counts in the corpus inventory, and is
 * skipped when the corpus is absent.
 */
#include "dxf/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>

namespace corvane {
namespace {

// LINE counts per file from the corpus inventory, which an independent DXF library made:
// modelspace, paperspace and block definitions together. Files that library repaired while
// loading ("audit: N fixes") are left out: their counts describe the repaired drawing.
std::map<std::string, size_t> InventoryLineCounts(const std::string &dir)
{
    std::map<std::string, size_t> counts;
    std::ifstream inventory(dir + "/INVENTORY.txt");
    std::string line;
    std::string file;
    // A header line starts with a .dxf file name followed by whitespace and a bracket; each LINE:N
    // on the lines after it adds N to that file's count.
    const std::regex header(R"(^(\S+\.dxf)\s+\[)");
    const std::regex lineCount(R"((^|\s)LINE:(\d+))");
    while (std::getline(inventory, line)) {
        std::smatch match;
        if (std::regex_search(line, match, header)) {
            file = match[1];
            // A header that mentions fixes, other than 0 fixes, clears the file name, so the
            // counts that follow it are ignored.
            if (line.find("fixes") != std::string::npos && line.find(" 0 fixes") == std::string::npos) {
                file.clear();
                continue;
            }
            counts[file] = 0;
        } else if (!file.empty() && std::regex_search(line, match, lineCount)) {
            counts[file] += std::stoul(match[2]);
        }
    }
    return counts;
}

TEST(Corpus, EveryDrawingLoadsAndLineCountsMatch)
{
    const std::string dir = test::SharedCorpusDir();
    if (dir.empty())
        GTEST_SKIP() << "the shared corpus is not beside this checkout";
    const auto expected = InventoryLineCounts(dir);
    ASSERT_FALSE(expected.empty());
    size_t files = 0;
    size_t compared = 0;
    for (const auto &entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".dxf")
            continue;
        ++files;
        const std::string name = entry.path().filename().string();
        DrawingDatabase db;
        const LoadReport report = LoadDxfFile(entry.path().string(), db);
        // gtest evaluates the streamed message only on failure, so error is dereferenced only when
        // Ok() is false.
        EXPECT_TRUE(report.Ok()) << name << ": " << report.error->Message();
        const auto found = expected.find(name);
        if (found != expected.end()) {
            // Copied lines come from resolving nested inserts, so only the lines read from the
            // file are compared.
            const auto read = std::count_if(db.lines.begin(), db.lines.end(), [](const Line &l) { return !l.copied; });
            EXPECT_EQ(static_cast<size_t>(read), found->second) << name;
            ++compared;
        }
    }
    EXPECT_GT(files, 60u);
    // Every file in the inventory must have been found and compared.
    EXPECT_EQ(compared, expected.size());
}

} // namespace
} // namespace corvane
