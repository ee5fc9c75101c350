#include "common/windows_colour.h"

namespace corvane {

namespace {

constexpr Rgb fromHex(uint32_t rrggbb)
{
    return Rgb{uint8_t(rrggbb >> 16), uint8_t(rrggbb >> 8), uint8_t(rrggbb)};
}

} // namespace

SystemColours ClassicSystemColours()
{
    using enum SystemColourIndex;
    SystemColours s;
    s[ScrollBar] = fromHex(0xC0C0C0);
    s[Background] = fromHex(0x008080);
    s[ActiveCaption] = fromHex(0x000080);
    s[InactiveCaption] = fromHex(0x808080);
    s[Menu] = fromHex(0xC0C0C0);
    s[Window] = fromHex(0xFFFFFF);
    s[WindowFrame] = fromHex(0x000000);
    s[MenuText] = fromHex(0x000000);
    s[WindowText] = fromHex(0x000000);
    s[CaptionText] = fromHex(0xFFFFFF);
    s[ActiveBorder] = fromHex(0xC0C0C0);
    s[InactiveBorder] = fromHex(0xC0C0C0);
    s[AppWorkspace] = fromHex(0x808080);
    s[Highlight] = fromHex(0x000080);
    s[HighlightText] = fromHex(0xFFFFFF);
    s[ButtonFace] = fromHex(0xC0C0C0);
    s[ButtonShadow] = fromHex(0x808080);
    s[GrayText] = fromHex(0x808080);
    s[ButtonText] = fromHex(0x000000);
    s[InactiveCaptionText] = fromHex(0xC0C0C0);
    s[ButtonHighlight] = fromHex(0xFFFFFF);
    s[DarkShadow3D] = fromHex(0x000000);
    s[Light3D] = fromHex(0xC0C0C0);
    s[InfoText] = fromHex(0x000000);
    s[InfoBackground] = fromHex(0xFFFFE1);
    s[AlternateButtonFace] = fromHex(0xB5B5B5);
    s[HotLight] = fromHex(0x0000FF);
    s[GradientActiveCaption] = fromHex(0x1084D0);
    s[GradientInactiveCaption] = fromHex(0xB5B5B5);
    // The flat menus came after this scheme; in it they look like the other menus.
    s[MenuHighlight] = s[Highlight];
    s[MenuBar] = s[Menu];
    return s;
}

Rgb ResolveWindowsColour(int32_t value, const SystemColours& system)
{
    const uint32_t bits = uint32_t(value);
    if (bits & 0x80000000u) {
        const uint32_t index = bits & 0xFFu;
        return index < uint32_t(kSystemColourCount) ? system.colours[index]
                                                    : system[SystemColourIndex::ButtonFace];
    }
    return Rgb{uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16)};
}

int32_t WindowsColourFromRgb(Rgb colour)
{
    return int32_t(uint32_t(colour.r) | uint32_t(colour.g) << 8 | uint32_t(colour.b) << 16);
}

} // namespace corvane
