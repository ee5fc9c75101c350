#pragma once

#include "dxf/name_pool.h"

#include <cstdint>

namespace corvane {

class DrawingDatabase;
class DxfReader;
class ParseState;

// Block name of every record that lies outside block definitions.
inline constexpr std::string_view NoBlock = "NOBLOCK";

// Colour numbers with a meaning of their own.
inline constexpr int32_t ColourByBlock = 0;
inline constexpr int32_t ColourByLayer = 256;
// A true colour (group 420, 0x00RRGGBB) that is absent.
inline constexpr int32_t NoTrueColour = -1;

// What a parser works with: the shared reader, the database it fills and the state of the parse.
struct ParseContext {
    DxfReader &reader;
    DrawingDatabase &db;
    ParseState &state;
};

// The fields every entity record carries.
struct EntityCommon {
    int32_t colour = ColourByLayer; // 62
    int32_t trueColour = NoTrueColour; // 420, wins over the colour number when present
    int32_t lineWeight = -1;        // 370, hundredths of a millimetre; negative: by layer or default
    bool paperSpace = false;        // 67
    bool copied = false;            // made by a nested insert, not read from the file
    Name ownerHandle;               // 330
    Name layer;                     // 8, "0" when absent
    Name lineType;                  // 6, "BYLAYER" when absent
    Name blockName;                 // the block being defined when the record was appended
    // The record's place in the file: records read later have larger numbers. Copies keep their
    // original's. Drawing order among top-level records follows it where it matters (wipeouts).
    uint32_t order = 0;
};

// Starts a record's common fields at their defaults.
EntityCommon DefaultCommon(DrawingDatabase &db);

// A group 420 value as a true colour: its low 24 bits, red in the highest byte.
int32_t TrueColourOf(int32_t value);

// Takes the current pair when it is one of the groups all entities share (62, 420, 67, 330, 8, 6
// and the invisibility flag 60); returns false for any other group. Line weight (370) is left to the
// kinds that keep it.
bool ReadCommonGroup(ParseContext &ctx, EntityCommon &common, bool &invisible);

} // namespace corvane
