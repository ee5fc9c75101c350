// The portable any-maps, plain and raw.
#include "codecs/pnm_codec.h"
#include "fuzz/fuzz_check.h"

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    (void)IsPnmHeader(bytes);
    QImage image;
    ImageResolution resolution;
    if (DecodePnm(bytes, image, resolution).Ok()) {
        // Round trip only on input the decoder accepts.
        WriteParameters parameters;
        // The description holds a line break, so the writer's handling of a multi-line description
        // runs, and its output must still decode.
        parameters.description = "fuzz\nline";
        fuzz::CheckRoundTrip(image, DecodePnm,
                             [&](const QImage &picture, std::vector<std::uint8_t> &out) {
                                 // The writer is asked for the any-map kind and returns bytes
                                 // directly, so the lambda reports success itself.
                                 out = EncodePnm(picture, PnmKind::AnyMap, parameters);
                                 return CodecResult{};
                             },
                             image.size());
    }
    return 0;
}
