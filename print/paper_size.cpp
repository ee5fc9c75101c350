#include "print/paper_size.h"

#include <QSizeF>

#include <array>

namespace corvane {

std::optional<int> PaperNumberOfCode(int code)
{
    // Codes 1 to 26 list the common sizes first; from 27 on the code is the paper number.
    static constexpr std::array<int, 27> Numbers = {0,  1,  5,  9,  24, 25, 26, 2,  3,  4,  6,  7,  8, 10,
                                                    11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23};
    if (code < 0 || code > LastPaperCode)
        return std::nullopt;
    if (code < static_cast<int>(Numbers.size()))
        return Numbers[static_cast<size_t>(code)];
    return code;
}

std::optional<QPageSize> PaperSizeOfCode(int code, int lengthTenths, int widthTenths)
{
    const std::optional<int> number = PaperNumberOfCode(code);
    if (!number)
        return std::nullopt;
    if (*number == 0) {
        if (lengthTenths < 10 || widthTenths < 10)
            return std::nullopt;
        return QPageSize(QSizeF(widthTenths / 10.0, lengthTenths / 10.0), QPageSize::Millimeter, QString(),
                         QPageSize::ExactMatch);
    }
    // Folio (number 14) is the one size Qt does not know by its number: 8.5 by 13 inches.
    if (*number == 14)
        return QPageSize(QSizeF(8.5, 13), QPageSize::Inch, QStringLiteral("Folio"), QPageSize::ExactMatch);
    const QPageSize::PageSizeId id = QPageSize::id(*number);
    if (id == QPageSize::Custom)
        return std::nullopt;
    return QPageSize(id);
}

} // namespace corvane
