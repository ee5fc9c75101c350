#pragma once

#include "dxf/box.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

struct Text1;
struct Mtext;

// How wide a line of text comes out in the faces the renderer draws with, so that the box the
// reader gives a text holds its ink. The renderer draws a text of height h with a character
// height (em) of 1.3 h.
class TextMetrics {
public:
    virtual ~TextMetrics() = default;
    // The advance of one line drawn at height 1 (drawing units), in the face `styleFace` when that
    // is installed, otherwise in the renderer's default face.
    virtual double LineWidth(std::string_view utf8, std::string_view styleFace) = 0;
};

// Metrics without fonts, for loads that have none at hand: every character as wide as the text
// is high, wider than the letters of the usual faces.
class EstimatedTextMetrics final : public TextMetrics {
public:
    double LineWidth(std::string_view utf8, std::string_view styleFace) override;
};

// How far a line reaches above and below its baseline, in text heights, at the renderer's 1.3
// em: the ascent and descent of the usual faces with a little to spare.
inline constexpr double TextAscent = 1.25;
inline constexpr double TextDescent = 0.35;

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Baseline, Bottom };

// Where a single-line text is anchored in drawing units and how it hangs from that point.
struct TextPlacement {
    float x = 0;
    float y = 0;
    HAlign horizontal = HAlign::Left;
    VAlign vertical = VAlign::Baseline;
};
TextPlacement SingleLinePlacement(const Text1 &text);

// Grows a box by the text's ink: its measured width laid out from the point its justification
// names, turned with it.
void GrowTextBox(Box &box, const Text1 &text, TextMetrics &metrics);

// The width of a line in drawing units when drawn at the text's own height.
using LineMeasure = std::function<double(std::string_view)>;

// Breaks a line at spaces so that no piece is wider than `limit`; a single word wider than that
// stays whole. A limit of 0 or less never breaks.
void WrapLine(const std::string &line, double limit, const LineMeasure &measure, std::vector<std::string> &out);

// The lines of an MTEXT as they are drawn, and where the first one is anchored: every "\P" breaks
// a line, stacked fractions become two lines, inline codes are gone and special characters
// decoded; lines wider than the reference width wrap. Each further line lies 1.7 heights further
// along `down`, a quarter turn clockwise from the text's direction.
struct MtextLayout {
    std::vector<std::string> lines;
    float startX = 0; // the anchor of the first line
    float startY = 0;
    double downAngle = 0; // radians
    HAlign horizontal = HAlign::Left;
    VAlign vertical = VAlign::Top;
};
// `measure` may be empty: nothing wraps.
MtextLayout LayOutMtext(const Mtext &mtext, const LineMeasure &measure);

// Grows a box by an MTEXT's ink, laid out as the renderer lays it out.
void GrowMtextBox(Box &box, const Mtext &mtext, std::string_view styleFace, TextMetrics &metrics);

} // namespace corvane
