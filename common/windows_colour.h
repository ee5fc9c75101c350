#pragma once

#include "common/rgb.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace corvane {

// Colours in the settings file are Windows colour values, so that a file carried over from
// Windows keeps its meaning: 0x00BBGGRR with red in the low byte (16777215 is white), or, with bit 31
// set, a system colour whose low byte is the system colour index (0x8000000F, stored as the
// signed -2147483633, is the button face). They resolve to the same Rgb as the drawing's own
// true colours, so the renderer sees one colour type.

// The Windows system colour indices.
enum class SystemColourIndex : uint8_t {
    ScrollBar = 0,
    Background = 1,
    ActiveCaption = 2,
    InactiveCaption = 3,
    Menu = 4,
    Window = 5,
    WindowFrame = 6,
    MenuText = 7,
    WindowText = 8,
    CaptionText = 9,
    ActiveBorder = 10,
    InactiveBorder = 11,
    AppWorkspace = 12,
    Highlight = 13,
    HighlightText = 14,
    ButtonFace = 15,
    ButtonShadow = 16,
    GrayText = 17,
    ButtonText = 18,
    InactiveCaptionText = 19,
    ButtonHighlight = 20,
    DarkShadow3D = 21,
    Light3D = 22,
    InfoText = 23,
    InfoBackground = 24,
    AlternateButtonFace = 25,
    HotLight = 26,
    GradientActiveCaption = 27,
    GradientInactiveCaption = 28,
    MenuHighlight = 29,
    MenuBar = 30,
};

inline constexpr int kSystemColourCount = 31;

// What the system colour indices stand for on this desktop. The GUI fills it from its palette;
// code without a GUI uses ClassicSystemColours().
struct SystemColours {
    std::array<Rgb, kSystemColourCount> colours{};

    Rgb& operator[](SystemColourIndex index) { return colours[std::size_t(index)]; }
    const Rgb& operator[](SystemColourIndex index) const { return colours[std::size_t(index)]; }
};

// The "Windows Standard" scheme of the classic Windows look (button face C0C0C0).
SystemColours ClassicSystemColours();

// A system colour with an index the table does not have gives the button face.
Rgb ResolveWindowsColour(int32_t value, const SystemColours& system);

// The plain colour value of an RGB colour, as the colour dialog's choice is stored.
int32_t WindowsColourFromRgb(Rgb colour);

} // namespace corvane
