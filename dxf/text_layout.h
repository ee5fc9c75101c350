#pragma once

#include "dxf/box.h"
#include "dxf/mtext_content.h"

#include <functional>
#include <memory>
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
    // The advance of a piece of MTEXT drawn at height 1 (drawing units) in its format's face
    // (when that is installed, else in `styleFace` when that is, else in the renderer's default
    // face), bold and italic as the format says. Exact: the MTEXT layout adds pieces up.
    virtual double Advance(std::string_view utf8, std::string_view styleFace, const MtextFormat &format) = 0;
    // The width one line of text takes at height 1 in `styleFace` (or the default face): its
    // advance with an allowance for the rounding of small sizes and glyphs that overhang.
    virtual double LineWidth(std::string_view utf8, std::string_view styleFace) = 0;
    // A second measurer giving the same widths, made on and for another thread; null when there
    // is none, and then a load reads on one thread.
    virtual std::unique_ptr<TextMetrics> Another() const { return nullptr; }
};

// Metrics without fonts, for loads that have none at hand: every character as wide as the text
// is high, wider than the letters of the usual faces.
class EstimatedTextMetrics final : public TextMetrics {
public:
    double Advance(std::string_view utf8, std::string_view styleFace, const MtextFormat &format) override;
    double LineWidth(std::string_view utf8, std::string_view styleFace) override;
    std::unique_ptr<TextMetrics> Another() const override { return std::make_unique<EstimatedTextMetrics>(); }
};

// The allowance LineWidth adds to an advance: a share of it and a part of the height.
inline constexpr double TextWidthAllowance = 1.06;
inline constexpr double TextOverhangAllowance = 0.15; // in text heights

// How far a line reaches above and below its baseline, in text heights, at the renderer's 1.3
// em: the ascent and descent of the usual faces with a little to spare.
inline constexpr double TextAscent = 1.25;
inline constexpr double TextDescent = 0.35;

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

// How wide a piece of MTEXT comes out, at height 1 (drawing units), in the face, weight and
// slant of its format; the layout multiplies by the piece's height.
using MtextMeasure = std::function<double(std::string_view text, const MtextFormat &format)>;

// Line spacing of MTEXT: baselines lie 5/3 of the text height apart at a spacing factor of 1.
inline constexpr double MtextLinePitch = 5.0 / 3.0;
// Stacked fractions are drawn at this share of the height around them.
inline constexpr double MtextStackScale = 0.7;

// One piece of a laid-out MTEXT: characters in one format, or a straight rule (a fraction's
// bar, an overline). Positions are in the frame of the text: x along the text from the frame's
// left edge, y down from its top, in drawing units.
struct MtextRun {
    enum class Kind : uint8_t { Text, Rule };
    Kind kind = Kind::Text;
    std::string text;
    double x = 0;  // the start of the baseline (a rule's first end)
    double y = 0;
    double x2 = 0; // a rule's other end
    double y2 = 0;
    double width = 0; // the text's advance
    MtextFormat format;
};

// A column of the frame, for masks: its left edge, width and the depth its lines reach.
struct MtextColumnBox {
    double x = 0;
    double width = 0;
    double height = 0;
};

// An MTEXT laid out once for its box and its drawing: paragraphs split at "\P", lines wrapped at
// the reference width (or the column width) in the measured widths of their pieces, baselines
// 5/3 of the height times the spacing factor apart (further for taller characters unless the
// spacing is exact), lines flowing into the next column where a column's height is reached or
// "\N" asks, each line placed in its column by its paragraph's alignment, and the whole frame
// hung from the insertion point by the attachment.
struct MtextLayout {
    std::vector<MtextRun> runs;
    std::vector<MtextColumnBox> columns;
    double width = 0;   // of the frame, every column and gutter
    double height = 0;  // to the deepest baseline
    double anchorX = 0; // the frame point that lies on the insertion point
    double anchorY = 0;
    double insertX = 0; // the insertion point, drawing units
    double insertY = 0;
    double angle = 0;   // the text's direction, radians

    // The drawing point of a frame point.
    void ToDrawing(double fx, double fy, double &x, double &y) const;
};
// `measure` may be empty: every character is then as wide as it is high.
MtextLayout LayOutMtext(const Mtext &mtext, const MtextMeasure &measure);

// Grows a box by an MTEXT's ink, laid out as the renderer lays it out: every run with the
// ascent and descent of its height, and the background mask when there is one.
void GrowMtextBox(Box &box, const Mtext &mtext, std::string_view styleFace, TextMetrics &metrics);

} // namespace corvane
