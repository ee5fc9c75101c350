// Icons and cursors: the directory, bitmap entries with their masks, and PNG entries.
#include "codecs/icon_codec.h"
#include "fuzz/fuzz_check.h"

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    QImage image;
    ImageResolution resolution;
    // Round trip only after a successful decode. The size expected back is what IconSizeFor gives
    // for the decoded size, not the decoded size itself.
    if (DecodeIcon(bytes, image, resolution).Ok())
        fuzz::CheckRoundTrip(image, DecodeIcon,
                             [](const QImage &picture, std::vector<std::uint8_t> &out) {
                                 // The picture is written as an icon, not a cursor, with default
                                 // parameters. The writer returns bytes rather than a result, so
                                 // the lambda reports success itself.
                                 out = EncodeIcon(picture, IconKind::Icon, {});
                                 return CodecResult{};
                             },
                             IconSizeFor(image.size()));
    return 0;
}
