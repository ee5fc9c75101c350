#pragma once

#include "codecs/image_format.h"

#include <span>

namespace corvane {

// Every raster format the program reads or writes, one codec each.
std::span<const ImageCodec *const> ImageCodecs();

// The codec whose extensions include this one (with or without the dot, any case), or null.
const ImageCodec *FindCodecByExtension(std::string_view extension);

// The codec that recognises the file's first bytes, or null.
const ImageCodec *FindCodecByContent(std::span<const std::uint8_t> header);

} // namespace corvane
