#pragma once

#include "common/rgb.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// A point or size in device pixels.
struct DevicePoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const DevicePoint &, const DevicePoint &) = default;
};

struct DeviceSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const DeviceSize &, const DeviceSize &) = default;
};

// A rectangle given by its left-top and right-bottom corners; as in GDI, the right and bottom
// edges lie just outside what an Ellipse or a fill covers.
struct DeviceRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    friend bool operator==(const DeviceRect &, const DeviceRect &) = default;
};

enum class PenStyle { Solid, Dash, Dot, DashDot, DashDotDot };

// A pen: a colour or none (nothing is drawn), a style, a width in pixels. Styled pens draw
// their pattern only at width 1 or less; wider pens draw solid, as GDI does.
struct Pen {
    std::optional<Rgb> colour = Rgb{};
    PenStyle style = PenStyle::Solid;
    int width = 1;
    friend bool operator==(const Pen &, const Pen &) = default;
};

// Solid and hollow brushes and the hatch brushes of GDI: parallel lines 8 pixels apart on a
// 96-dpi device, transparent between the lines.
enum class BrushStyle { Solid, Hollow, Horizontal, Vertical, ForwardDiagonal, BackwardDiagonal, DiagonalCross };

struct Brush {
    Rgb colour{255, 255, 255};
    BrushStyle style = BrushStyle::Solid;
    friend bool operator==(const Brush &, const Brush &) = default;
};

// Text alignment flags; one horizontal and one vertical flag combine.
enum TextAlign : uint32_t {
    TextAlignLeft = 0,
    TextAlignRight = 2,
    TextAlignCenter = 6,
    TextAlignTop = 0,
    TextAlignBottom = 8,
    TextAlignBaseline = 24,
};
inline constexpr uint32_t TextAlignHorizontalMask = 6;
inline constexpr uint32_t TextAlignVerticalMask = 24;

enum class BackgroundMode { Transparent, Opaque };

// A font as GDI describes one. A negative height is the character height (the em size) in
// pixels, a positive one the cell height; a width of 0 keeps the face's own proportions;
// escapement turns the text counter-clockwise in tenths of a degree. A mirrored text is
// reflected across the line through its reference point at right angles to its escapement: it
// runs the other way from that point with its letters reversed, its top on the same side.
// Alignment flags keep their meaning in the text's own frame (left is where the text starts).
struct FontDesc {
    int height = 0;
    int width = 0;
    int escapement = 0;
    int weight = 400; // 400 normal, 700 bold
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    std::string face = "Arial";
    bool mirrored = false;
    friend bool operator==(const FontDesc &, const FontDesc &) = default;
};

// For targets that cannot reflect text: the alignment that puts an unmirrored text of the same
// escapement over the area the mirrored one covers, so it stays readable in its place.
inline uint32_t AlignInPlaceOfMirrored(uint32_t align)
{
    const uint32_t horizontal = align & TextAlignHorizontalMask;
    const uint32_t swapped = horizontal == TextAlignLeft    ? TextAlignRight
                             : horizontal == TextAlignRight ? TextAlignLeft
                                                            : horizontal;
    return (align & ~TextAlignHorizontalMask) | swapped;
}

// A view of 24-bit RGB pixels, rows top to bottom, for copying a bitmap onto a canvas.
struct RgbImageView {
    int width = 0;
    int height = 0;
    int stride = 0; // bytes from one row to the next
    const uint8_t *pixels = nullptr;
};

// The outline collected between BeginPath and EndPath: figures of device points, each a start
// point followed by segments. Bezier segments carry three points each.
struct DevicePath {
    enum class Segment : uint8_t { Line, Bezier };
    struct Figure {
        DevicePoint start;
        std::vector<Segment> segments;
        std::vector<DevicePoint> points; // one per line segment, three per Bezier segment
        bool closed = false;
    };
    std::vector<Figure> figures;
};

struct RowSpan {
    int top;
    int bottom;
};

// The drawing surface every drawer draws on, with the semantics of a GDI device context: a
// current pen, brush, font and text settings, a current position for MoveTo and LineTo, and a
// path bracket in which drawing calls collect an outline instead of painting.
//
// The public interface is fixed and not virtual; back ends (raster, vector files, printers, the
// recording canvas of the tests) implement the protected hooks. Hooks that have a sensible
// fallback (Bezier curves flattened into lines, for formats without curves) are not abstract.
class Canvas {
public:
    virtual ~Canvas() = default;

