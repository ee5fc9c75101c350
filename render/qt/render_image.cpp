#include "render/qt/render_image.h"

#include "common/thread_parts.h"
#include "render/bitmap_limits.h"
#include "render/qt/pixel_pack.h"
#include "render/viewport_drawer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace corvane {

namespace {

// The model bitmap of the viewport pass: a 24-bit QImage with its own QPainter canvas, made
// anew for each viewport at its size and marked with the resolution of the view bitmap, so that
// line weights and hatch patterns come out as they do on the sheet around it.
class QImageModelBitmap final : public ModelBitmap {
public:
    QImageModelBitmap(int screenDpi, QPainterCanvas::Antialiasing antialiasing)
        : m_dotsPerMetre(static_cast<int>(screenDpi / 0.0254 + 0.5)), m_antialiasing(antialiasing)
    {
    }

    Canvas *Begin(int width, int height) override
    {
        m_canvas.reset();
        m_image = QImage(width, height, QImage::Format_RGB888);
        if (m_image.isNull())
            return nullptr;
        m_image.setDotsPerMeterX(m_dotsPerMetre);
        m_image.setDotsPerMeterY(m_dotsPerMetre);
        return &m_canvas.emplace(&m_image, m_antialiasing);
    }

    RgbImageView Finish() override
    {
        // The painter ends with the canvas; only then do the pixels hold the whole picture.
        m_canvas.reset();
        if (m_image.isNull())
            return {};
        return {m_image.width(), m_image.height(), static_cast<int>(m_image.bytesPerLine()), m_image.constBits()};
    }

private:
    int m_dotsPerMetre;
    QPainterCanvas::Antialiasing m_antialiasing;
    QImage m_image;
    std::optional<QPainterCanvas> m_canvas;
};

// What one band's thread ended with.
struct BandOutcome {
    bool cancelled = false;
    std::optional<std::string> warning;
    std::exception_ptr failure;
};

// Pictures of at most this many bytes are drawn in bands on several threads: each band beyond
// the first needs a picture of its own.
constexpr qsizetype MaxBandedBytes = 64LL << 20;
// Pictures of at most this many bytes in 32-bit pixels are painted so; larger ones in 24 bits.
constexpr qsizetype MaxFastFormatBytes = 256LL << 20;
constexpr int MaxBands = 4;        // chosen by the number of cores
constexpr int MaxAskedBands = 64;  // asked for by the caller
// Fewer rows than this a band are not worth a thread.
constexpr int MinBandRows = 64;

// A picture whose pixels are zero pages until written: a band's picture costs memory only for
// the rows its drawing reaches.
QImage LazyImage(QSize size, QImage::Format format)
{
    const qsizetype bitsPerLine = static_cast<qsizetype>(size.width()) * QImage::toPixelFormat(format).bitsPerPixel();
    const qsizetype bytesPerLine = (bitsPerLine + 31) / 32 * 4; // rows 32-bit aligned, as QImage keeps them
    void *pixels = std::calloc(static_cast<size_t>(bytesPerLine) * static_cast<size_t>(size.height()), 1);
    if (!pixels)
        return {};
    return QImage(static_cast<uchar *>(pixels), size.width(), size.height(), bytesPerLine, format, std::free, pixels);
}

// Copies `length` bytes a piece at a time, handing each piece of the source back to the system
// once copied (it reads as zeros afterwards), so that the copy never holds both in memory.
void MoveBytes(uchar *to, uchar *from, size_t length)
{
    constexpr size_t Piece = 1 << 20;
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    for (size_t done = 0; done < length;) {
        const size_t piece = std::min(Piece, length - done);
        std::memcpy(to + done, from + done, piece);
        const uintptr_t first = (reinterpret_cast<uintptr_t>(from + done) + page - 1) / page * page;
        const uintptr_t last = reinterpret_cast<uintptr_t>(from + done + piece) / page * page;
        if (last > first)
            ::madvise(reinterpret_cast<void *>(first), last - first, MADV_DONTNEED);
        done += piece;
    }
}

// A 32-bit picture whose pixels live in memory of our own, so that once drawn they can be packed
// into 24 bits where they lie: the picture is never held twice.
class PackablePicture {
public:
    PackablePicture(int width, int height)
        : m_width(width), m_height(height), m_bytesPerLine(static_cast<size_t>(width) * 4),
          m_pixels(static_cast<uchar *>(std::malloc(m_bytesPerLine * static_cast<size_t>(height))))
    {
    }
    PackablePicture(const PackablePicture &) = delete;
    PackablePicture &operator=(const PackablePicture &) = delete;
    ~PackablePicture() { std::free(m_pixels); }

    const uchar *Pixels() const { return m_pixels; }
    // A view for painting; it must be gone before Pack is called.
    QImage View() const
    {
        if (!m_pixels)
            return {};
        return QImage(m_pixels, m_width, m_height, static_cast<qsizetype>(m_bytesPerLine), QImage::Format_RGB32);
    }

