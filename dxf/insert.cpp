/*
 * Places block points under inserts, reads INSERT records, and indexes the stored inserts by block
 * name. A placement scales a point, turns it about the origin by way of its polar form, then adds
 * the insertion point. TurnMemo caches turns, and because it calls the same Polar and TurnPolar,
 * its results match RotatePoint. ParseInsert converts degrees to radians, moves the insert into
 * its extrusion plane, stores it, and grows the entity box by the placed block box.
 * ParseNestedInsert only queues the insert on the parse state.
 */
#include "dxf/insert.h"

#include "dxf/block.h"
#include "dxf/drawing_database.h"
#include "dxf/parse_state.h"
#include "dxf/dxf_reader.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <span>

namespace corvane {

namespace {

// A point's polar form: its distance from the origin and its angle from the X axis.
void Polar(double x, double y, double &r, double &theta)
{
    // Clamping keeps the sign: a mirrored far point stays on its side of the origin.
    x = std::clamp(x, -1e30, 1e30);
    y = std::clamp(y, -1e30, 1e30);
    // After clamping, r is at most about 1.42e30, and its square of about 2e60 stays finite.
    r = std::sqrt(x * x + y * y);
    theta = 0;
    // The origin keeps theta at 0, and TurnPolar then returns (0, 0) for any angle.
    if (r != 0) {
        // Rounding can put x / r a hair beyond 1, where acos has no value.
        theta = std::acos(std::clamp(x / r, -1.0, 1.0));
        // acos gives [0, π], and the sign of y picks the lower half, so theta lies in [-π, π]; for
        // (0, -2), acos(0) is π/2 and theta becomes -π/2.
        if (y < 0)
            theta = -theta;
    }
}

// The point of polar form (r, theta) turned about the origin by `angle`.
void TurnPolar(double r, double theta, double angle, double &outX, double &outY)
{
    // A turn only adds to the angle: r = 2, theta = π/2 turned by π/2 gives about (-2, 0).
    outX = r * std::cos(theta + angle);
    outY = r * std::sin(theta + angle);
}

// Both coordinates of a point turned about the origin, by way of its polar form.
void Rotate(double x, double y, double angle, double &outX, double &outY)
{
    double r = 0, theta = 0;
    Polar(x, y, r, theta);
    TurnPolar(r, theta, angle, outX, outY);
}

} // namespace

// Both coordinates are computed and one is discarded, so asking for X and then Y costs two full
// turns.
double RotatePoint(double x, double y, double angle, Axis axis)
{
    double rx = 0, ry = 0;
    Rotate(x, y, angle, rx, ry);
    return axis == Axis::X ? rx : ry;
}

void TurnMemo::Turn(double x, double y, double angle, double &outX, double &outY)
{
    // Keys are raw bit patterns, so +0.0 and -0.0 are different keys, and a NaN matches its own
    // bits, where a floating-point == would always miss.
    const auto bx = std::bit_cast<uint64_t>(x);
    const auto by = std::bit_cast<uint64_t>(y);
    const auto ba = std::bit_cast<uint64_t>(angle);
    // Both 4096-entry tables are allocated on the first call only.
    if (!m_entries) {
        m_entries = std::make_unique<Entry[]>(size_t{1} << IndexBits);
        // Every entry starts as the turn of (0, 0) by 0, worked out, not assumed.
        double zeroX = 0, zeroY = 0;
        // The all-zero key bits are +0.0, so an untouched slot already answers a real question,
        // and its answer must be the computed one.
        Rotate(0.0, 0.0, 0.0, zeroX, zeroY);
        std::fill_n(m_entries.get(), size_t{1} << IndexBits, Entry{0, 0, 0, zeroX, zeroY});
        m_polar = std::make_unique<PolarEntry[]>(size_t{1} << IndexBits);
        double zeroR = 0, zeroTheta = 0;
        Polar(0.0, 0.0, zeroR, zeroTheta);
        std::fill_n(m_polar.get(), size_t{1} << IndexBits, PolarEntry{0, 0, zeroR, zeroTheta});
    }
    // A multiplicative mix of the three: block points of nearby values and the few angles of a
    // drawing spread over the whole table.
    uint64_t h = bx * 0x9E3779B97F4A7C15ull;
    h = (h ^ (h >> 29) ^ by) * 0xBF58476D1CE4E5B9ull;
    h = (h ^ (h >> 31) ^ ba) * 0x94D049BB133111EBull;
    // The top 12 bits of the mix pick one slot; a miss overwrites whatever question held that
    // slot.
    Entry &entry = m_entries[h >> (64 - IndexBits)];
    if (entry.x != bx || entry.y != by || entry.angle != ba) {
        // A point of a block placed at several angles keeps its polar form.
        uint64_t p = (bx * 0x9E3779B97F4A7C15ull ^ by) * 0xBF58476D1CE4E5B9ull;
        PolarEntry &polar = m_polar[p >> (64 - IndexBits)];
        if (polar.x != bx || polar.y != by) {
            Polar(x, y, polar.r, polar.theta);
            polar.x = bx;
            polar.y = by;
        }
        TurnPolar(polar.r, polar.theta, angle, entry.outX, entry.outY);
        entry.x = bx;
        entry.y = by;
        entry.angle = ba;
    }
    // Hit or miss, the answer is read from the entry, which the miss branch has just filled.
    outX = entry.outX;
    outY = entry.outY;
}

void GrowByPlacedBox(Box &into, const Box &box, const InsertPlacement &placement)
{
    // Placement is affine, so the four placed corners bound the whole placed box even after a
    // turn.
    for (const auto &[x, y] : {std::pair{box.minX, box.minY}, std::pair{box.maxX, box.minY},
                              std::pair{box.minX, box.maxY}, std::pair{box.maxX, box.maxY}}) {
        double px = 0, py = 0;
        InsertTransform(placement, x, y, px, py);
        into.Grow(px, py);
    }
}

void InsertTransform(const InsertPlacement &p, double x, double y, double &outX, double &outY)
{
    double rx = 0, ry = 0;
    // Scaling comes before the turn: (1, 0) with scaleX 2, rotation π/2 and insertion (10, 0)
    // becomes (2, 0), then about (0, 2), then (10, 2).
    Rotate(x * p.scaleX, y * p.scaleY, p.rotation, rx, ry);
    outX = rx + p.insertX;
    outY = ry + p.insertY;
}

void InsertTransform(const InsertPlacement &p, double x, double y, double &outX, double &outY, TurnMemo &turns)
{
    double rx = 0, ry = 0;
    // TurnMemo::Turn yields the same bits as Rotate, so this overload and the one above agree
    // exactly.
    turns.Turn(x * p.scaleX, y * p.scaleY, p.rotation, rx, ry);
    outX = rx + p.insertX;
    outY = ry + p.insertY;
}

void PlaceInsertInPlane(InsertPlacement &placement, const Ocs &ocs, double elevation)
{
    if (ocs.IsWorld())
        return;
    // The insertion point goes through the plane with the elevation as its height, and only X and
    // Y are kept.
    ocs.ToWorld(placement.insertX, placement.insertY, elevation, placement.insertX, placement.insertY);
    if (!ocs.IsConformal())
        return;
    // The plane's projection is a turn, or a mirror of X followed by a turn (the direction the
    // plane's -X axis shows); a turn after the mirror runs the other way.
    if (ocs.Mirrors()) {
        // Negating scaleX mirrors the block; with XAxisAngle 0 and rotation π/6 the new rotation
        // is 5π/6, and remainder keeps it in [-π, π].
        placement.scaleX = -placement.scaleX;
        placement.rotation = std::remainder(ocs.XAxisAngle() + 3.14159265358979323846 - placement.rotation,
                                            2 * 3.14159265358979323846);
    } else {
        // For example, a rotation of 3π/2 plus an X axis angle of π is 5π/2, which reduces to π/2.
        placement.rotation = std::remainder(placement.rotation + ocs.XAxisAngle(), 2 * 3.14159265358979323846);
    }
}

InsertArray InsertArray::Of(int32_t columnCount, int32_t rowCount, double columnSpacing, double rowSpacing)
{
    constexpr int MaxCells = 1'000'000;
    InsertArray array;
    array.columns = std::clamp<int32_t>(columnCount, 1, MaxCells);
    // Rows are capped by what the columns leave, so the product stays at most a million and fits
    // an int; 2000 by 2000 becomes 2000 by 500.
    array.rows = std::clamp<int32_t>(rowCount, 1, MaxCells / array.columns);
    array.columnSpacing = columnSpacing;
    array.rowSpacing = rowSpacing;
    return array;
}

InsertPlacement InsertArray::Cell(const InsertPlacement &base, int index) const
{
    // Cell 0 returns the base exactly, with no cosine or sine rounding added.
    if (index == 0)
        return base;
    // Cells run row by row: with 3 columns, index 7 is column 1, row 2.
    const double dx = (index % columns) * columnSpacing;
    const double dy = (index / columns) * rowSpacing;
    InsertPlacement cell = base;
    // The offset turns with the insert but is not scaled, so spacing is measured in drawing units
    // along the turned axes.
    cell.insertX += dx * std::cos(base.rotation) - dy * std::sin(base.rotation);
    cell.insertY += dx * std::sin(base.rotation) + dy * std::cos(base.rotation);
    return cell;
}

Insert &InsertList::Append(Insert insert)
{
    Insert &stored = EntityList<Insert>::Append(std::move(insert));
    // The new insert's position is Size() - 1, and positions in each block's list rise in list
    // order.
    m_byBlock[stored.insertedBlock.View()].push_back(Size() - 1);
    return stored;
}

void InsertList::IndexFrom(size_t first)
{
    // Indexes the entries moved in by AppendAllOf, from the first moved position on.
    for (size_t position = first; position < Size(); ++position)
        m_byBlock[(*this)[position].insertedBlock.View()].push_back(position);
}

void InsertList::FreeAll()
{
    // The index is cleared together with the entries, so no stored position can outlive its
    // insert.
    m_byBlock.clear();
    EntityList<Insert>::FreeAll();
}

std::span<const size_t> InsertList::InsertsOf(std::string_view block) const
{
    const auto found = m_byBlock.find(block);
    return found == m_byBlock.end() ? std::span<const size_t>() : std::span<const size_t>(found->second);
}

std::span<const size_t> InsertsDrawing(const InsertList &inserts, std::string_view name, bool drawDimensionBlocks)
{
    if (!drawDimensionBlocks && IsDimensionBlockName(name))
        return {};
    return inserts.InsertsOf(name);
}

void ParseInsert(ParseContext &ctx)
{
    DxfReader &r = ctx.reader;
    DrawingDatabase &db = ctx.db;
    ParseState &ps = ctx.state;
    // Per-insert parse state is reset first, so an earlier insert's box or attribute suppression
    // does not carry over.
    ps.entityBox.Reset();
    ps.attributeSuppression = false;
    Insert insert;
    // Defaults for records that omit codes 8 and 6; a repeated group code keeps its last value.
    insert.layer = db.names.Intern("0");
    insert.lineType = db.names.Intern("BYLAYER");
    insert.order = db.NextRecordOrder();
    bool invisible = false;
    bool attributesFollow = false;
    double degrees = 0;
    Extrusion extrusion;
    double elevation = 0;
    r.ReadRecordGroups("an INSERT entity", [&](int code) {
        switch (code) {
        case 2: insert.insertedBlock = db.names.Intern(r.Value()); break;
        case 330: insert.ownerHandle = db.names.Intern(r.Value()); break;
        case 67: insert.paperSpace = r.ValueBool(); break;
        case 10: insert.placement.insertX = r.ValueDouble(); break;
        case 20: insert.placement.insertY = r.ValueDouble(); break;
        case 41: insert.placement.scaleX = r.ValueDouble(); break;
        case 42: insert.placement.scaleY = r.ValueDouble(); break;
        case 50: degrees = r.ValueDouble(); break;
        case 70: insert.columnCount = r.ValueInt(); break;
        case 71: insert.rowCount = r.ValueInt(); break;
        case 44: insert.columnSpacing = r.ValueDouble(); break;
        case 45: insert.rowSpacing = r.ValueDouble(); break;
        case 62: insert.colour = r.ValueInt(); break;
        case 420: insert.trueColour = TrueColourOf(r.ValueInt()); break;
        case 8: insert.layer = db.names.Intern(r.Value()); break;
        case 6: insert.lineType = db.names.Intern(r.Value()); break;
        case 60: invisible = r.ValueBool(); break;
        case 66: attributesFollow = r.ValueBool(); break;
        case 30: elevation = r.ValueDouble(); break;
        case 210: case 220: case 230: extrusion.Take(code, r.ValueDouble()); break;
        default: break;
        }
    });
    // For example, 90 degrees becomes about 1.5708 radians.
    insert.placement.rotation = degrees * 3.1415926536 * (1.0 / 180);
    // The plane is applied only after all groups are read, because the extrusion and elevation may
    // follow the point.
    PlaceInsertInPlane(insert.placement, Ocs(extrusion), elevation);
    if (invisible) {
        // The attributes of an invisible insert are hidden with it.
        ps.attributeSuppression = attributesFollow;
        // An invisible insert is returned before Append, so it is never stored and adds nothing to
        // the extents.
        return;
    }
    const Insert &stored = db.inserts.Append(std::move(insert));
    // The extents take the block's box placed by the insert, for every corner cell of an array.
    if (FindBlockByName(db.blocks, stored.insertedBlock) && db.blocks.Current().box.IsComplete()) {
        const Box box = db.blocks.Current().box;
        const InsertArray array = ArrayOf(stored);
        // These are the first and last cells of the first and last rows; cell offsets are linear
        // in column and row, so they bound every cell. A 3-by-2 array gives 0, 2, 3 and 5.
        const int corners[] = {0, array.columns - 1, array.Cells() - array.columns, array.Cells() - 1};
        // A single cell checks only index 0, where all four corners would repeat it.
        for (const int cell : std::span(corners, array.Cells() == 1 ? 1 : 4)) {
            const InsertPlacement placement = array.Cell(stored.placement, cell);
            GrowByPlacedBox(ps.entityBox, box, placement);
        }
    }
}

void ParseNestedInsert(ParseContext &ctx)
{
    DxfReader &r = ctx.reader;
    DrawingDatabase &db = ctx.db;
    ParseState &ps = ctx.state;
    ps.entityBox.Reset();
    NestedInsert nested;
    // The enclosing block and its base point are taken from the block being read, so the copy made
    // later can be placed into it.
    nested.enclosingBlock = ps.currentBlockName;
    nested.enclosingBaseX = ps.blockBaseX;
    nested.enclosingBaseY = ps.blockBaseY;
    double degrees = 0;
    Extrusion extrusion;
    double elevation = 0;
    int32_t columns = 1, rows = 1;
    double columnSpacing = 0, rowSpacing = 0;
    r.ReadRecordGroups("an INSERT entity", [&](int code) {
        switch (code) {
        case 2: nested.insertedBlock = db.names.Intern(r.Value()); break;
        case 10: nested.placement.insertX = r.ValueDouble(); break;
        case 20: nested.placement.insertY = r.ValueDouble(); break;
        case 41: nested.placement.scaleX = r.ValueDouble(); break;
        case 42: nested.placement.scaleY = r.ValueDouble(); break;
        case 50: degrees = r.ValueDouble(); break;
        case 70: columns = r.ValueInt(); break;
        case 71: rows = r.ValueInt(); break;
        case 44: columnSpacing = r.ValueDouble(); break;
        case 45: rowSpacing = r.ValueDouble(); break;
        case 30: elevation = r.ValueDouble(); break;
        case 210: case 220: case 230: extrusion.Take(code, r.ValueDouble()); break;
        default: break;
        }
    });
    nested.placement.rotation = degrees * 3.1415926536 * (1.0 / 180);
    PlaceInsertInPlane(nested.placement, Ocs(extrusion), elevation);
    // Nested inserts always go through InsertArray::Of, which raises counts below 1 to 1 and caps
    // the cell total.
    nested.array = InsertArray::Of(columns, rows, columnSpacing, rowSpacing);
    ps.nestedInserts.push_back(std::move(nested));
}

} // namespace corvane
