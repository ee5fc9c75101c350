#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class DxfReader;

// One dimension-style override a LEADER carries in its extended data under "DSTYLE".
struct ExtData {
    std::string itemType;  // "integer", "real", "string" or "handle"
    std::string itemCode;  // the group code of the overridden style variable, as text
    std::string itemValue; // the value as text
};

// Reads the override list that follows the pair 1000 / "DSTYLE": 1002 "{", then pairs of
// pairs (1070 naming the variable, then its value), up to 1002 "}". Leaves the reader on the
// pair that ended the list.
std::vector<ExtData> ReadStyleOverrides(DxfReader &reader);

// The value of the last override of this variable, or an empty text.
std::string FindOverride(std::string_view code, const std::vector<ExtData> &overrides);

} // namespace corvane
