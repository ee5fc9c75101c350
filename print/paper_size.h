#pragma once

#include <QPageSize>

#include <optional>

namespace corvane {

// The paper sizes of "/prn_size=": codes 0 to 41, each standing for one of the paper numbers
// printer settings have long used (1 Letter, 5 Legal, 9 A4 ...). Code 0 is a custom size.
inline constexpr int LastPaperCode = 41;

// The paper number a code stands for: 0 custom, 1 Letter, 2 Legal (5), 3 A4 (9) and so on;
// codes from 27 stand for themselves. Nothing for codes outside 0..41.
std::optional<int> PaperNumberOfCode(int code);

// The page size of a code. Code 0 is `lengthTenths` long and `widthTenths` wide in tenths of a
// millimetre (2970 and 2100 give a portrait A4 sheet); a custom size under a millimetre along
// either side, or a code outside 0..41, gives nothing.
std::optional<QPageSize> PaperSizeOfCode(int code, int lengthTenths, int widthTenths);

} // namespace corvane
