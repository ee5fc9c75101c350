// A picture drawn in horizontal bands on several threads is the picture drawn in one piece, byte
// for byte: dashed lines, wide pens, hatches, turned texts and viewports that cross the band edges
// included, smoothed or not.

#include "dxf/test_support.h"
#include "render/qt/font_text_metrics.h"
#include "render/qt/pixel_pack.h"
#include "render/qt/render_image.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QtEndian>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace corvane {
namespace {

namespace fs = std::filesystem;

// Texts measured in the faces they are drawn with, as the program measures them: the boxes that
// bands pass texts over by are the tightest then.
std::unique_ptr<DrawingDatabase> LoadFile(const fs::path &path)
{
    auto db = std::make_unique<DrawingDatabase>();
    FontTextMetrics metrics(RenderOptions().fontName);
    LoadOptions options;
    options.textMetrics = &metrics;
    const LoadReport report = LoadDxfFile(path.string(), *db, options);
    EXPECT_TRUE(report.Ok()) << path;
    return db;
}

QImage Render(const DrawingDatabase &db, const RenderOptions &options, int bands)
{
    ImageRenderOptions image;
    image.bands = bands;
    const RenderedImage rendered = RenderDrawing(db, options, image);
    EXPECT_FALSE(rendered.error) << *rendered.error;
    return rendered.image;
}

TEST(BandedRender, EveryBandCountGivesThePictureDrawnWhole)
{
    // Our own drawing crosses every band edge with every kind of stroke; a few real drawings of
    // the shared corpus add what real files hold (paper space among them) where it is present.
    // band_overreach.dxf holds blocks whose polylines are drawn wider, and whose point symbols
    // larger, than their boxes, and a wide polyline outside blocks, placed so that a band passing
    // over their boxes or vertices would cut them. Its blocks PAIR and STOP have records that
    // come after the first of their block, which bands pass over by the instances the first one
    // placed: a line on a layer as heavy as the wide pens, and a line whose insert on a layer
    // switched off ends that line's expansion before a later insert could draw it.
    std::vector<fs::path> drawings{fs::path(CORVANE_FIXTURES_DIR) / "band_edges.dxf",
                                   fs::path(CORVANE_FIXTURES_DIR) / "paper_space.dxf",
                                   fs::path(CORVANE_FIXTURES_DIR) / "band_overreach.dxf"};
    if (const std::string corpus = test::SharedCorpusDir(); !corpus.empty()) {
        for (const char *name : {"floorplan.dxf", "testModelPaperSpace.dxf", "hatches.dxf", "texts.dxf"})
            if (fs::exists(fs::path(corpus) / name))
                drawings.push_back(fs::path(corpus) / name);
    }
    // The last look draws the file's line weights thirty times as heavy: pens far wider than the
    // margins a band keeps for the user's pen.
    struct Look {
        int size;
        bool antialias;
        bool fileWeights = false;
    };
    for (const fs::path &path : drawings) {
        const auto db = LoadFile(path);
        for (const Look look : {Look{700, false}, Look{701, true}, Look{700, false, true}}) {
            SCOPED_TRACE(path.filename().string() + (look.antialias ? ", smoothed" : ", aliased") +
                         (look.fileWeights ? ", heavy file weights" : ""));
            RenderOptions options;
            options.size = 3;
            options.width = options.height = look.size;
            options.antialias = look.antialias;
            if (look.fileWeights) {
                options.lineWeightSelect = 0;
                options.lineWeightScaleFactor = 30;
            }
            const QImage whole = Render(*db, options, 1);
            ASSERT_FALSE(whole.isNull());
            // 7 bands are thinner than a text or a hatch, 60 thinner than a wide pen.
            for (const int bands : {2, 3, 7, 60})
                EXPECT_TRUE(Render(*db, options, bands) == whole) << bands << " bands";
        }
    }
}

TEST(PackedPictures, RowsPackToTheirRedGreenAndBlueWhereTheyLie)
{
    // A drawn picture is packed from 32 to 24 bits in its own memory, sixteen pixels at a time
    // where the processor can, then one by one: rows of every width around those steps, packed
    // into other memory and where they lie (each row landing at or before its start, as in a
    // picture), give each pixel's red, green and blue in turn.
    std::uint32_t seed = 3;
    for (int width = 0; width <= 70; ++width) {
        SCOPED_TRACE("width " + std::to_string(width));
        std::vector<uchar> row(size_t(width) * 4 + 8);
        std::vector<uchar> expected;
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const QRgb pixel = 0xFF000000u | (seed >> 8);
            qToLittleEndian<std::uint32_t>(pixel, row.data() + 4 * x);
            expected.insert(expected.end(), {uchar(qRed(pixel)), uchar(qGreen(pixel)), uchar(qBlue(pixel))});
        }
        std::vector<uchar> apart(size_t(width) * 3);
        PackRowToRgb24(row.data(), apart.data(), width);
        EXPECT_EQ(apart, expected);
        for (size_t shift : {size_t(0), size_t(4)}) {
            std::vector<uchar> inPlace(row.size() + shift);
            std::copy(row.begin(), row.end(), inPlace.begin() + std::ptrdiff_t(shift));
            PackRowToRgb24(inPlace.data() + shift, inPlace.data(), width);
            EXPECT_EQ(std::vector<uchar>(inPlace.begin(), inPlace.begin() + std::ptrdiff_t(width) * 3), expected)
                << "in place, " << shift << " bytes back";
        }
    }
}

TEST(BandedRender, ACancelledRenderGivesNoPicture)
{
    const auto db = LoadFile(fs::path(CORVANE_FIXTURES_DIR) / "band_edges.dxf");
    const std::atomic<bool> cancel{true};
    ImageRenderOptions image;
    image.bands = 3;
    image.cancel = &cancel;
    RenderOptions options;
    const RenderedImage rendered = RenderDrawing(*db, options, image);
    EXPECT_TRUE(rendered.cancelled);
    EXPECT_TRUE(rendered.image.isNull());
}

} // namespace
} // namespace corvane
