/*
 * Prepares raster pictures for printing: it finds the most common colour, picks a scaling filter
 * from it, applies gamma, and rescales the picture to the printer's pixels. Every public function
 * first converts to 24-bit RGB, so the pixel loops step three bytes per pixel in R, G, B order.
 * ChoosePrintFilter relies on FindDominantColour, and ResampleForPrint carries out the chosen
 * filter. It uses the local Project for the two projection filters when the picture shrinks, and
 * Qt's scaling otherwise.
 */
#include "print/print_filters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace corvane {

namespace {

// The share above which one colour makes a picture black on white or white on black.
constexpr double ProjectionShare = 80.0;

QImage Rgb888(const QImage &picture)
{
    // A picture already in 24-bit RGB is returned without conversion.
    return picture.format() == QImage::Format_RGB888 ? picture : picture.convertToFormat(QImage::Format_RGB888);
}

// The brightness used to compare pixels of a projection, in the proportions of the eye.
int Luma(const uint8_t *p)
{
    // The weights add up to 1000, so the result runs from 0 for black to 255000 for white; it is
    // only compared, never divided back.
    return 299 * p[0] + 587 * p[1] + 114 * p[2];
}

// Each target pixel takes the darkest (or the lightest) source pixel of the box it covers.
QImage Project(const QImage &source, QSize size, bool darkest)
{
    QImage target(size, QImage::Format_RGB888);
    // A null target, from an empty size or a failed allocation, is returned as it is.
    if (target.isNull())
        return target;
    const int sw = source.width();
    const int sh = source.height();
    for (int y = 0; y < size.height(); ++y) {
        // Source rows y0 up to y1 form the box this target row covers, computed in 64 bits so y *
        // sh cannot overflow; the max keeps at least one row when enlarging. Example: 1000 source
        // rows into 300 give target row 1 the rows 3 to 5 (1000 / 300 = 3, 2000 / 300 = 6).
        const int y0 = static_cast<int>(static_cast<int64_t>(y) * sh / size.height());
        const int y1 = std::max(y0 + 1, static_cast<int>(static_cast<int64_t>(y + 1) * sh / size.height()));
        uint8_t *out = target.scanLine(y);
        for (int x = 0; x < size.width(); ++x) {
            const int x0 = static_cast<int>(static_cast<int64_t>(x) * sw / size.width());
            const int x1 = std::max(x0 + 1, static_cast<int>(static_cast<int64_t>(x + 1) * sw / size.width()));
            // The box's first pixel seeds the search.
            const uint8_t *best = source.constScanLine(y0) + 3 * x0;
            int bestLuma = Luma(best);
            for (int sy = y0; sy < y1 && sy < sh; ++sy) {
                const uint8_t *row = source.constScanLine(sy);
                for (int sx = x0; sx < x1 && sx < sw; ++sx) {
                    const uint8_t *p = row + 3 * sx;
                    const int luma = Luma(p);
                    // The comparison is strict, so among equally bright pixels the first one found
                    // wins.
                    if (darkest ? luma < bestLuma : luma > bestLuma) {
                        best = p;
                        bestLuma = luma;
                    }
                }
            }
            std::copy(best, best + 3, out + 3 * x);
        }
    }
    return target;
}

} // namespace

DominantColour FindDominantColour(const QImage &picture)
{
    const QImage rgb = Rgb888(picture);
    // An empty or unreadable picture gives a share of 0 %, which never reaches the projection
    // threshold.
    if (rgb.isNull() || rgb.width() == 0 || rgb.height() == 0)
        return {};
    std::unordered_map<uint32_t, int64_t> counts;
    for (int y = 0; y < rgb.height(); ++y) {
        const uint8_t *row = rgb.constScanLine(y);
        // Runs of one colour, the usual case in plans and scans, are counted at once.
        int x = 0;
        while (x < rgb.width()) {
            const uint8_t *p = row + 3 * x;
            int run = 1;
            while (x + run < rgb.width() && std::equal(p, p + 3, row + 3 * (x + run)))
                ++run;
            // The key packs R, G and B into the low 24 bits as 0xRRGGBB.
            counts[(uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]] += run;
            x += run;
        }
    }
    // When two colours have equal counts, the first in the unordered_map's iteration order wins,
    // and that order is unspecified.
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](const auto &a, const auto &b) { return a.second < b.second; });
    DominantColour dominant;
    dominant.colour = Rgb{static_cast<uint8_t>(most->first >> 16), static_cast<uint8_t>(most->first >> 8),
                          static_cast<uint8_t>(most->first)};
    // Example: 900000 white pixels in a 1000 x 1000 picture give 90 %.
    dominant.percent = 100.0 * static_cast<double>(most->second) / (static_cast<double>(rgb.width()) * rgb.height());
    return dominant;
}

PrintFilter ChoosePrintFilter(const QImage &picture, FastPrint fastPrint)
{
    if (fastPrint == FastPrint::On)
        return PrintFilter::None;
    const DominantColour dominant = FindDominantColour(picture);
    // The share must be strictly above 80 %, and only exact white or exact black qualify, so a
    // near-white scan gets Smooth.
    if (dominant.percent > ProjectionShare) {
        if (dominant.colour == Rgb{255, 255, 255})
            return PrintFilter::ProjectBlackOnWhite;
        if (dominant.colour == Rgb{0, 0, 0})
            return PrintFilter::ProjectWhiteOnBlack;
    }
    return PrintFilter::Smooth;
}

QImage ApplyGamma(const QImage &picture, double gamma)
{
    QImage rgb = Rgb888(picture);
    // A NaN gamma also fails gamma > 0, so the picture comes back only converted to 24-bit.
    if (!(gamma > 0) || gamma == 1.0 || rgb.isNull())
        return rgb;
    std::array<uint8_t, 256> table{};
    for (int v = 0; v < 256; ++v)
        table[static_cast<size_t>(v)] =
            static_cast<uint8_t>(std::clamp(std::lround(255.0 * std::pow(v / 255.0, 1.0 / gamma)), 0L, 255L));
    for (int y = 0; y < rgb.height(); ++y) {
        uint8_t *row = rgb.scanLine(y);
        // Width times 3 covers only the pixel bytes of each row and leaves any padding at its end
        // untouched.
        for (int i = 0; i < rgb.width() * 3; ++i)
            row[i] = table[row[i]];
    }
    return rgb;
}

QImage ResampleForPrint(const QImage &picture, QSize size, PrintFilter filter)
{
    const QImage rgb = Rgb888(picture);
    // An empty size, or one equal to the picture's, returns the 24-bit copy unscaled.
    if (rgb.isNull() || size.isEmpty() || size == rgb.size())
        return rgb;
    const bool shrinks = size.width() < rgb.width() || size.height() < rgb.height();
    // Projection applies only when at least one side shrinks; a picture growing on both sides
    // falls through to Qt's scaling.
    if (shrinks && (filter == PrintFilter::ProjectBlackOnWhite || filter == PrintFilter::ProjectWhiteOnBlack))
        return Project(rgb, size, filter == PrintFilter::ProjectBlackOnWhite);
    const Qt::TransformationMode mode =
        filter == PrintFilter::None ? Qt::FastTransformation : Qt::SmoothTransformation;
    // Qt's scaling may return another format, so the result is converted back to 24-bit.
    return rgb.scaled(size, Qt::IgnoreAspectRatio, mode).convertToFormat(QImage::Format_RGB888);
}

} // namespace corvane
