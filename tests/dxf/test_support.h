#pragma once

#include "dxf/drawing_database.h"
#include "dxf/load_dxf.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

namespace corvane::test {

using Pair = std::pair<std::string, std::string>;

// DXF text from (group code, value) pairs, one line each, LF line ends.
std::string DxfText(std::initializer_list<Pair> pairs);

// A drawing with these entity pairs inside an ENTITIES section, then EOF.
std::string EntitiesSection(std::initializer_list<Pair> pairs);

struct Loaded {
    std::unique_ptr<DrawingDatabase> db = std::make_unique<DrawingDatabase>();
    LoadReport report;
};
Loaded Load(const std::string &text);

// The shared corpus beside the checkout, or an empty string on a machine without it.
std::string SharedCorpusDir();

} // namespace corvane::test
