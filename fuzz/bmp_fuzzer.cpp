// BMP files, and device-independent bitmaps as icons hold them.
#include "codecs/bmp_codec.h"
#include "fuzz/fuzz_check.h"

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    (void)ProbeBmp(bytes);
    QImage image;
    ImageResolution resolution;
    // Round trips run only on input the decoder accepts. Each of the four pairings of Windows or
    // OS/2 layout with no compression or RLE is written and read back, and must give the decoded
    // size unless the writer refuses with a reason.
    if (DecodeBmp(bytes, image, resolution).Ok()) {
        for (BmpVariant variant : {BmpVariant::Windows, BmpVariant::Os2}) {
            for (BmpCompression compression : {BmpCompression::None, BmpCompression::Rle}) {
                // The parameters are fresh for each pairing, so only the variant and compression
                // differ between the four writes.
                WriteParameters parameters;
                parameters.bmpVariant = variant;
                parameters.bmpCompression = compression;
                fuzz::CheckRoundTrip(image, DecodeBmp,
                                     [&](const QImage &picture, std::vector<std::uint8_t> &out) {
                                         // The resolution read from the input goes back to the
                                         // writer, so whatever values it carries reach the
                                         // encoder.
                                         return EncodeBmp(picture, resolution, parameters, out);
                                     },
                                     image.size());
            }
        }
    }
    // The bytes after the first 14 are read as a bare bitmap with an icon's mask; the check keeps
    // that tail at least one byte long. Only a crash counts, so the result is dropped.
    if (size > 14) {
        QImage icon;
        (void)DecodeDib(bytes.subspan(14), DibKind::IconWithMask, icon, resolution);
    }
    return 0;
}
