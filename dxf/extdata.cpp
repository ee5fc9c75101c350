/*
 * Reads the DSTYLE extended-data list of a LEADER as alternating pairs, a variable's code and then
 * its typed value, and finds the last override of a variable in that list.
 */
#include "dxf/extdata.h"

#include "dxf/dxf_reader.h"

namespace corvane {

std::vector<ExtData> ReadStyleOverrides(DxfReader &r)
{
    std::vector<ExtData> items;
    if (!r.HasPair())
        r.Fail(DxfErrorKind::Truncated, "the file ends inside extended data");
    r.ReadPair(); // the opening 1002 "{"
    // The type carries over between values: a value under an unlisted group code keeps the
    // previous one, so a 1071 after a 1040 is stored as "real".
    std::string type = "string";
    // True on a pair that names a variable; a value pair before any code is dropped.
    bool codePhase = true;
    while (r.HasPair()) {
        r.ReadPair();
        if (r.GroupCode() == 1002 || r.Value() == "}" || r.AtGroupZero()) {
            // The pair that ends the list is left for the caller to read.
            r.StepBack();
            return items;
        }
        if (codePhase) {
            items.push_back({std::string(), std::string(r.Value()), std::string()});
        } else if (!items.empty()) {
            switch (r.GroupCode()) {
            case 1070: type = "integer"; break;
            case 1040: type = "real"; break;
            case 1000: type = "string"; break;
            case 1005: type = "handle"; break;
            default: break;
            }
            items.back().itemType = type;
            items.back().itemValue = std::string(r.Value());
        }
        codePhase = !codePhase;
    }
    r.Fail(DxfErrorKind::Truncated, "the file ends inside extended data");
}

std::string FindOverride(std::string_view code, const std::vector<ExtData> &overrides)
{
    // Searching from the back makes the last of duplicate codes win.
    for (auto item = overrides.rbegin(); item != overrides.rend(); ++item) {
        if (item->itemCode == code)
            return item->itemValue;
    }
    return {};
}

} // namespace corvane
