#pragma once

#include "dxf/box.h"
#include "dxf/entity_common.h"
#include "dxf/entity_list.h"
#include "dxf/ocs.h"

#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

namespace corvane {

// Rotates the point (x, y) about the origin by `angle` radians and returns the coordinate on the
// requested axis. Coordinates beyond 1e30 are clamped first so that the squares stay finite.
enum class Axis { X, Y };
double RotatePoint(double x, double y, double angle, Axis axis);

// Where a block point lands under an insert: scale, then rotate about the block's base point
// (already subtracted from block coordinates), then move to the insertion point.
struct InsertPlacement {
    double insertX = 0;
    double insertY = 0;
    double scaleX = 1;
    double scaleY = 1;
    double rotation = 0; // radians
};
void InsertTransform(const InsertPlacement &placement, double x, double y, double &outX, double &outY);

// Point turns worked out lately, remembered by the point and the angle. The instances of a block
// placed alike (the same scale and turn) turn the very same block points, and each turn by the
// polar form costs a square root, an arc cosine, a sine and a cosine; a remembered one is looked
// up. The polar forms are remembered by the point alone: a block placed at other angles needs
// only the sine and cosine. Hit or miss, the coordinates are those RotatePoint gives, to the
// bit. Not to be shared between threads: every drawing pass keeps its own.
class TurnMemo {
public:
    void Turn(double x, double y, double angle, double &outX, double &outY);

private:
    struct Entry {
        uint64_t x, y, angle; // the bits of the question
        double outX, outY;
    };
    static constexpr int IndexBits = 12; // 4096 entries, 160 KB (and 128 KB of polar forms):
                                         // drawings of many block instances still find over two
                                         // thirds of their turns here
    std::unique_ptr<Entry[]> m_entries;  // made when first asked
    // The polar forms of the points turned lately, which the turn of a point by another angle
    // starts from.
    struct PolarEntry {
        uint64_t x, y; // the bits of the point
        double r, theta;
    };
    std::unique_ptr<PolarEntry[]> m_polar;
};

// InsertTransform, with the turn looked up in `turns` when it was worked out before.
void InsertTransform(const InsertPlacement &placement, double x, double y, double &outX, double &outY,
                     TurnMemo &turns);

// Grows `into` by the four corners of a block's box as the placement puts them.
void GrowByPlacedBox(Box &into, const Box &box, const InsertPlacement &placement);

// An insert of another plane (its extrusion), seen from above: its insertion point placed in the
// plane, and its block turned with the plane's X axis; seen from below the block is mirrored and
// its turn reversed. On a tilted plane only the insertion point moves.
void PlaceInsertInPlane(InsertPlacement &placement, const Ocs &ocs, double elevation);

// One INSERT met outside block definitions (and the inserts dimensions and leaders place). Its
// block's entities are drawn once for every insert of the block, and once for every cell of an
// insert with columns and rows.
// The members are ordered by size, so that a drawing of many inserts wastes no padding.
struct Insert {
    Name insertedBlock;        // 2
    Name ownerHandle;          // 330
    InsertPlacement placement; // 10, 20, 41, 42, 50 (radians)
    double columnSpacing = 0;  // 44
    double rowSpacing = 0;     // 45
    Name layer;                // 8
    Name lineType;             // 6
    int32_t columnCount = 1;   // 70
    int32_t rowCount = 1;      // 71
    int32_t colour = ColourByLayer; // 62
    int32_t trueColour = NoTrueColour; // 420
    uint32_t order = 0;        // the place in the file, as EntityCommon::order
    bool paperSpace = false;   // 67
    bool generated = false;    // made by the reader for a dimension, a leader arrow or a table
};

// The cells of an array insert: counts below 1 count as 1, and a hostile file cannot make one
// insert stand for more than a million copies.
struct InsertArray {
    int columns = 1;
    int rows = 1;
    double columnSpacing = 0;
    double rowSpacing = 0;

    static InsertArray Of(int32_t columnCount, int32_t rowCount, double columnSpacing, double rowSpacing);
    int Cells() const { return columns * rows; }
    // The placement of one cell: the base placement moved along the insert's rotated axes.
    InsertPlacement Cell(const InsertPlacement &base, int index) const;
};
// Drawing walks this for every record of a block at every insert: the many inserts that place
// one copy take the short way.
inline InsertArray ArrayOf(const Insert &insert)
{
    if (insert.columnCount <= 1 && insert.rowCount <= 1)
        return {1, 1, insert.columnSpacing, insert.rowSpacing};
    return InsertArray::Of(insert.columnCount, insert.rowCount, insert.columnSpacing, insert.rowSpacing);
}

// The INSERT list, with an index by block name for the draw-time walk.
class InsertList : private EntityList<Insert> {
public:
    using EntityList<Insert>::IsEmpty;
    using EntityList<Insert>::Size;
    using EntityList<Insert>::Rewind;
    using EntityList<Insert>::Next;
    using EntityList<Insert>::HasCursor;
    using EntityList<Insert>::CursorIndex;
    using EntityList<Insert>::SetCursor;
    using EntityList<Insert>::Current;
    using EntityList<Insert>::operator[];
    using EntityList<Insert>::begin;
    using EntityList<Insert>::end;

    Insert &Append(Insert insert);
    // Appends every insert of `from`, each after adjust(insert), to the list and its index;
    // `from` ends empty.
    template <typename Adjust>
    void AppendAllOf(InsertList &from, Adjust &&adjust)
    {
        const size_t first = Size();
        EntityList<Insert>::AppendAllOf(from, std::forward<Adjust>(adjust));
        from.m_byBlock.clear();
        IndexFrom(first);
    }
    void FreeAll();
    // The positions of the inserts of one block, in list order; empty for a block never inserted.
    std::span<const size_t> InsertsOf(std::string_view block) const;

private:
    void IndexFrom(size_t first);

    std::unordered_map<std::string_view, std::vector<size_t>> m_byBlock;
};

// The inserts that draw the block `name`, in list order: none for a dimension block ("*D...")
// when dimension blocks are switched off.
std::span<const size_t> InsertsDrawing(const InsertList &inserts, std::string_view name, bool drawDimensionBlocks);

// An INSERT outside block definitions: stored, and drawn through its block at drawing time.
void ParseInsert(ParseContext &ctx);
// An INSERT inside a block definition: its block's contents are copied into the enclosing block
// once every block has been read (see nested_inserts.h).
void ParseNestedInsert(ParseContext &ctx);

} // namespace corvane
