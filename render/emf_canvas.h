#pragma once

#include "render/metafile_bytes.h"
#include "render/metafile_canvas.h"

#include <cstdint>
#include <vector>

namespace corvane {

// The Canvas back end that records an enhanced metafile: every call becomes records in device
// pixels, one logical unit per pixel, so that the file keeps the vectors of what the raster
// canvas paints.
//
// The header's bounds are the picture in pixels and its frame the same rectangle in hundredths
// of a millimetre at the picture's resolution. The reference device is given as 10 times the
// resolution in pixels on 254 mm, so that the ratio of pixels to millimetres the readers derive
// from it is exact.
//
// Pens, brushes and fonts are created when something is drawn with them; the object table
// hands out the lowest free slot, so a slot freed by a deleted object is taken by the next one.
// Pens of width 1 are cosmetic with the Canvas's dash styles; wider pens are geometric and
// solid with round ends and joins, as the raster canvas draws them. Hollow pens and brushes are
// the stock null objects.
class EmfCanvas final : public MetafileCanvas {
public:
    explicit EmfCanvas(MetafileOptions options);

    // Ends the file and returns its bytes; the canvas records nothing afterwards.
    std::vector<uint8_t> Finish();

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
    void BeginRecord(uint32_t type);
    void EndRecord();
    void Rect(const DeviceRect &r);
    // Writes a point list as 16-bit points when every coordinate fits, else as 32-bit ones;
    // returns whether the short form was used.
    static bool FitsShort(std::span<const DevicePoint> points);
    void PointsRecord(uint32_t shortType, uint32_t longType, std::span<const DevicePoint> points);

    uint32_t AllocateSlot();
    void DeleteSlot(uint32_t slot);
    void Select(uint32_t handle);
    void UsePen(const Pen &pen);
    void UseBrush(const Brush &brush);
    void UseFont();
    void UseTextSettings();
    void MoveIfNeeded(DevicePoint p);
    void ForgetDcState();

    ByteWriter m_out;
    size_t m_recordStart = 0;
    uint32_t m_records = 0;
    bool m_finished = false;

    // The object table: slot 0 stands for the metafile itself.
    std::vector<bool> m_slots{true};
    size_t m_highestSlot = 0;

    // An object created for a pen, brush or font, and whether it is selected in the device
    // context right now (a restore of a saved context deselects it).
    template <typename T>
    struct Held {
        std::optional<T> value;
        uint32_t handle = 0; // 0: a stock object or none
        bool selected = false;
    };
    Held<Pen> m_pen;
    Held<Brush> m_brush;
    Held<FontDesc> m_font;

    std::optional<uint32_t> m_writtenAlign;
    std::optional<Rgb> m_writtenTextColour;
    std::optional<DevicePoint> m_writtenPosition;
    bool m_clipActive = false;
};

} // namespace corvane
