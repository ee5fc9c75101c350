/*
 * Converts between Windows colour values and Rgb. A value with bit 31 set is looked up in a table
 * of system colours, and any other value is read as plain red, green and blue bytes.
 * ClassicSystemColours fills that table with one fixed scheme for code that has no GUI palette to
 * ask.
 */
#include "common/windows_colour.h"

namespace corvane {

namespace {

constexpr Rgb FromHex(uint32_t rrggbb)
{
    // Takes 0xRRGGBB, with red in the high byte, which is the reverse of a stored colour value;
    // 0xFFFFE1 gives r 255, g 255, b 225.
    return Rgb{uint8_t(rrggbb >> 16), uint8_t(rrggbb >> 8), uint8_t(rrggbb)};
}

} // namespace

SystemColours ClassicSystemColours()
{
    using enum SystemColourIndex;
    SystemColours s;
    s[ScrollBar] = FromHex(0xC0C0C0);
    s[Background] = FromHex(0x008080);
    s[ActiveCaption] = FromHex(0x000080);
    s[InactiveCaption] = FromHex(0x808080);
    s[Menu] = FromHex(0xC0C0C0);
    s[Window] = FromHex(0xFFFFFF);
    s[WindowFrame] = FromHex(0x000000);
    s[MenuText] = FromHex(0x000000);
    s[WindowText] = FromHex(0x000000);
    s[CaptionText] = FromHex(0xFFFFFF);
    s[ActiveBorder] = FromHex(0xC0C0C0);
    s[InactiveBorder] = FromHex(0xC0C0C0);
    s[AppWorkspace] = FromHex(0x808080);
    s[Highlight] = FromHex(0x000080);
    s[HighlightText] = FromHex(0xFFFFFF);
    s[ButtonFace] = FromHex(0xC0C0C0);
    s[ButtonShadow] = FromHex(0x808080);
    s[GrayText] = FromHex(0x808080);
    s[ButtonText] = FromHex(0x000000);
    s[InactiveCaptionText] = FromHex(0xC0C0C0);
    s[ButtonHighlight] = FromHex(0xFFFFFF);
    s[DarkShadow3D] = FromHex(0x000000);
    s[Light3D] = FromHex(0xC0C0C0);
    s[InfoText] = FromHex(0x000000);
    s[InfoBackground] = FromHex(0xFFFFE1);
    s[AlternateButtonFace] = FromHex(0xB5B5B5);
    s[HotLight] = FromHex(0x0000FF);
    s[GradientActiveCaption] = FromHex(0x1084D0);
    s[GradientInactiveCaption] = FromHex(0xB5B5B5);
    // The flat menus came after this scheme; in it they look like the other menus.
    s[MenuHighlight] = s[Highlight];
    // This copies Menu as it was set above, so it has to stay after that line.
    s[MenuBar] = s[Menu];
    return s;
}

Rgb ResolveWindowsColour(int32_t value, const SystemColours& system)
{
    const uint32_t bits = uint32_t(value);
    // Only the low byte is the index, and bits 8 to 30 of a system colour are ignored, so
    // 0x8000010F also resolves to index 15.
    if (bits & 0x80000000u) {
        const uint32_t index = bits & 0xFFu;
        // An index from 31 to 255 has no entry in the table and gives the button face.
        return index < uint32_t(kSystemColourCount) ? system.colours[index]
                                                    : system[SystemColourIndex::ButtonFace];
    }
    // Example: 0x00FF8000 gives r 0x00, g 0x80 and b 0xFF, and the top byte is dropped.
    return Rgb{uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16)};
}

int32_t WindowsColourFromRgb(Rgb colour)
{
    // This is the reverse of the plain branch above: r 255, g 128, b 0 gives 0x000080FF, which is
    // 33023, and the result is never negative because bit 31 stays clear.
    return int32_t(uint32_t(colour.r) | uint32_t(colour.g) << 8 | uint32_t(colour.b) << 16);
}

} // namespace corvane
