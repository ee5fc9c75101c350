#pragma once

// What every fuzz target checks beyond "no crash": a decoded picture is whole, and writing it
// again and reading that back gives a picture of the same size. A failed check aborts, so that
// libFuzzer keeps the input.

#include "codecs/image_format.h"

#include <QImage>

#include <cstdio>
#include <cstdlib>

namespace corvane::fuzz {

inline void Require(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

// `decode(bytes, image, resolution)` must succeed on the bytes `encode(image, bytes)` gives,
// unless the writer refuses the picture with a reason (an OS/2 bitmap taller than 65535).
template <typename Decode, typename Encode>
void CheckRoundTrip(const QImage &image, Decode &&decode, Encode &&encode, QSize expectedSize)
{
    Require(!image.isNull() && image.width() > 0 && image.height() > 0, "a decoded picture has pixels");
    std::vector<std::uint8_t> bytes;
    if (const CodecResult encoded = encode(image, bytes); !encoded.Ok()) {
        Require(!encoded.Message().empty(), "a refusal says why");
        return;
    }
    QImage again;
    ImageResolution resolution;
    const CodecResult result = decode(std::span<const std::uint8_t>(bytes), again, resolution);
    if (!result.Ok())
        std::fprintf(stderr, "%s\n", result.Message().c_str());
    Require(result.Ok(), "what we write we read");
    Require(again.size() == expectedSize, "the size survives writing and reading");
}

} // namespace corvane::fuzz
