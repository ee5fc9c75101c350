// PCX pictures.
#include "codecs/pcx_codec.h"
#include "fuzz/fuzz_check.h"

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    (void)ProbePcx(bytes);
    QImage image;
    ImageResolution resolution;
    // Both RLE and uncompressed output are written from the same decoded picture, and each must
    // read back at the decoded size.
    if (DecodePcx(bytes, image, resolution).Ok()) {
        for (PcxCompression compression : {PcxCompression::Rle, PcxCompression::None}) {
            WriteParameters parameters;
            // Parameters are fresh for each pass, so only the compression changes between the two
            // writes.
            parameters.pcxCompression = compression;
            fuzz::CheckRoundTrip(image, DecodePcx,
                                 [&](const QImage &picture, std::vector<std::uint8_t> &out) {
                                     // The decoded resolution is passed back to the writer, so the
                                     // values read from the input reach it.
                                     return EncodePcx(picture, resolution, parameters, out);
                                 },
                                 image.size());
        }
    }
    return 0;
}
