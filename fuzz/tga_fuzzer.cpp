// Targa pictures.
#include "codecs/tga_codec.h"
#include "fuzz/fuzz_check.h"

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    (void)IsTgaHeader(bytes);
    QImage image;
    ImageResolution resolution;
    // Round trip only on input the decoder accepts; the size must survive writing and reading.
    if (DecodeTga(bytes, image, resolution).Ok()) {
        WriteParameters parameters;
        // The description reaches the writer. Its result is passed on, so a refusal with a reason
        // ends the check.
        parameters.description = "fuzz";
        fuzz::CheckRoundTrip(
            image, DecodeTga,
            [&](const QImage &picture, std::vector<std::uint8_t> &out) { return EncodeTga(picture, parameters, out); },
            image.size());
    }
    return 0;
}
