#pragma once

#include "render/canvas.h"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>

namespace corvane {

enum class MetafileFormat { Emf, Wmf };

// What a metafile's header says about the picture.
struct MetafileInfo {
    MetafileFormat format = MetafileFormat::Emf;
    // The picture's own size in pixels: an enhanced metafile's frame on the device it was made
    // for; a plain metafile's placeable box at its units per inch, taken at 96 pixels per inch
    // (the format has no pixel size of its own), or its window when it has no placeable header.
    int width = 0;
    int height = 0;
    std::string description; // enhanced metafiles only, UTF-8, its parts separated by " - "
};

// Whether the bytes start like an enhanced or a plain metafile.
std::optional<MetafileFormat> SniffMetafile(std::span<const uint8_t> header);

// The header alone; nothing when the bytes are not a metafile we can read.
std::optional<MetafileInfo> ProbeMetafile(std::span<const uint8_t> bytes);

// What playing a metafile met.
struct PlayReport {
    size_t records = 0;
    // Records of types the player does not draw, by type number (an enhanced metafile's record
    // type, a plain metafile's function number), with how often each occurred.
    std::map<uint32_t, size_t> unknown;
    // Records of known types whose contents could not be used (short, out of range).
    size_t damaged = 0;
    // Why playing stopped before the end record, with the byte offset; nothing when it did not.
    std::optional<std::string> error;
};

// The name of an unknown record of a report, such as "EMR_SETICMMODE" or "0x0FF1".
std::string RecordTypeName(MetafileFormat format, uint32_t type);

// Draws a metafile through `canvas` so that its frame fills `target`: every record becomes
// canvas calls in the target's pixels, so the picture stays sharp at any size. The records of
// the program's own writers and the common ones of other programs are played; records of other
// types are skipped and counted. Every count, offset and index in the file is checked against
// the bytes there are; a record that does not fit ends playing with an error, and what was
// drawn until then stays.
PlayReport PlayMetafile(std::span<const uint8_t> bytes, Canvas &canvas, const DeviceRect &target);

} // namespace corvane
