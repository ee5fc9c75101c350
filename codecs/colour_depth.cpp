/*
 * Converts pictures to the colour depths writers ask for. ExactPalette indexes a picture by its
 * own colours: IndexRows handles bands of rows side by side through RunInParts, and the bands'
 * colour lists are then merged into one palette. It fails when too many colours appear.
 * ReduceColours tries that first, and otherwise builds a 5-bit-per-channel histogram, splits it
 * with MedianCut and maps pixels to the box averages with MapToPalette, optionally with error
 * diffusion. ToBilevel thresholds grey levels the same way. Every path drops transparency through
 * Opaque and copies the dots-per-metre resolution with KeepResolution.
 */
#include "codecs/colour_depth.h"

#include "common/thread_parts.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace corvane {

namespace {

// A small open-addressing set of 24-bit colours that remembers each colour's palette index.
class ColourIndex {
public:
    // The table holds at least four slots per allowed colour, rounded up to a power of two
    // (capacity 256 gives 1024, capacity 2 keeps 16). Since Find never adds past `limit`, the
    // table stays at most a quarter full and probing always meets an empty slot.
    explicit ColourIndex(int capacity) : m_keys(size_t(TableSize(capacity)), kEmpty), m_values(m_keys.size()) {}

    // The index of `rgb`, adding it when there is room; -1 when the table is full.
    int Find(std::uint32_t rgb, int &count, int limit)
    {
        size_t slot = (rgb * 2654435761u) & (m_keys.size() - 1);
        while (m_keys[slot] != kEmpty) {
            if (m_keys[slot] == rgb)
                return m_values[slot];
            slot = (slot + 1) & (m_keys.size() - 1);
        }
        // A new colour is added only while fewer than `limit` are held. Indices are handed out as
        // 0, 1, 2, ... in the order colours are first seen, with `count` as the caller's running
        // total.
        if (count >= limit)
            return -1;
        m_keys[slot] = rgb;
        m_values[slot] = count;
        return count++;
    }

private:
    // No 24-bit colour reaches this value, so it can mark unused slots.
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
    static int TableSize(int capacity)
    {
        int size = 16;
        while (size < capacity * 4)
            size *= 2;
        return size;
    }
    std::vector<std::uint32_t> m_keys;
    std::vector<int> m_values;
};

// Pictures of fewer pixels a thread than this are indexed on one.
constexpr qsizetype kMinBandPixels = 1 << 18;

void KeepResolution(const QImage &from, QImage &to)
{
    to.setDotsPerMeterX(from.dotsPerMeterX());
    to.setDotsPerMeterY(from.dotsPerMeterY());
}

// Median cut over a histogram of 5 bits per channel.
struct Box {
    int lo[3];
    int hi[3]; // inclusive, 0 to 31
    std::uint64_t count = 0;
};

constexpr int kCells = 32 * 32 * 32;

// Keeps the top five bits of each channel, packed with red highest. For example, (255, 0, 8) gives
// 31 << 10 | 0 << 5 | 1 = 31745.
int Cell(int r, int g, int b) { return (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3); }

// Stores per cell the pixel count and the sum of each channel's 8-bit values, so a palette entry
// is the true mean of a box's pixels rather than a cell's centre.
struct Histogram {
    std::vector<std::uint32_t> count = std::vector<std::uint32_t>(kCells, 0);
    std::vector<std::uint64_t> sum[3] = {std::vector<std::uint64_t>(kCells, 0), std::vector<std::uint64_t>(kCells, 0),
                                         std::vector<std::uint64_t>(kCells, 0)};
};

// Tightens the box to the cells in it that hold pixels and recounts them. An empty box keeps its
// old bounds with count 0.
void Shrink(const Histogram &h, Box &box)
{
    int lo[3] = {31, 31, 31};
    int hi[3] = {0, 0, 0};
    box.count = 0;
    for (int r = box.lo[0]; r <= box.hi[0]; ++r)
        for (int g = box.lo[1]; g <= box.hi[1]; ++g)
            for (int b = box.lo[2]; b <= box.hi[2]; ++b) {
                const std::uint32_t n = h.count[size_t(r << 10 | g << 5 | b)];
                if (n == 0)
                    continue;
                box.count += n;
                const int c[3] = {r, g, b};
                for (int k = 0; k < 3; ++k) {
                    lo[k] = std::min(lo[k], c[k]);
                    hi[k] = std::max(hi[k], c[k]);
                }
            }
    if (box.count > 0) {
        std::copy(lo, lo + 3, box.lo);
        std::copy(hi, hi + 3, box.hi);
    }
}

std::vector<QRgb> MedianCut(const Histogram &h, int maxColours)
{
    std::vector<Box> boxes(1, Box{{0, 0, 0}, {31, 31, 31}});
    Shrink(h, boxes[0]);
    // Each round splits one box in two, so the loop stops at `maxColours` boxes or when no box can
    // be split.
    while (int(boxes.size()) < maxColours) {
        // Split the box with the most pixels times its longest side; a box of one cell stays.
        int best = -1;
        double bestScore = 0;
        for (size_t i = 0; i < boxes.size(); ++i) {
            const Box &b = boxes[i];
            const int side = std::max({b.hi[0] - b.lo[0], b.hi[1] - b.lo[1], b.hi[2] - b.lo[2]});
            const double score = double(b.count) * side;
            // A box one cell thick on every axis has side 0 and is never chosen. On a tie, the
            // earlier box wins.
            if (side > 0 && score > bestScore) {
                bestScore = score;
                best = int(i);
            }
        }
        if (best < 0)
            break;
        Box &box = boxes[size_t(best)];
        int axis = 0;
        for (int k = 1; k < 3; ++k)
            if (box.hi[k] - box.lo[k] > box.hi[axis] - box.lo[axis])
                axis = k;
        // Pixels per plane along the axis, then the plane where half of them lie.
        std::array<std::uint64_t, 32> plane{};
        for (int r = box.lo[0]; r <= box.hi[0]; ++r)
            for (int g = box.lo[1]; g <= box.hi[1]; ++g)
                for (int b = box.lo[2]; b <= box.hi[2]; ++b) {
                    const int c[3] = {r, g, b};
                    plane[size_t(c[axis])] += h.count[size_t(r << 10 | g << 5 | b)];
                }
        std::uint64_t seen = 0;
        int cut = box.lo[axis];
        // The cut is the first plane at which half the box's pixels have been seen, never hi
        // itself, so both halves keep at least one plane. Example: planes lo to lo + 3 holding 10,
        // 0, 0, 10 of 20 pixels reach half at lo, so the upper box starts at lo + 1 and shrinks to
        // lo + 3.
        for (int v = box.lo[axis]; v < box.hi[axis]; ++v) {
            seen += plane[size_t(v)];
            cut = v;
            if (seen * 2 >= box.count)
                break;
        }
        Box upper = box;
        upper.lo[axis] = cut + 1;
        box.hi[axis] = cut;
        Shrink(h, box);
        Shrink(h, upper);
        if (upper.count > 0)
            boxes.push_back(upper);
    }
    std::vector<QRgb> palette;
    for (const Box &b : boxes) {
        std::uint64_t n = 0;
        std::uint64_t s[3] = {0, 0, 0};
        for (int r = b.lo[0]; r <= b.hi[0]; ++r)
            for (int g = b.lo[1]; g <= b.hi[1]; ++g)
                for (int bl = b.lo[2]; bl <= b.hi[2]; ++bl) {
                    const size_t cell = size_t(r << 10 | g << 5 | bl);
                    n += h.count[cell];
                    for (int k = 0; k < 3; ++k)
                        s[k] += h.sum[k][cell];
                }
        if (n > 0)
            palette.push_back(qRgb(int(s[0] / n), int(s[1] / n), int(s[2] / n)));
    }
    return palette;
}

int Nearest(const std::vector<QRgb> &palette, int r, int g, int b)
{
    int best = 0;
    int bestDistance = 1 << 30;
    for (size_t i = 0; i < palette.size(); ++i) {
        const int dr = qRed(palette[i]) - r;
        const int dg = qGreen(palette[i]) - g;
        const int db = qBlue(palette[i]) - b;
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = int(i);
        }
    }
    return best;
}

