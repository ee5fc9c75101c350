/*
 * Turns the desktop's Qt palette into a table for the Windows system colour numbers stored in the
 * settings, so such a stored number shows in the current desktop's colours. DesktopSystemColours
 * builds the table; ColourOfSetting resolves a stored value against a table built from the palette
 * passed, and SettingOfColour encodes a picked colour back into a stored value.
 */
#include "app/ui/desktop_colours.h"

namespace corvane {

namespace {

Rgb ToRgb(const QColor &colour)
{
    // Alpha is dropped; Qt gives each channel as 0 to 255, so the casts to 8 bits lose nothing.
    return Rgb{static_cast<uint8_t>(colour.red()), static_cast<uint8_t>(colour.green()),
               static_cast<uint8_t>(colour.blue())};
}

} // namespace

SystemColours DesktopSystemColours(const QPalette &palette)
{
    // Start from the classic scheme so that the numbers the palette has no role for (the
    // caption gradients, the desktop) still mean something.
    SystemColours colours = ClassicSystemColours();
    // Overwrites one entry of the table with the palette's colour for that group and role.
    auto set = [&](SystemColourIndex index, QPalette::ColorGroup group, QPalette::ColorRole role) {
        colours[index] = ToRgb(palette.color(group, role));
    };
    using I = SystemColourIndex;
    const auto active = QPalette::Active;
    const auto inactive = QPalette::Inactive;
    // GrayText alone reads the disabled group, whose text colour is the greyed one; the inactive
    // caption entries read the inactive group and every other entry the active one.
    const auto disabled = QPalette::Disabled;
    set(I::ScrollBar, active, QPalette::Button);
    set(I::ActiveCaption, active, QPalette::Highlight);
    set(I::InactiveCaption, inactive, QPalette::Highlight);
    set(I::Menu, active, QPalette::Window);
    set(I::Window, active, QPalette::Base);
    set(I::WindowFrame, active, QPalette::Shadow);
    set(I::MenuText, active, QPalette::WindowText);
    set(I::WindowText, active, QPalette::Text);
    set(I::CaptionText, active, QPalette::HighlightedText);
    set(I::AppWorkspace, active, QPalette::Dark);
    set(I::Highlight, active, QPalette::Highlight);
    set(I::HighlightText, active, QPalette::HighlightedText);
    set(I::ButtonFace, active, QPalette::Button);
    set(I::ButtonShadow, active, QPalette::Mid);
    set(I::GrayText, disabled, QPalette::Text);
    set(I::ButtonText, active, QPalette::ButtonText);
    set(I::InactiveCaptionText, inactive, QPalette::HighlightedText);
    set(I::ButtonHighlight, active, QPalette::Light);
    set(I::DarkShadow3D, active, QPalette::Shadow);
    set(I::Light3D, active, QPalette::Midlight);
    set(I::InfoText, active, QPalette::ToolTipText);
    set(I::InfoBackground, active, QPalette::ToolTipBase);
    set(I::HotLight, active, QPalette::Link);
    set(I::MenuHighlight, active, QPalette::Highlight);
    set(I::MenuBar, active, QPalette::Window);
    return colours;
}

QColor ColourOfSetting(int32_t value, const QPalette &palette)
{
    // The whole table is rebuilt from the palette on each call, so a changed palette takes effect
    // at the next call.
    return ToQColor(ResolveWindowsColour(value, DesktopSystemColours(palette)));
}

int32_t SettingOfColour(const QColor &colour) { return WindowsColourFromRgb(ToRgb(colour)); }

} // namespace corvane
