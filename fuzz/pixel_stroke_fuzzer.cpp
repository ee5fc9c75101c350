// Draws lines and Bezier figures made from arbitrary bytes both ways a QPainterCanvas can: set
// straight into the pixels of a 32-bit picture, and by Qt's raster engine on a 24-bit one. The
// two pictures must be the same pixel for pixel; a difference aborts, so that libFuzzer keeps
// the input.

#include "render/qt/qpainter_canvas.h"
#include "fuzz_check.h"

#include <QGuiApplication>
#include <QImage>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// Reads the input a piece at a time; past its end every read gives 0.
class Bytes {
public:
    Bytes(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    bool More() const { return m_at < m_size; }
    int Next()
    {
        return m_at < m_size ? m_data[m_at++] : 0;
    }
    // A coordinate: mostly near the picture, sometimes far beyond it.
    int Coordinate()
    {
        const int low = Next();
        const int high = Next();
        const int value = static_cast<int16_t>(static_cast<uint16_t>(high << 8 | low));
        return (high & 0x70) == 0x70 ? value * 64 : value % 160;
    }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_at = 0;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using corvane::DevicePoint;
    Bytes bytes(data, size);
    const int shape = bytes.Next();
    const int width = 1 + bytes.Next() % 96;
    const int height = 1 + bytes.Next() % 64;
    // Solid and every dash style, some on a fine device whose dashes are scaled.
    constexpr corvane::PenStyle Styles[]{corvane::PenStyle::Solid, corvane::PenStyle::Dash, corvane::PenStyle::Dot,
                                         corvane::PenStyle::DashDot, corvane::PenStyle::DashDotDot};
    const corvane::PenStyle style = Styles[(shape >> 1) % 5];
    const double patternScale = (shape & 0x40) ? 1.0 + bytes.Next() / 37.0 : 0.0;
    const bool curves = shape & 1;

    const DevicePoint from{bytes.Coordinate(), bytes.Coordinate()};
    std::vector<DevicePoint> points;
    while (bytes.More() && points.size() < 3 * 64)
        points.push_back({bytes.Coordinate(), bytes.Coordinate()});
    if (curves)
        points.resize(points.size() / 3 * 3);
    if (curves && !points.empty() && (shape & 0x80))
        points.back() = from; // a closed figure

    const auto draw = [&](QImage::Format format) {
        QImage image(width, height, format);
        image.fill(Qt::white);
        {
            corvane::QPainterCanvas canvas(&image);
            canvas.SetPatternScale(patternScale);
            canvas.SetPen(corvane::Pen{corvane::Rgb{20, 40, 200}, style, 1});
            canvas.MoveTo(from);
            if (curves)
                canvas.PolyBezierTo(points);
            else
                for (const DevicePoint &p : points)
                    canvas.LineTo(p);
        }
        return image.convertToFormat(QImage::Format_RGB888);
    };
    corvane::fuzz::Require(draw(QImage::Format_RGB32) == draw(QImage::Format_RGB888),
                           "lines and curves set into the pixels are those Qt draws");
    return 0;
}