    void SetPen(const Pen &pen);
    const Pen &CurrentPen() const { return m_pen; }
    void SetBrush(const Brush &brush);
    const Brush &CurrentBrush() const { return m_brush; }
    void SetFont(const FontDesc &font);
    const FontDesc &CurrentFont() const { return m_font; }
    void SetTextAlign(uint32_t flags);
    uint32_t CurrentTextAlign() const { return m_textAlign; }
    void SetTextColour(Rgb colour);
    Rgb CurrentTextColour() const { return m_textColour; }
    void SetBackgroundMode(BackgroundMode mode);
    BackgroundMode CurrentBackgroundMode() const { return m_backgroundMode; }

    void MoveTo(DevicePoint p);
    void LineTo(DevicePoint p);
    DevicePoint CurrentPosition() const { return m_position; }
    // Cubic Bezier segments from the current position: three points per segment; the current
    // position ends on the last point.
    void PolyBezierTo(std::span<const DevicePoint> points);
    // Outline with the pen and inside with the brush.
    void Ellipse(const DeviceRect &box);
    void Polygon(std::span<const DevicePoint> points);

    void BeginPath();
    void EndPath();
    // Fills the path with the brush, alternate (even-odd) rule, and discards it.
    void FillPath();

    // Fills the whole target with a solid colour.
    void FillBackground(Rgb colour);

    void TextOut(DevicePoint p, std::string_view utf8);
    DeviceSize TextExtent(std::string_view utf8);
    // True when the face is installed under this exact name (case ignored).
    bool IsFontAvailable(std::string_view face);

    void StretchBitmap(const RgbImageView &image, const DeviceRect &target);
    void SetClipRect(std::optional<DeviceRect> clip);

    // Pixels per inch of the target, horizontally.
    int Dpi() const { return DoDpi(); }
    // The device rows [top, bottom) this canvas keeps when it draws one band of a picture; none
    // when it keeps every row. Drawers may pass over what lies wholly outside them.
    std::optional<RowSpan> DrawnRows() const { return DoDrawnRows(); }

protected:
    virtual void DoPenChanged(const Pen &) {}
    virtual void DoBrushChanged(const Brush &) {}
    virtual void DoFontChanged(const FontDesc &) {}
    virtual void DoTextSettingsChanged() {}

    virtual void DoMoveTo(DevicePoint) {}
    virtual void DoLineTo(DevicePoint from, DevicePoint to) = 0;
    // Falls back to straight segments through points on each curve.
    virtual void DoPolyBezierTo(DevicePoint from, std::span<const DevicePoint> points);
    virtual void DoEllipse(const DeviceRect &box) = 0;
    virtual void DoPolygon(std::span<const DevicePoint> points) = 0;
    virtual void DoBeginPath() {}
    virtual void DoFillPath(const DevicePath &path) = 0;
    virtual void DoFillBackground(Rgb colour) = 0;
    virtual void DoTextOut(DevicePoint p, std::string_view utf8) = 0;
    virtual DeviceSize DoTextExtent(std::string_view utf8) = 0;
    virtual bool DoIsFontAvailable(std::string_view face) = 0;
    virtual void DoStretchBitmap(const RgbImageView &image, const DeviceRect &target) = 0;
    virtual void DoSetClipRect(const std::optional<DeviceRect> &clip) = 0;
    virtual int DoDpi() const = 0;
    virtual std::optional<RowSpan> DoDrawnRows() const { return std::nullopt; }

private:
    Pen m_pen;
    Brush m_brush;
    FontDesc m_font;
    uint32_t m_textAlign = TextAlignLeft | TextAlignTop;
    Rgb m_textColour{};
    BackgroundMode m_backgroundMode = BackgroundMode::Opaque;
    DevicePoint m_position;
    bool m_inPath = false;
    DevicePath m_path;
};

// Restores the pen, brush, font and text settings of a canvas when it goes out of scope.
class CanvasStateGuard {
public:
    explicit CanvasStateGuard(Canvas &canvas);
    ~CanvasStateGuard();
    CanvasStateGuard(const CanvasStateGuard &) = delete;
    CanvasStateGuard &operator=(const CanvasStateGuard &) = delete;

private:
    Canvas &m_canvas;
    Pen m_pen;
    Brush m_brush;
    FontDesc m_font;
    uint32_t m_textAlign;
    Rgb m_textColour;
    BackgroundMode m_backgroundMode;
};

} // namespace corvane
