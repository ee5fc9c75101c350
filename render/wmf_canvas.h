#pragma once

#include "render/gdi_charsets.h"
#include "render/metafile_bytes.h"
#include "render/metafile_canvas.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

// A point in floating-point device pixels, for geometry on its way to whole pixels.
struct PrecisePoint {
    double x = 0;
    double y = 0;
};

// Cubic Bezier segments from `from` turned into straight segments that stay within `tolerance`
// pixels of the curve, by halving each curve until its control points lie that close to its
// chord. The end points of the pieces are appended to `out` (the start point is not).
void FlattenBeziers(PrecisePoint from, std::span<const DevicePoint> points, double tolerance,
                    std::vector<PrecisePoint> &out);

// The Canvas back end that records a plain Windows metafile with the placeable header in front.
//
// The format has 16-bit coordinates and neither curves nor paths. The frame is the picture in
// pixels (the placeable header's box, with the picture's resolution as units per inch), and
// geometry is cut to the picture and a margin around it before it is written, so that nothing
// far off the picture wraps around to the other side. Bezier curves are flattened into
// polylines within a quarter of a pixel; filled paths become a polypolygon.
//
// Text is stored as bytes in the character set of its font: a text goes into the first set
// that holds all of it, Western first; a text no single set holds is written in runs, each in
// a set that holds it, placed one after the other by their measured widths. A character that no
// set holds is written as '?' and counted in UnwritableCharacters().
class WmfCanvas final : public MetafileCanvas {
public:
    // The largest side a plain metafile can describe: its coordinates are signed 16-bit numbers.
    static constexpr int MaxSide = 32767;
    // A sentence for the user when a picture of this size cannot become a plain metafile.
    static std::optional<std::string> CheckSize(int width, int height);

    // A picture larger than MaxSide records nothing; check with CheckSize first.
    explicit WmfCanvas(MetafileOptions options);

    std::vector<uint8_t> Finish();

    size_t UnwritableCharacters() const { return m_unwritable; }

protected:
    void DoMoveTo(DevicePoint p) override;
    void DoLineTo(DevicePoint from, DevicePoint to) override;
    void DoPolyBezierTo(DevicePoint from, std::span<const DevicePoint> points) override;
    void DoEllipse(const DeviceRect &box) override;
    void DoPolygon(std::span<const DevicePoint> points) override;
    void DoFillPath(const DevicePath &path) override;
    void DoFillBackground(Rgb colour) override;
    void DoTextOut(DevicePoint p, std::string_view utf8) override;
    void DoStretchBitmap(const RgbImageView &image, const DeviceRect &target) override;
    void DoSetClipRect(const std::optional<DeviceRect> &clip) override;

private:
    struct Box {
        double left, top, right, bottom;
    };

    void BeginRecord(uint16_t function);
    void EndRecord();
    bool Writable() const { return !m_finished && !m_refused; }

    uint16_t AllocateSlot();
    void DeleteSlot(uint16_t slot);
    void Select(uint16_t slot);
    void UsePen(const Pen &pen);
    void UseBrush(const Brush &brush);
    void UseFont(const FontDesc &font, uint8_t charset);
    void UseTextAlign(uint32_t align);
    void UseTextColour(Rgb colour);
    void ForgetDcState();

    int16_t X(double x) const;
    int16_t Y(double y) const;
    // Cuts an open polyline to the coordinate box and writes each piece inside it.
    void WritePolyline(const std::vector<PrecisePoint> &points);
    void WritePolyPolygon(const std::vector<std::vector<PrecisePoint>> &polygons);
    void WriteTextRun(double x, double y, const CharsetRun &run, const FontDesc &font, uint32_t align);

    bool m_refused = false;
    bool m_finished = false;
    Box m_box{}; // the coordinates that may be written: the picture and a margin
    ByteWriter m_out;
    size_t m_recordStart = 0;
    uint32_t m_largestRecord = 0; // in 16-bit words

    std::vector<bool> m_slots;
    size_t m_slotCount = 0;

    template <typename T>
    struct Held {
        std::optional<T> value;
        uint16_t slot = 0;
        bool selected = false;
    };
    Held<Pen> m_pen;
    Held<Brush> m_brush;
    Held<std::pair<FontDesc, uint8_t>> m_font;
    std::optional<uint32_t> m_writtenAlign;
    std::optional<Rgb> m_writtenTextColour;
    std::optional<DevicePoint> m_writtenPosition;
    bool m_clipActive = false;

    CharsetEncoder m_encoder;
    size_t m_unwritable = 0;
};

} // namespace corvane
