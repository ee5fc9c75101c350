#pragma once

#include "common/rgb.h"
#include "common/windows_colour.h"

#include <QColor>
#include <QPalette>

namespace corvane {

// What the Windows system colour numbers of the settings stand for on this desktop: the button
// face is the palette's button colour, the window its base, and so on.
SystemColours DesktopSystemColours(const QPalette &palette);

// A colour value of the settings as this desktop shows it, and a chosen colour as the settings
// store it.
QColor ColourOfSetting(int32_t value, const QPalette &palette);
int32_t SettingOfColour(const QColor &colour);

inline QColor ToQColor(Rgb colour) { return QColor(colour.r, colour.g, colour.b); }

} // namespace corvane