// Maps every pixel to the palette, nearest colour per 5-bit cell, spreading the error to the
// right and the row below with Floyd and Steinberg's weights 7, 3, 5, 1 (sixteenths) when asked.
QImage MapToPalette(const QImage &rgb, const std::vector<QRgb> &palette, Dithering dithering)
{
    QImage result(rgb.size(), QImage::Format_Indexed8);
    if (result.isNull())
        return result;
    result.setColorTable(QList<QRgb>(palette.begin(), palette.end()));
    // Stores the nearest palette entry per 5-bit cell, -1 until first needed, so the palette is
    // searched at most once per cell.
    std::vector<std::int16_t> nearest(kCells, -1);
    auto lookUp = [&](int r, int g, int b) {
        std::int16_t &entry = nearest[size_t(Cell(r, g, b))];
        if (entry < 0)
            entry = std::int16_t(Nearest(palette, r | 4, g | 4, b | 4));
        return int(entry);
    };
    const int width = rgb.width();
    // Slot x + 1 belongs to pixel x, so the neighbours of the first and last pixels land in the
    // padding slots without bounds checks.
    std::vector<int> errorHere(size_t(width + 2) * 3, 0);
    std::vector<int> errorNext(size_t(width + 2) * 3, 0);
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar *in = rgb.constScanLine(y);
        uchar *out = result.scanLine(y);
        for (int x = 0; x < width; ++x) {
            int c[3] = {in[3 * x], in[3 * x + 1], in[3 * x + 2]};
            if (dithering == Dithering::FloydSteinberg) {
                for (int k = 0; k < 3; ++k)
                    c[k] = std::clamp(c[k] + errorHere[size_t(x + 1) * 3 + size_t(k)] / 16, 0, 255);
            }
            const int index = lookUp(c[0], c[1], c[2]);
            out[x] = uchar(index);
            if (dithering == Dithering::FloydSteinberg) {
                const QRgb chosen = palette[size_t(index)];
                const int e[3] = {c[0] - qRed(chosen), c[1] - qGreen(chosen), c[2] - qBlue(chosen)};
                for (int k = 0; k < 3; ++k) {
                    errorHere[size_t(x + 2) * 3 + size_t(k)] += e[k] * 7;
                    errorNext[size_t(x) * 3 + size_t(k)] += e[k] * 3;
                    errorNext[size_t(x + 1) * 3 + size_t(k)] += e[k] * 5;
                    errorNext[size_t(x + 2) * 3 + size_t(k)] += e[k];
                }
            }
        }
        if (dithering == Dithering::FloydSteinberg) {
            // After each row, the next row's error becomes current and the spare buffer is cleared
            // for the row after.
            std::swap(errorHere, errorNext);
            std::fill(errorNext.begin(), errorNext.end(), 0);
        }
    }
    return result;
}

