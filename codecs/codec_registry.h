#pragma once

#include "codecs/image_format.h"

#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace corvane {

// Every raster format the program reads or writes, one codec each, in the order of the save
// dialog's list.
std::span<const ImageCodec *const> ImageCodecs();

// The codec whose extensions include this one (with or without the dot, any case), or null.
const ImageCodec *FindCodecByExtension(std::string_view extension);

// The codec that can read a file starting with these bytes, or null.
const ImageCodec *FindCodecByContent(std::span<const std::uint8_t> header);

// The codec to read a file with: the one its extension names when that one can read and
// recognises the first bytes; otherwise the one the first bytes belong to (a PNG named .jpg is
// read as PNG); otherwise the extension's reader, which then explains what is wrong; null when
// nothing can read the file.
const ImageCodec *FindReaderFor(const std::filesystem::path &path, std::span<const std::uint8_t> header);

// One line of the list of formats ("corvane --formats").
struct FormatRow {
    std::string name;
    bool read = false;
    bool write = false;
    bool pages = false; // several pages are read, or pages are added to an existing file
    std::vector<std::string> extensions;
};

std::vector<FormatRow> FormatRows();

// The rows as a table for a terminal: name, read, write, pages, extensions.
std::string FormatTableText();

} // namespace corvane
