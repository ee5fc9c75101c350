// Wireless bitmaps.
#include "codecs/wbmp_codec.h"
#include "fuzz/fuzz_check.h"

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    QImage image;
    ImageResolution resolution;
    // Round trip only after a successful decode; the picture read back must keep the decoded size.
    if (DecodeWbmp(bytes, image, resolution).Ok())
        fuzz::CheckRoundTrip(image, DecodeWbmp,
                             [](const QImage &picture, std::vector<std::uint8_t> &out) {
                                 // The writer gets default parameters and returns bytes, not a
                                 // result, so the lambda reports success itself.
                                 out = EncodeWbmp(picture, {});
                                 return CodecResult{};
                             },
                             image.size());
    return 0;
}