// Rows [firstRow, endRow) of a 24-bit picture and the colours they hold, in the order they come.
struct IndexedBand {
    int firstRow = 0;
    int endRow = 0;
    std::vector<QRgb> colours;
};

// Writes the band's rows of `rgb` as indices into its colours, in rows of `indexedStride` bytes
// from `indexed`; false when they hold more than `maxColours`, or once another band found so
// (`stop`).
bool IndexRows(const QImage &rgb, uchar *indexed, qsizetype indexedStride, IndexedBand &band, int maxColours,
               const std::atomic<bool> &stop)
{
    ColourIndex index(maxColours);
    std::vector<QRgb> &colours = band.colours;
    int count = 0;
    // A direct-mapped cache in front of the set: a drawing's pixels are long runs of a few
    // colours, so nearly every look-up ends here.
    std::array<std::uint32_t, 1024> cachedColour;
    std::array<std::uint8_t, 1024> cachedIndex{};
    // Every slot starts at a value no 24-bit colour has, so each one misses until it is filled.
    cachedColour.fill(0xFFFFFFFFu);
    const int width = rgb.width();
    for (int y = band.firstRow; y < band.endRow; ++y) {
        if (stop)
            return false;
        const uchar *in = rgb.constScanLine(y);
        uchar *out = indexed + indexedStride * y;
        // The colour of the pixel before and its index: most pixels repeat it, and a run of it
        // goes on four pixels at a time while the next twelve bytes are its bytes four times
        // (sixteen at a time once it has gone on four).
        std::uint32_t runColour = 0xFFFFFFFFu;
        std::uint8_t runIndex = 0;
        std::uint32_t runWords[3] = {};
        bool runWordsMade = false;
        for (int x = 0; x < width; ++x, in += 3) {
            const std::uint32_t colour = std::uint32_t(in[0]) << 16 | std::uint32_t(in[1]) << 8 | in[2];
            if (colour == runColour) {
                // The run pattern is built once per run from the current pixel's three bytes
                // repeated four times: twelve bytes, or three 32-bit words.
                if (!runWordsMade) {
                    uchar four[12];
                    for (int k = 0; k < 12; k += 3)
                        std::memcpy(four + k, in, 3);
                    std::memcpy(runWords, four, sizeof runWords);
                    runWordsMade = true;
                }
                const auto fourMore = [&] {
                    std::uint32_t words[3];
                    std::memcpy(words, in + 3, sizeof words);
                    return words[0] == runWords[0] && words[1] == runWords[1] && words[2] == runWords[2];
                };
                // fourMore compares pixels x + 1 to x + 4, which exist only when x + 5 <= width.
                // On a match, pixels x to x + 3 are written and x moves to x + 4, a pixel already
                // known to match, which the store after the loops writes.
                if (x + 5 <= width && fourMore()) {
                    std::memset(out + x, runIndex, 4);
                    x += 4;
                    in += 12;
#if defined(__SSE2__)
                    // A run this long goes on sixteen pixels at a time while the next 48 bytes
                    // are its twelve four times.
                    const __m128i pattern[3] = {
                        _mm_setr_epi32(int(runWords[0]), int(runWords[1]), int(runWords[2]), int(runWords[0])),
                        _mm_setr_epi32(int(runWords[1]), int(runWords[2]), int(runWords[0]), int(runWords[1])),
                        _mm_setr_epi32(int(runWords[2]), int(runWords[0]), int(runWords[1]), int(runWords[2]))};
                    // Compares pixels x + 1 to x + 16 (48 bytes) in three 16-byte loads. The three
                    // registers hold the twelve-byte pattern laid end to end four times, which is
                    // why each one starts at a different word.
                    for (; x + 17 <= width; x += 16, in += 48) {
                        const auto *next = reinterpret_cast<const __m128i *>(in + 3);
                        const __m128i same =
                            _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(_mm_loadu_si128(next), pattern[0]),
                                                        _mm_cmpeq_epi8(_mm_loadu_si128(next + 1), pattern[1])),
                                          _mm_cmpeq_epi8(_mm_loadu_si128(next + 2), pattern[2]));
                        // A mask short of 0xFFFF means one of the sixteen pixels differs, and the
                        // four-at-a-time loop carries on from this x.
                        if (_mm_movemask_epi8(same) != 0xFFFF)
                            break;
                        std::memset(out + x, runIndex, 16);
                    }
#endif
                    for (; x + 5 <= width && fourMore(); x += 4, in += 12)
                        std::memset(out + x, runIndex, 4);
                }
                out[x] = runIndex;
                continue;
            }
            // Folds the 24-bit colour into 10 bits for the 1024-slot cache. Each slot holds one
            // colour, and a different colour overwrites it.
            const size_t slot = (colour ^ (colour >> 10) ^ (colour >> 20)) & 1023;
            if (cachedColour[slot] != colour) {
                const int found = index.Find(colour, count, maxColours);
                if (found < 0)
                    return false;
                // Find numbers colours in the order they are added, so a new colour's index equals
                // the list's length before the push.
                if (found == int(colours.size()))
                    colours.push_back(qRgb(in[0], in[1], in[2]));
                cachedColour[slot] = colour;
                cachedIndex[slot] = std::uint8_t(found);
            }
            runColour = colour;
            runIndex = cachedIndex[slot];
            runWordsMade = false;
            out[x] = runIndex;
        }
    }
    return true;
}

} // namespace

