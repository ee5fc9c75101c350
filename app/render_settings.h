#pragma once

#include "app/settings.h"
#include "common/windows_colour.h"
#include "render/render_options.h"

namespace corvane {

// The options a render takes from the settings: the "Options" section's size, extents, pens and
// entity switches, the background colour and the watermark, colours resolved on this desktop.
RenderOptions RenderOptionsFromSettings(const Settings &settings,
                                        const SystemColours &systemColours = ClassicSystemColours());

} // namespace corvane
