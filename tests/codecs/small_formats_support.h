#pragma once

// Pictures and comparisons shared by the tests of the small raster formats.

#include "codecs/image_format.h"

#include <QImage>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace corvane::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes ReadBytes(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path &path, const Bytes &bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A drawing as the renderer makes one: white, with a few lines in a handful of colours.
inline QImage DrawingPicture(int width = 61, int height = 37)
{
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(Qt::white);
    for (int x = 0; x < width; ++x) {
        image.setPixel(x, height / 3, qRgb(255, 0, 0));
        image.setPixel(x, x * (height - 1) / std::max(width - 1, 1), qRgb(0, 0, 0));
    }
    for (int y = 0; y < height; ++y)
        image.setPixel(width / 2, y, qRgb(0, 128, 255));
    // A run long enough to pass the longest run each format can store.
    for (int x = 0; x < width; ++x)
        image.setPixel(x, height - 1, x < width - 3 ? qRgb(0, 160, 0) : qRgb(255, 255, 0));
    return image;
}

// A photograph stands in as a picture of thousands of colours.
inline QImage PhotoPicture(int width = 53, int height = 41)
{
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 255 / (width - 1), y * 255 / (height - 1), (x * 7 + y * 13) % 256));
    return image;
}

inline QImage GreyPicture()
{
    QImage image(40, 30, QImage::Format_Grayscale8);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.scanLine(y)[x] = static_cast<uchar>((x * 6 + y * 3) % 256);
    return image;
}

// Black and white, index 0 black.
inline QImage MonoPicture()
{
    QImage image(45, 20, QImage::Format_Mono);
    image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, (x / 3 + y / 2) % 2);
    return image;
}

// Transparency in steps, over colour.
inline QImage AlphaPicture(int width = 32, int height = 24)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgba(x * 8 % 256, 40, y * 10 % 256, x < 4 ? 0 : (y * 11) % 256));
    return image;
}

// Every pixel as non-premultiplied ARGB, row after row.
inline std::vector<QRgb> Argb(const QImage &image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    std::vector<QRgb> pixels;
    for (int y = 0; y < argb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        pixels.insert(pixels.end(), line, line + argb.width());
    }
    return pixels;
}

// The first pixel where two pictures differ by more than `tolerance` in a channel, as a
// sentence; empty when they agree.
inline std::string FirstDifference(const QImage &actual, const QImage &expected, int tolerance = 0)
{
    if (actual.size() != expected.size())
        return "size " + std::to_string(actual.width()) + " x " + std::to_string(actual.height()) + " instead of " +
               std::to_string(expected.width()) + " x " + std::to_string(expected.height());
    const std::vector<QRgb> a = Argb(actual);
    const std::vector<QRgb> e = Argb(expected);
    for (std::size_t i = 0; i < a.size(); ++i) {
        const bool close = std::abs(qRed(a[i]) - qRed(e[i])) <= tolerance &&
                           std::abs(qGreen(a[i]) - qGreen(e[i])) <= tolerance &&
                           std::abs(qBlue(a[i]) - qBlue(e[i])) <= tolerance &&
                           std::abs(qAlpha(a[i]) - qAlpha(e[i])) <= tolerance;
        if (!close) {
            char text[128];
            std::snprintf(text, sizeof text, "pixel (%d, %d) is #%08x instead of #%08x", int(i % actual.width()),
                          int(i / actual.width()), a[i], e[i]);
            return text;
        }
    }
    return {};
}

inline int ColourCount(const QImage &image)
{
    std::vector<QRgb> pixels = Argb(image);
    std::sort(pixels.begin(), pixels.end());
    return static_cast<int>(std::unique(pixels.begin(), pixels.end()) - pixels.begin());
}

} // namespace corvane::test
