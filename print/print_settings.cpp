/*
 * Converts the margins and the specified image size of print settings between millimetres and
 * inches, leaving every other setting as it was.
 */
#include "print/print_settings.h"

#include <cmath>

namespace corvane {

PrintSettings WithPrintUnit(const PrintSettings &settings, PrintUnit unit)
{
    PrintSettings converted = settings;
    // Unit 0 is millimetres and any other value inches.
    const PrintUnit current = settings.unit == 0 ? PrintUnit::Millimetres : PrintUnit::Inches;
    if (current == unit)
        return converted;
    converted.unit = static_cast<int>(unit);
    if (unit == PrintUnit::Millimetres) {
        for (double *margin : {&converted.marTop, &converted.marBottom, &converted.marLeft, &converted.marRight})
            *margin *= 25.4;
        // Only this direction rounds: 4.1 inches gives round(104.14) = 104 millimetres.
        converted.imgWidth = std::round(settings.imgWidth * 25.4);
        converted.imgHeight = std::round(settings.imgHeight * 25.4);
    } else {
        for (double *margin : {&converted.marTop, &converted.marBottom, &converted.marLeft, &converted.marRight})
            *margin *= 1 / 25.4;
        converted.imgWidth = settings.imgWidth / 25.4;
        converted.imgHeight = settings.imgHeight / 25.4;
    }
    return converted;
}

} // namespace corvane