QImage Opaque(const QImage &image)
{
    if (!image.hasAlphaChannel())
        return image;
    QImage flat(image.size(), QImage::Format_RGB888);
    if (flat.isNull())
        return flat;
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    painter.end();
    KeepResolution(image, flat);
    return flat;
}

std::optional<QImage> ExactPalette(const QImage &image, int maxColours, int threads)
{
    // Palette formats are judged by their colour table, so unused entries still count toward
    // maxColours. A table that is too big or not fully opaque falls through to the RGB path.
    if (image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Mono ||
        image.format() == QImage::Format_MonoLSB) {
        // Already a palette: keep it when it is small enough and fully opaque.
        QImage indexed = image.convertToFormat(QImage::Format_Indexed8);
        const QList<QRgb> table = indexed.colorTable();
        if (int(table.size()) <= maxColours &&
            std::all_of(table.begin(), table.end(), [](QRgb c) { return qAlpha(c) == 255; }))
            return indexed;
    }
    const QImage rgb = Opaque(image).convertToFormat(QImage::Format_RGB888);
    QImage indexed(rgb.size(), QImage::Format_Indexed8);
    if (rgb.isNull() || indexed.isNull())
        return std::nullopt;

    // Bands of rows are indexed side by side, each by its own colours in the order it meets
    // them; the palette is then the first band's colours and each later band's new ones, the
    // order of a look from the top, and the later bands' indices are renumbered to it.
    const qsizetype pixels = qsizetype(rgb.width()) * rgb.height();
    // One band per 2^18 pixels, at least one and at most `threads`. For example, 2000 x 1500
    // pixels give 3000000 / 262144 = 11, so eight threads make eight bands.
    const int bands = int(std::clamp<qsizetype>(pixels / kMinBandPixels, 1, std::max(1, threads)));
    std::vector<IndexedBand> parts(static_cast<size_t>(bands));
    std::atomic<bool> tooMany{false};
    uchar *const indexedBits = indexed.bits(); // taken once: each thread writes rows of its own
    const qsizetype indexedStride = indexed.bytesPerLine();
    const auto work = [&](int band) {
        IndexedBand &part = parts[size_t(band)];
        // Each band starts where the previous one ends, so every row is covered once: 10 rows in 3
        // bands give rows 0-2, 3-5 and 6-9.
        part.firstRow = int(qsizetype(rgb.height()) * band / bands);
        part.endRow = int(qsizetype(rgb.height()) * (band + 1) / bands);
        if (!IndexRows(rgb, indexedBits, indexedStride, part, maxColours, tooMany))
            tooMany = true;
    };
    RunInParts(bands, work);
    if (tooMany)
        return std::nullopt;

    std::vector<QRgb> colours = parts.front().colours;
    // The first band's colours keep indices 0 to n - 1. The alpha byte of each QRgb is masked off
    // to match the 24-bit keys IndexRows used.
    ColourIndex merged(maxColours);
    int count = 0;
    for (const QRgb colour : colours)
        merged.Find(colour & 0xFFFFFFu, count, maxColours);
    for (size_t band = 1; band < parts.size(); ++band) {
        std::array<uchar, 256> renumber{};
        bool same = true;
        for (size_t i = 0; i < parts[band].colours.size(); ++i) {
            const QRgb colour = parts[band].colours[i];
            // A colour already seen in an earlier band gets that band's index, and a new one is
            // appended. The merged total can exceed maxColours even when every band fit alone, and
            // the picture is then refused here.
            const int found = merged.Find(colour & 0xFFFFFFu, count, maxColours);
            if (found < 0)
                return std::nullopt;
            if (found == int(colours.size()))
                colours.push_back(colour);
            renumber[i] = uchar(found);
            same = same && found == int(i);
        }
        if (same)
            continue;
        for (int y = parts[band].firstRow; y < parts[band].endRow; ++y) {
            uchar *row = indexedBits + indexedStride * y;
            for (int x = 0; x < indexed.width(); ++x)
                row[x] = renumber[row[x]];
        }
    }
    indexed.setColorTable(QList<QRgb>(colours.begin(), colours.end()));
    KeepResolution(image, indexed);
    return indexed;
}

