#pragma once

#include "dxf/text_layout.h"
#include "render/canvas.h"

#include <string>

namespace corvane {

// Text metrics measured through a canvas with the faces the text drawers choose: the style's face
// when the canvas has it installed, the "Font name" of the options otherwise. Loading with these
// gives texts boxes that hold what the drawers draw on such a canvas.
class CanvasTextMetrics final : public TextMetrics {
public:
    CanvasTextMetrics(Canvas &canvas, std::string defaultFace);

    double Advance(std::string_view utf8, std::string_view styleFace, const MtextFormat &format) override;
    double LineWidth(std::string_view utf8, std::string_view styleFace) override;

    // The font a piece of MTEXT in `format` is drawn with, given the face the text's style
    // chose; underline and strike-out included, height and turn left to the caller.
    static FontDesc RunFont(Canvas &canvas, const FontDesc &base, const MtextFormat &format);
    // The face of a text's style when the canvas has it, otherwise the default face.
    std::string StyleFace(std::string_view styleFace) const;

private:
    Canvas &m_canvas;
    std::string m_defaultFace;
};

} // namespace corvane