    // The pixels as 24-bit RGB in rows of whole 32-bit words, as QImage keeps them. Each row and
    // each pixel moves to where it starts no later than before, so nothing is overwritten
    // before it is read.
    QImage Pack()
    {
        const size_t packedLine = (static_cast<size_t>(m_width) * 3 + 3) / 4 * 4;
        for (int y = 0; y < m_height; ++y) {
            PackRowToRgb24(m_pixels + static_cast<size_t>(y) * m_bytesPerLine, m_pixels + static_cast<size_t>(y) * packedLine,
                           m_width);
        }
        const size_t packedSize = packedLine * static_cast<size_t>(m_height);
        uchar *pixels = m_pixels;
        if (void *smaller = std::realloc(m_pixels, packedSize))
            pixels = static_cast<uchar *>(smaller);
        m_pixels = nullptr;
        return QImage(pixels, m_width, m_height, static_cast<qsizetype>(packedLine), QImage::Format_RGB888, std::free,
                      pixels);
    }

private:
    int m_width;
    int m_height;
    size_t m_bytesPerLine;
    uchar *m_pixels;
};

int BandCount(int asked, const QImage &image)
{
    if (asked > 0)
        return std::clamp(asked, 1, std::clamp(image.height(), 1, MaxAskedBands));
    if (image.sizeInBytes() > MaxBandedBytes)
        return 1;
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(std::min(cores, image.height() / MinBandRows), 1, MaxBands);
}

} // namespace

RenderedImage RenderDrawing(const DrawingDatabase &db, const RenderOptions &renderOptions, const ImageRenderOptions &options)
{
    RenderedImage result;
    if (options.plan) {
        result.plan = *options.plan;
        result.plan.error = CheckBitmapSize(result.plan.width, result.plan.height);
    } else {
        result.plan = PlanRender(db, renderOptions, options.request);
    }
    if (result.plan.error) {
        result.error = result.plan.error;
        return result;
    }
    // Qt paints 32-bit pixels fastest; a picture too large for a quarter more memory is painted
    // in the 24 bits it is stored in.
    const qsizetype pixels = static_cast<qsizetype>(result.plan.width) * result.plan.height;
    std::optional<PackablePicture> packable;
    QImage image;
    if (pixels * 4 <= MaxFastFormatBytes) {
        image = packable.emplace(result.plan.width, result.plan.height).View();
    } else {
        image = QImage(result.plan.width, result.plan.height, QImage::Format_RGB888);
    }
    if (image.isNull()) {
        result.error = "There is not enough memory for a picture of " + std::to_string(result.plan.width) + " x " +
                       std::to_string(result.plan.height) + " pixels.";
        return result;
    }
    // The view bitmap records the resolution its line weights were sized for.
    const int dotsPerMetre = static_cast<int>(options.screenDpi / 0.0254 + 0.5);
    const auto antialiasing = renderOptions.antialias ? QPainterCanvas::Antialiasing::On : QPainterCanvas::Antialiasing::Off;
    const int bandCount = BandCount(options.bands, image);
    // Band 0 is drawn into the picture itself, every other band into a picture of its own whose
    // rows of that band are copied over at the end.
    std::vector<QImage> bandImages(static_cast<size_t>(bandCount));
    for (int band = 1; band < bandCount; ++band) {
        bandImages[band] = LazyImage(image.size(), image.format());
        if (bandImages[band].isNull()) { // short of memory: one band after all
            bandImages.resize(1);
            break;
        }
    }
    const int bands = static_cast<int>(bandImages.size());
    const auto bandTop = [&](int band) { return static_cast<int>(static_cast<long long>(image.height()) * band / bands); };
    std::vector<BandOutcome> outcomes(static_cast<size_t>(bands));
    const auto drawBand = [&](int band) {
        QImage &target = band == 0 ? image : bandImages[band];
        target.setDotsPerMeterX(dotsPerMetre);
        target.setDotsPerMeterY(dotsPerMetre);
        QPainterCanvas canvas(&target, antialiasing);
        if (bands > 1)
            canvas.SetDrawnRows(bandTop(band), bandTop(band + 1));
        QImageModelBitmap modelBitmap(options.screenDpi, antialiasing);
        InstanceBudget budget;
        DrawContext ctx{db, renderOptions, result.plan.view, canvas};
        ctx.instanceBudget = &budget;
        ctx.modelBitmap = &modelBitmap;
        ctx.screenDpi = options.screenDpi;
        ctx.cancel = options.cancel;
        BandOutcome &outcome = outcomes[band];
        try {
            // Every band walks the whole drawing; the first reports the progress.
            RedrawDrawing(ctx, band == 0 ? options.progress : RenderProgressFn{});
        } catch (const RenderCancelled &) {
            outcome.cancelled = true;
        } catch (...) {
            outcome.failure = std::current_exception();
        }
        outcome.warning = budget.exhausted;
    };
    RunInParts(bands, drawBand);
    for (const BandOutcome &outcome : outcomes) {
        if (outcome.failure)
            std::rethrow_exception(outcome.failure);
        result.cancelled = result.cancelled || outcome.cancelled;
    }
    // Every band walks the same instances, so the first speaks for all.
    result.warning = outcomes[0].warning;
    for (int band = 1; band < bands && !result.cancelled; ++band) {
        const qsizetype offset = static_cast<qsizetype>(bandTop(band)) * image.bytesPerLine();
        const qsizetype length = static_cast<qsizetype>(bandTop(band + 1) - bandTop(band)) * image.bytesPerLine();
        MoveBytes(image.bits() + offset, bandImages[band].bits() + offset, static_cast<size_t>(length));
        bandImages[band] = QImage();
    }
    bandImages.clear();
    if (result.cancelled)
        return result;
    // A painter that had to copy the view would have drawn into the copy.
    if (packable && std::as_const(image).constBits() == packable->Pixels()) {
        image = QImage();
        image = packable->Pack();
        image.setDotsPerMeterX(dotsPerMetre);
        image.setDotsPerMeterY(dotsPerMetre);
    } else if (packable) {
        image.convertTo(QImage::Format_RGB888);
    }
    result.image = std::move(image);
    return result;
}

} // namespace corvane