QImage ReduceColours(const QImage &image, int maxColours, Dithering dithering)
{
    maxColours = std::clamp(maxColours, 2, 256);
    if (std::optional<QImage> exact = ExactPalette(image, maxColours))
        return *exact;
    const QImage rgb = Opaque(image).convertToFormat(QImage::Format_RGB888);
    if (rgb.isNull())
        return rgb;
    Histogram h;
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar *in = rgb.constScanLine(y);
        for (int x = 0; x < rgb.width(); ++x, in += 3) {
            const size_t cell = size_t(Cell(in[0], in[1], in[2]));
            ++h.count[cell];
            for (int k = 0; k < 3; ++k)
                h.sum[k][cell] += in[k];
        }
    }
    QImage result = MapToPalette(rgb, MedianCut(h, maxColours), dithering);
    KeepResolution(image, result);
    return result;
}

QImage ToBilevel(const QImage &image, Dithering dithering)
{
    const QImage grey = Opaque(image).convertToFormat(QImage::Format_Grayscale8);
    QImage result(grey.size(), QImage::Format_Mono);
    if (grey.isNull() || result.isNull())
        return result;
    result.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    // Filling with 0 clears every bit to index 0, black, so only white pixels need their bit set.
    result.fill(0);
    std::vector<int> errorHere(size_t(grey.width() + 2), 0);
    std::vector<int> errorNext(size_t(grey.width() + 2), 0);
    for (int y = 0; y < grey.height(); ++y) {
        const uchar *in = grey.constScanLine(y);
        uchar *out = result.scanLine(y);
        for (int x = 0; x < grey.width(); ++x) {
            int level = in[x];
            if (dithering == Dithering::FloydSteinberg)
                level = std::clamp(level + errorHere[size_t(x + 1)] / 16, 0, 255);
            // The threshold is 128. Grey 100 goes black with error +100, which gives the next
            // pixel 700 / 16 = 43 more.
            const bool white = level >= 128;
            if (white)
                out[x >> 3] |= uchar(0x80 >> (x & 7));
            if (dithering == Dithering::FloydSteinberg) {
                const int e = level - (white ? 255 : 0);
                errorHere[size_t(x + 2)] += e * 7;
                errorNext[size_t(x)] += e * 3;
                errorNext[size_t(x + 1)] += e * 5;
                errorNext[size_t(x + 2)] += e;
            }
        }
        if (dithering == Dithering::FloydSteinberg) {
            std::swap(errorHere, errorNext);
            std::fill(errorNext.begin(), errorNext.end(), 0);
        }
    }
    KeepResolution(image, result);
    return result;
}

