#include "dxf/polyline.h"

#include "dxf/drawing_database.h"
#include "dxf/parse_state.h"
#include "dxf/dxf_reader.h"

#include <cmath>
#include <cstdlib>
#include <utility>

namespace corvane {

namespace {

// POLYLINE header flags (group 70).
constexpr int32_t Closed = 1; // a polyline, or a polygon mesh in its M direction
constexpr int32_t Polyline3D = 8;
constexpr int32_t PolygonMesh = 16;
constexpr int32_t ClosedInN = 32;
constexpr int32_t PolyfaceMesh = 64;

// VERTEX flags (group 70): a polyface mesh's points carry both, its faces only the first.
constexpr int32_t VertexOfPolyface = 128;
constexpr int32_t VertexOfMesh = 64;

// One VERTEX as read, before the header's kind decides what it stands for.
struct RawVertex {
    MyPoint point;
    int32_t flags = 0;
    int32_t faceIndices[4] = {0, 0, 0, 0}; // 71..74 of a polyface face record
};

bool IsFaceRecord(const RawVertex &v) { return (v.flags & VertexOfPolyface) && !(v.flags & VertexOfMesh); }

// A closed chain repeats its first vertex at the end, as the drawer expects.
void CloseChain(std::vector<MyPoint> &chain)
{
    if (!chain.empty())
        chain.push_back({chain.front().x, chain.front().y, 0});
}

// One closed chain per face. Face corners are 1-based indices into the mesh's points; a negative
// index marks the edge from that corner as invisible, which a chain cannot express, so it is
// drawn; 0 marks an unused corner, and an index beyond the points is dropped.
std::vector<std::vector<MyPoint>> PolyfaceChains(const std::vector<RawVertex> &raw)
{
    std::vector<MyPoint> points;
    for (const RawVertex &v : raw) {
        if (!IsFaceRecord(v))
            points.push_back({v.point.x, v.point.y, 0});
    }
    std::vector<std::vector<MyPoint>> chains;
    for (const RawVertex &v : raw) {
        if (!IsFaceRecord(v))
            continue;
        std::vector<MyPoint> face;
        for (const int32_t index : v.faceIndices) {
            const int64_t corner = std::abs(static_cast<int64_t>(index));
            if (corner >= 1 && corner <= static_cast<int64_t>(points.size()))
                face.push_back(points[static_cast<size_t>(corner - 1)]);
        }
        if (face.size() < 2)
            continue;
        CloseChain(face);
        chains.push_back(std::move(face));
    }
    return chains;
}

// One chain per grid line of an M x N mesh given row by row: the M rows of N vertices, then the
// N columns of M vertices. Lines of a single vertex draw nothing and are left out.
std::vector<std::vector<MyPoint>> PolygonMeshChains(const std::vector<RawVertex> &raw, size_t m, size_t n,
                                                    int32_t flags)
{
    std::vector<std::vector<MyPoint>> chains;
    auto at = [&](size_t row, size_t column) {
        const MyPoint &p = raw[row * n + column].point;
        return MyPoint{p.x, p.y, 0};
    };
    if (n >= 2) {
        for (size_t row = 0; row < m; ++row) {
            std::vector<MyPoint> line;
            line.reserve(n + 1);
            for (size_t column = 0; column < n; ++column)
                line.push_back(at(row, column));
            if (flags & ClosedInN)
                CloseChain(line);
            chains.push_back(std::move(line));
        }
    }
    if (m >= 2) {
        for (size_t column = 0; column < n; ++column) {
            std::vector<MyPoint> line;
            line.reserve(m + 1);
            for (size_t row = 0; row < m; ++row)
                line.push_back(at(row, column));
            if (flags & Closed)
                CloseChain(line);
            chains.push_back(std::move(line));
        }
    }
    return chains;
}

} // namespace

void ParsePolyline(ParseContext &ctx)
{
    DxfReader &r = ctx.reader;
    DrawingDatabase &db = ctx.db;
    ParseState &ps = ctx.state;
    MPolyline polyline;
    static_cast<EntityCommon &>(polyline) = DefaultCommon(db);
    bool invisible = false;
    int32_t flags = 0;
    int32_t meshM = 0;
    int32_t meshN = 0;
    std::vector<RawVertex> raw;
    Extrusion extrusion;
    double elevation = 0; // the Z of the header's elevation point
    ps.entityBox.Reset();

    for (;;) {
        r.ReadPair();
        if (r.AtGroupZero()) {
            // SEQEND ends the polyline; any other entity means the file left SEQEND out, and the
            // polyline ends there so that entity is still read as itself.
            if (r.Value() != "VERTEX")
                break;
            // A VERTEX starts at X and Y 0 in file terms, should its 10 or 20 be missing.
            raw.push_back({{-ps.blockBaseX, -ps.blockBaseY, 0}});
        }
        if (!r.HasPair())
            r.Fail(DxfErrorKind::Truncated, "the file ends inside a POLYLINE entity");
        const bool inVertex = !raw.empty();
        switch (r.GroupCode()) {
        case 0:
            break;
        case 70:
            // The header's flags say what the polyline is; a VERTEX's own flags only tell mesh
            // points from face records.
            if (inVertex)
                raw.back().flags = r.ValueInt();
            else
                flags = r.ValueInt();
            break;
        case 71:
        case 72:
        case 73:
        case 74:
            // In the header, 71 and 72 give a polygon mesh's M and N; in a face record the four
            // groups are its corners.
            if (inVertex)
                raw.back().faceIndices[r.GroupCode() - 71] = r.ValueInt();
            else if (r.GroupCode() == 71)
                meshM = r.ValueInt();
            else if (r.GroupCode() == 72)
                meshN = r.ValueInt();
            break;
        // The header's 10 and 20 are only an elevation point: coordinates count inside a VERTEX,
        // and reading either clears the bulge, so a 42 counts only after both.
        case 10:
            if (inVertex) {
                raw.back().point.x = r.ValueDouble() - ps.blockBaseX;
                raw.back().point.bulge = 0;
            }
            break;
        case 20:
            if (inVertex) {
                raw.back().point.y = r.ValueDouble() - ps.blockBaseY;
                raw.back().point.bulge = 0;
            }
            break;
        case 42:
            if (inVertex)
                raw.back().point.bulge = r.ValueDouble();
            break;
        case 30:
            if (!inVertex)
                elevation = r.ValueDouble();
            break;
        case 210:
        case 220:
        case 230:
            if (!inVertex)
                extrusion.Take(r.GroupCode(), r.ValueDouble());
            break;
        case 40:
            // The last start width read wins, a VERTEX's over the header's.
            polyline.width = static_cast<float>(r.ValueDouble());
            break;
        default:
            // Likewise a VERTEX's layer, colour or line type replaces the header's.
            ReadCommonGroup(ctx, polyline, invisible);
            break;
        }
    }
    r.StepBack();

    std::vector<std::vector<MyPoint>> chains;
    const int64_t gridSize = static_cast<int64_t>(meshM) * meshN;
    if (flags & PolyfaceMesh) {
        chains = PolyfaceChains(raw);
    } else if ((flags & PolygonMesh) && meshM > 0 && meshN > 0 && gridSize == static_cast<int64_t>(raw.size())) {
        chains = PolygonMeshChains(raw, static_cast<size_t>(meshM), static_cast<size_t>(meshN), flags);
    } else {
        // An ordinary polyline, or a mesh whose vertex count does not fit its M and N.
        std::vector<MyPoint> &chain = chains.emplace_back();
        chain.reserve(raw.size() + 1);
        for (const RawVertex &v : raw)
            chain.push_back(v.point);
        if (flags & Closed)
            CloseChain(chain);
        // A 2D polyline lies in the plane of its extrusion; 3D polylines and meshes are given in
        // world coordinates.
        if (!(flags & Polyline3D))
            PlaceVerticesInPlane(chain, Ocs(extrusion), elevation, ps);
    }

    if (invisible)
        return;
    polyline.blockName = ps.currentBlockName;
    for (std::vector<MyPoint> &chain : chains) {
        MPolyline record = polyline;
        record.vertices = std::move(chain);
        const MPolyline &stored = db.polylines.Append(std::move(record));
        GrowBoxByPolyline(ps.entityBox, stored.vertices);
    }
}

void PlaceForInsert(MPolyline &polyline, const InsertPlacement &placement, ParseState &ps)
{
    PlaceVerticesForInsert(polyline.vertices, placement, ps);
    polyline.width = static_cast<float>(polyline.width * std::abs(placement.scaleX));
}

} // namespace corvane
