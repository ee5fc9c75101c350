#include "codecs/codec_registry.h"

#include "codecs/png_codec.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace corvane {

namespace {

const PngCodec Png;

const std::array<const ImageCodec *, 1> Codecs = {&Png};

} // namespace

std::span<const ImageCodec *const> ImageCodecs() { return Codecs; }

const ImageCodec *FindCodecByExtension(std::string_view extension)
{
    if (!extension.empty() && extension.front() == '.')
        extension.remove_prefix(1);
    std::string lower(extension);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const ImageCodec *codec : Codecs) {
        const auto names = codec->extensions();
        if (std::find(names.begin(), names.end(), lower) != names.end())
            return codec;
    }
    return nullptr;
}

const ImageCodec *FindCodecByContent(std::span<const std::uint8_t> header)
{
    for (const ImageCodec *codec : Codecs) {
        if (codec->sniff(header))
            return codec;
    }
    return nullptr;
}

} // namespace corvane