bool IsGrey(const QImage &image)
{
    // Grey formats need no look. Palette formats are judged by every table entry, used or not. Any
    // other format is converted to RGB888 and checked pixel by pixel, stopping at the first
    // coloured one.
    if (image.format() == QImage::Format_Grayscale8 || image.format() == QImage::Format_Grayscale16)
        return true;
    if (image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Mono ||
        image.format() == QImage::Format_MonoLSB) {
        const QList<QRgb> table = image.colorTable();
        return std::all_of(table.begin(), table.end(), [](QRgb c) { return qRed(c) == qGreen(c) && qGreen(c) == qBlue(c); });
    }
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar *in = rgb.constScanLine(y);
        for (int x = 0; x < rgb.width(); ++x, in += 3) {
            if (in[0] != in[1] || in[1] != in[2])
                return false;
        }
    }
    return true;
}

QImage ConvertToDepth(const QImage &image, ColourDepth depth, Dithering dithering, KeepAlpha keepAlpha)
{
    switch (depth) {
    case ColourDepth::Automatic:
        return keepAlpha == KeepAlpha::Yes ? image : Opaque(image);
    case ColourDepth::Bilevel:
        return ToBilevel(image, dithering);
    case ColourDepth::Palette16:
        return ReduceColours(image, 16, dithering);
    case ColourDepth::Palette256:
        return ReduceColours(image, 256, dithering);
    // TrueColour leaves the switch for the conversion below, which also takes any value not
    // listed.
    case ColourDepth::TrueColour:
        break;
    }
    QImage rgb = Opaque(image).convertToFormat(QImage::Format_RGB888);
    KeepResolution(image, rgb);
    return rgb;
}

} // namespace corvane
