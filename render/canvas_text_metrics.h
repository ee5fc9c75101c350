#pragma once

#include "dxf/text_layout.h"
#include "render/canvas.h"

#include <string>
#include <unordered_map>

namespace corvane {

// Text metrics measured through a canvas with the faces the text drawers choose: the style's face
// when the canvas has it installed, the "Font name" of the options otherwise. Loading with these
// gives texts boxes that hold what the drawers draw on such a canvas.
//
// The drawers place glyphs by their advances alone (no kerning), so a run's width is the sum of
// its characters' advances: each character is measured once per font and remembered, which keeps
// loads of many texts fast. Scripts whose shaping narrows a run only come out a little wide.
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
    const Canvas &MeasuringCanvas() const { return m_canvas; }
    const std::string &DefaultFace() const { return m_defaultFace; }

private:
    const std::string &FaceFor(std::string_view styleFace);
    using Advances = std::unordered_map<char32_t, double>;
    double CharacterAdvance(Advances &advances, const FontDesc &font, char32_t character);

    Canvas &m_canvas;
    std::string m_defaultFace;
    std::unordered_map<std::string, std::string> m_faces; // style face -> face drawn with
    // Per font (face, weight, slant) the advance of each character at the reference size.
    std::unordered_map<std::string, Advances> m_advances;
};

} // namespace corvane
