#include "imaging/resample.h"

#include "dxf/drawing_database.h"
#include "render/render_driver.h"

#include <gtest/gtest.h>

#include <QColor>

#include <set>
#include <vector>

namespace corvane {
namespace {

constexpr ResampleFilter AllFilters[] = {
    ResampleFilter::Bell,     ResampleFilter::Bicubic,  ResampleFilter::Bilinear, ResampleFilter::BSpline,
    ResampleFilter::FastLinear, ResampleFilter::Hermite, ResampleFilter::Lanczos3, ResampleFilter::Linear,
    ResampleFilter::Mitchell, ResampleFilter::Nearest,  ResampleFilter::None,     ResampleFilter::Triangle,
};

std::string Name(ResampleFilter f) { return std::string(ResampleFilterName(f)); }

// Black and white squares of `cell` pixels, white at the top left.
QImage Checkerboard(int width, int height, int cell = 1)
{
    QImage image(width, height, QImage::Format_Grayscale8);
    for (int y = 0; y < height; ++y) {
        uchar *row = image.scanLine(y);
        for (int x = 0; x < width; ++x)
            row[x] = ((x / cell + y / cell) % 2 == 0) ? 255 : 0;
    }
    return image;
}

std::vector<int> GreyRow(const QImage &image, int y)
{
    std::vector<int> row;
    for (int x = 0; x < image.width(); ++x)
        row.push_back(image.constScanLine(y)[x]);
    return row;
}

TEST(ResampleFilters, TheTwelveMenuEntriesInMenuOrder)
{
    const std::vector<std::string_view> names(ResampleFilterNames().begin(), ResampleFilterNames().end());
    const std::vector<std::string_view> expected = {"Bell",     "Bicubic", "Bilinear", "BSpline",
                                                    "FastLinear", "Hermite", "Lanczos3", "Linear",
                                                    "Mitchell", "Nearest", "None",     "Triangle"};
    EXPECT_EQ(names, expected);
    for (ResampleFilter f : AllFilters)
        EXPECT_EQ(ResampleFilterByName(ResampleFilterName(f)), f) << Name(f);
    // The setting holds the caption exactly; anything else finds nothing.
    EXPECT_EQ(ResampleFilterByName("bell"), std::nullopt);
    EXPECT_EQ(ResampleFilterByName("Glocke"), std::nullopt);
    EXPECT_EQ(ResampleFilterByName(""), std::nullopt);
}

TEST(Resample, FlatPicturesStayFlatWithEveryFilterAndScale)
{
    const QSize sizes[] = {{1, 1}, {7, 5}, {40, 30}, {200, 3}, {13, 97}};
    QImage colour(40, 30, QImage::Format_RGB888);
    colour.fill(QColor(12, 200, 77));
    QImage grey(40, 30, QImage::Format_Grayscale8);
    grey.fill(QColor(90, 90, 90));
    QImage translucent(40, 30, QImage::Format_ARGB32);
    translucent.fill(QColor(255, 40, 0, 128));
    for (ResampleFilter f : AllFilters) {
        for (QSize size : sizes) {
            for (const QImage *source : {&colour, &grey, &translucent}) {
                const QImage result = ResampleImage(*source, size, f);
                ASSERT_EQ(result.size(), size) << Name(f);
                const QRgb expected = source->pixel(0, 0);
                bool flat = true;
                for (int y = 0; y < result.height() && flat; ++y)
                    for (int x = 0; x < result.width() && flat; ++x)
                        flat = result.pixel(x, y) == expected;
                EXPECT_TRUE(flat) << Name(f) << " to " << size.width() << "x" << size.height() << " from format "
                                  << source->format();
            }
        }
    }
}

TEST(Resample, HalvingAOnePixelCheckerboard)
{
    const QImage board = Checkerboard(48, 40);
    for (ResampleFilter f : AllFilters) {
        const QImage half = ResampleImage(board, {24, 20}, f);
        ASSERT_EQ(half.format(), QImage::Format_Grayscale8);
        // Away from the edges, where the repeated edge pixel tips the balance. Lanczos3 reaches
        // six source pixels, three target pixels.
        std::set<int> values;
        for (int y = 3; y < half.height() - 3; ++y) {
            const auto row = GreyRow(half, y);
            values.insert(row.begin() + 3, row.end() - 3);
        }
        if (f == ResampleFilter::None || f == ResampleFilter::Nearest) {
            // None takes the top-left pixel of every 2 x 2 block, Nearest the one below and
            // right of the centre: both white, since the colours repeat along the diagonal.
            EXPECT_EQ(values, std::set<int>{255}) << Name(f);
        } else {
            // Every symmetric kernel centred between two pixels weighs black and white alike.
            for (int v : values)
                EXPECT_TRUE(v == 127 || v == 128) << Name(f) << " gives " << v;
        }
    }
    // One row, white at the even columns: None keeps the evens, Nearest the odds.
    QImage stripes(8, 1, QImage::Format_Grayscale8);
    for (int x = 0; x < 8; ++x)
        stripes.scanLine(0)[x] = x % 2 == 0 ? 255 : 0;
    EXPECT_EQ(GreyRow(ResampleImage(stripes, {4, 1}, ResampleFilter::None), 0), (std::vector<int>{255, 255, 255, 255}));
    EXPECT_EQ(GreyRow(ResampleImage(stripes, {4, 1}, ResampleFilter::Nearest), 0), (std::vector<int>{0, 0, 0, 0}));
}

TEST(Resample, SmoothingKernelsAverageWhenShrinkingFar)
{
    // Shrinking a one-pixel checkerboard eightfold: the interpolating kernels sample a few
    // pixels and keep stark values, the smoothing ones widen and see the average.
    const QImage board = Checkerboard(64, 64);
    for (ResampleFilter f : {ResampleFilter::Triangle, ResampleFilter::Linear, ResampleFilter::Bell,
                             ResampleFilter::BSpline, ResampleFilter::Hermite, ResampleFilter::Mitchell,
                             ResampleFilter::Lanczos3}) {
        const QImage small = ResampleImage(board, {7, 7}, f); // not a whole factor, on purpose
        for (int y = 0; y < 7; ++y)
            for (int v : GreyRow(small, y))
                EXPECT_NEAR(v, 127.5, 12) << Name(f);
    }
}

TEST(Resample, KnownValuesOfLinearAndBicubicInterpolation)
{
    // Two pixels, 0 and 255, doubled: target centres fall at 0.25, 0.75, 1.25, 1.75 source
    // pixels; the outer two repeat the edge pixels, the inner two are a quarter of the way.
    QImage pair(2, 1, QImage::Format_Grayscale8);
    pair.scanLine(0)[0] = 0;
    pair.scanLine(0)[1] = 255;
    for (ResampleFilter f : {ResampleFilter::Bilinear, ResampleFilter::FastLinear, ResampleFilter::Linear,
                             ResampleFilter::Triangle})
        EXPECT_EQ(GreyRow(ResampleImage(pair, {4, 1}, f), 0), (std::vector<int>{0, 64, 191, 255})) << Name(f);

    // The interpolating cubic reproduces a ramp exactly away from the edges: target pixel t
    // sits at (2t - 1) / 4 source pixels, where the ramp 32 x is 16 t - 8.
    QImage ramp(8, 1, QImage::Format_Grayscale8);
    for (int x = 0; x < 8; ++x)
        ramp.scanLine(0)[x] = static_cast<uchar>(x * 32);
    const auto doubled = GreyRow(ResampleImage(ramp, {16, 1}, ResampleFilter::Bicubic), 0);
    for (int t = 4; t < 12; ++t)
        EXPECT_EQ(doubled[t], 16 * t - 8) << "column " << t;
}

TEST(Resample, NearestAndNoneEnlargeWithoutNewColours)
{
    // A red and a blue half, three times larger: the edge stays one step between two columns.
    QImage halves(4, 2, QImage::Format_RGB888);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            halves.setPixel(x, y, x < 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    for (ResampleFilter f : {ResampleFilter::Nearest, ResampleFilter::None}) {
        const QImage big = ResampleImage(halves, {12, 6}, f);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 12; ++x)
                EXPECT_EQ(big.pixel(x, y), x < 6 ? qRgb(255, 0, 0) : qRgb(0, 0, 255))
                    << Name(f) << " at " << x << "," << y;
    }
    // Palette pictures keep their palette and depth under the point filters.
    QImage mono(5, 3, QImage::Format_Mono);
    mono.setColorTable({qRgb(255, 255, 255), qRgb(200, 0, 0)});
    mono.fill(0);
    mono.setPixel(2, 1, 1);
    const QImage bigMono = ResampleImage(mono, {10, 6}, ResampleFilter::Nearest);
    EXPECT_EQ(bigMono.format(), QImage::Format_Mono);
    EXPECT_EQ(bigMono.colorTable(), mono.colorTable());
    EXPECT_EQ(bigMono.pixelIndex(4, 2), 1);
    EXPECT_EQ(bigMono.pixelIndex(5, 3), 1);
    EXPECT_EQ(bigMono.pixelIndex(6, 2), 0);
    // The other filters mix colours, so the palette gives way to full colour.
    EXPECT_EQ(ResampleImage(mono, {10, 6}, ResampleFilter::Triangle).format(), QImage::Format_RGB888);
}

TEST(Resample, OvershootIsClampedAndTransparencyDoesNotBleed)
{
    // A hard black-white step makes Lanczos3 and Bicubic ring past black and white; the
    // samples must clamp there, not wrap around to the other end.
    QImage step(6, 1, QImage::Format_Grayscale8);
    for (int x = 0; x < 6; ++x)
        step.scanLine(0)[x] = x < 3 ? 0 : 255;
    for (ResampleFilter f : {ResampleFilter::Lanczos3, ResampleFilter::Bicubic, ResampleFilter::Mitchell}) {
        const auto row = GreyRow(ResampleImage(step, {24, 1}, f), 0);
        for (int x = 0; x < 9; ++x)
            EXPECT_LE(row[x], 20) << Name(f) << " at column " << x;
        for (int x = 15; x < 24; ++x)
            EXPECT_GE(row[x], 235) << Name(f) << " at column " << x;
    }
    // Opaque green beside fully transparent red: the mix is green with partial alpha.
    QImage edge(2, 1, QImage::Format_ARGB32);
    edge.setPixel(0, 0, qRgba(0, 255, 0, 255));
    edge.setPixel(1, 0, qRgba(255, 0, 0, 0));
    const QImage wide = ResampleImage(edge, {4, 1}, ResampleFilter::Bilinear);
    ASSERT_EQ(wide.format(), QImage::Format_ARGB32);
    const QRgb middle = wide.pixel(1, 0);
    EXPECT_EQ(qAlpha(middle), 191);
    EXPECT_EQ(qRed(middle), 0);
    EXPECT_EQ(qGreen(middle), 255);
}

TEST(Resample, PlainBuffersWithPaddedRows)
{
    // Three channels, rows padded to 16 bytes; the padding must be neither read nor written.
    std::vector<std::uint8_t> source(16 * 2, 0xEE);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            for (int c = 0; c < 3; ++c)
                source[y * 16 + x * 3 + c] = static_cast<std::uint8_t>(c == 0 ? 10 : c == 1 ? 20 : 30);
    std::vector<std::uint8_t> target(8 * 3, 0x55);
    Resample({source.data(), 4, 2, 3, 16}, {target.data(), 2, 3, 3, 8}, ResampleFilter::Lanczos3);
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(target[y * 8 + 0], 10);
        EXPECT_EQ(target[y * 8 + 4], 20);
        EXPECT_EQ(target[y * 8 + 5], 30);
        EXPECT_EQ(target[y * 8 + 6], 0x55);
        EXPECT_EQ(target[y * 8 + 7], 0x55);
    }
}

TEST(SizeForSizeMode, SameSizesAsTheRenderOfARasterPicture)
{
    // A raster picture is sized like a drawing whose extents are its pixels; the render plan
    // for such a file is the reference.
    struct Case {
        int mode, width, height;
        QSize picture;
        QSize expected;
    };
    const Case cases[] = {
        {3, 800, 600, {1600, 1200}, {800, 600}},
        {3, 800, 600, {1000, 300}, {800, 240}},
        {3, 333, 333, {640, 480}, {333, 250}}, // 249.75 rounds up
        {1, 500, 10, {300, 200}, {500, 333}},
        {2, 10, 500, {300, 200}, {750, 500}},
        {4, 123, 45, {300, 200}, {123, 45}},
        {5, 123, 45, {300, 200}, {300, 200}},
        {0, 640, 480, {100, 50}, {640, 320}},
        {3, 0, -5, {100, 50}, {1, 1}}, // width and height below one count as one
        {1, 3, 10, {1000, 1}, {3, 1}},  // never less than a pixel
    };
    for (const Case &c : cases) {
        const SizeModeValues values{c.mode, c.width, c.height, std::nullopt};
        EXPECT_EQ(SizeForSizeMode(values, c.picture), c.expected) << "mode " << c.mode;
        if (c.mode == 5)
            continue; // the render plan stretches; the picture itself is not resampled
        DrawingDatabase db;
        db.headerExtents = {0, 0, static_cast<double>(c.picture.width()), static_cast<double>(c.picture.height())};
        db.drawingExtents = db.headerExtents;
        RenderOptions options;
        options.size = c.mode;
        options.width = c.width;
        options.height = c.height;
        const RenderPlan plan = PlanRender(db, options, {.isDxf = false, .windowSize = std::nullopt});
        EXPECT_EQ(QSize(plan.width, plan.height), c.expected) << "render plan, mode " << c.mode;
    }
    // Mode 0 follows the window when there is one, mode 3 never does.
    EXPECT_EQ(SizeForSizeMode({0, 800, 600, QSize(400, 400)}, {200, 100}), QSize(400, 200));
    EXPECT_EQ(SizeForSizeMode({3, 800, 600, QSize(400, 400)}, {200, 100}), QSize(800, 400));
}

TEST(ResizeToSizeMode, ResamplesKeepsOrRefuses)
{
    QImage picture(300, 200, QImage::Format_RGB888);
    picture.fill(QColor(1, 2, 3));
    SizedImage sized = ResizeToSizeMode(picture, {3, 150, 150, std::nullopt}, ResampleFilter::Mitchell);
    EXPECT_FALSE(sized.error);
    EXPECT_EQ(sized.image.size(), QSize(150, 100));
    EXPECT_EQ(sized.image.pixel(75, 50), qRgb(1, 2, 3));

    sized = ResizeToSizeMode(picture, {5, 10, 10, std::nullopt}, ResampleFilter::Mitchell);
    EXPECT_FALSE(sized.error);
    EXPECT_EQ(sized.image.size(), picture.size());

    sized = ResizeToSizeMode(picture, {1, 40000, 10, std::nullopt}, ResampleFilter::None);
    ASSERT_TRUE(sized.error);
    EXPECT_NE(sized.error->find("largest side"), std::string::npos) << *sized.error;
    EXPECT_EQ(sized.image.size(), picture.size());
}

} // namespace
} // namespace corvane
