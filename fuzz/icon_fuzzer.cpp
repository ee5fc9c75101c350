// Icons and cursors: the directory, bitmap entries with their masks, and PNG entries.
#include "codecs/icon_codec.h"
#include "fuzz/fuzz_check.h"

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    QImage image;
    ImageResolution resolution;
    if (DecodeIcon(bytes, image, resolution).ok())
        fuzz::CheckRoundTrip(image, DecodeIcon,
                             [](const QImage &picture) { return EncodeIcon(picture, IconKind::Icon, {}); },
                             IconSizeFor(image.size()));
    return 0;
}
