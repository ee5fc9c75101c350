#include "dxf/lwpoly.h"

#include "dxf/arc.h"
#include "dxf/drawing_database.h"
#include "dxf/parse_state.h"
#include "dxf/dxf_reader.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace corvane {

void ParseLwpolyline(ParseContext &ctx)
{
    DxfReader &r = ctx.reader;
    DrawingDatabase &db = ctx.db;
    ParseState &ps = ctx.state;
    Lwpoly polyline;
    static_cast<EntityCommon &>(polyline) = DefaultCommon(db);
    bool invisible = false;
    int32_t flags = 0;
    // The declared count only caps the vertices; the array grows as they come, so a hostile
    // count cannot allocate more than the file's own vertices. No group 90 reads no vertex.
    int64_t declared = 0;
    std::vector<MyPoint> &vertices = polyline.vertices;
    Extrusion extrusion;
    double elevation = 0;
    ps.entityBox.Reset();

    // ReadRecordGroups cannot stop before the next group 0, which a surplus vertex needs.
    for (;;) {
        r.ReadPair();
        if (r.AtGroupZero())
            break;
        if (!r.HasPair())
            r.Fail(DxfErrorKind::Truncated, "the file ends inside an LWPOLYLINE entity");
        const int code = r.GroupCode();
        // A vertex beyond the declared count ends the entity here; the reader passes over the
        // rest of its groups.
        if (code == 10 && static_cast<int64_t>(vertices.size()) >= declared)
            break;
        switch (code) {
        case 90:
            declared = r.ValueInt();
            // Room for the vertices, and for the repeat of the first that closes the polyline
            // when its flags have come first.
            vertices.reserve(r.CountThatFits(declared, MinVertexBytes) + (flags & 1));
            break;
        case 70:
            flags = r.ValueInt();
            break;
        case 10:
            // Group 10 starts a vertex; a missing 20 leaves it at Y 0 in file terms.
            vertices.push_back({r.ValueDouble() - ps.blockBaseX, -ps.blockBaseY, 0});
            break;
        case 20:
            // Reading X or Y clears the bulge: a 42 counts only after both of its vertex's points.
            if (!vertices.empty()) {
                vertices.back().y = r.ValueDouble() - ps.blockBaseY;
                vertices.back().bulge = 0;
            }
            break;
        case 42:
            if (!vertices.empty())
                vertices.back().bulge = r.ValueDouble();
            break;
        case 43:
            polyline.constantWidth = static_cast<float>(r.ValueDouble());
            break;
        case 370:
            polyline.lineWeight = r.ValueInt();
            break;
        case 38:
            elevation = r.ValueDouble();
            break;
        case 210:
        case 220:
        case 230:
            extrusion.Take(code, r.ValueDouble());
            break;
        default:
            ReadCommonGroup(ctx, polyline, invisible);
            break;
        }
    }
    r.StepBack();

    // A group 90 that comes after some vertices still caps them.
    if (static_cast<int64_t>(vertices.size()) > declared)
        vertices.resize(static_cast<size_t>(std::max<int64_t>(declared, 0)));
    // Bit 1 closes the polyline whatever else is set (128 asks for a continuous line type
    // pattern, which does not open it).
    if ((flags & 1) && !vertices.empty()) {
        vertices.reserve(vertices.size() + 1); // one more, not twice as many
        vertices.push_back({vertices.front().x, vertices.front().y, 0});
    }
    GiveBackUnfilled(vertices);
    PlaceVerticesInPlane(vertices, Ocs(extrusion), elevation, ps);

    if (invisible)
        return;
    polyline.blockName = ps.currentBlockName;
    const Lwpoly &stored = db.lwpolys.Append(std::move(polyline));
    GrowBoxByPolyline(ps.entityBox, stored.vertices);
}

void PlaceForInsert(Lwpoly &polyline, const InsertPlacement &placement, ParseState &ps)
{
    PlaceVerticesForInsert(polyline.vertices, placement, ps);
    polyline.constantWidth = static_cast<float>(polyline.constantWidth * std::abs(placement.scaleX));
}

void GrowBoxByPolyline(Box &box, std::span<const MyPoint> vertices)
{
    // Bulges this small draw as straight segments.
    constexpr double StraightBulge = 0.0001;
    for (size_t i = 0; i + 1 < vertices.size(); ++i) {
        double x1 = vertices[i].x;
        double y1 = vertices[i].y;
        double x2 = vertices[i + 1].x;
        double y2 = vertices[i + 1].y;
        box.Grow(x1, y1);
        box.Grow(x2, y2);
        const double b = vertices[i].bulge;
        if (std::abs(b) <= StraightBulge)
            continue;

        // The centre lies on the chord's perpendicular bisector, k half-chords from its middle.
        const double k = (1 / b - b) * 0.5;
        const double cx = (x1 + x2 - (y2 - y1) * k) * 0.5;
        const double cy = (y1 + y2 + k * (x2 - x1)) * 0.5;
        // The larger of the mean distance and the X offsets keeps both cosines within [-1, 1].
        double radius = (std::hypot(x1 - cx, y1 - cy) + std::hypot(x2 - cx, y2 - cy)) * 0.5;
        radius = std::max({radius, std::abs(x1 - cx), std::abs(x2 - cx)});
        if (radius == 0)
            radius = 0.00001;

        // A negative bulge runs clockwise: the same arc counter-clockwise from the other end.
        if (b < 0) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        auto angle = [&](double x, double y) {
            const float c = std::clamp(static_cast<float>((x - cx) / radius), -1.0f, 1.0f);
            double a = std::acos(static_cast<double>(c));
            if (std::abs(y - cy) >= 0.0001 && y < cy)
                a = -a;
            return a < 0 ? a + TwoPi : a;
        };
        const double a1 = angle(x1, y1);
        double a2 = angle(x2, y2);
        if (a2 < a1)
            a2 += TwoPi;
        GrowBoxByArcExtremes(box, cx, cy, radius, a1, a2);
    }
}

void PlaceVerticesInPlane(std::vector<MyPoint> &vertices, const Ocs &ocs, double z, const ParseState &ps)
{
    if (ocs.IsWorld())
        return;
    if (!ocs.IsConformal()) {
        // Arcs of a tilted plane are flattened first, in the plane, a point every 1/32 turn.
        std::vector<MyPoint> flat;
        for (size_t i = 0; i < vertices.size(); ++i) {
            const MyPoint &a = vertices[i];
            flat.push_back({a.x, a.y, 0});
            if (i + 1 >= vertices.size() || a.bulge == 0)
                continue;
            const MyPoint &b = vertices[i + 1];
            const double sweep = 4 * std::atan(a.bulge);
            const double chord = std::hypot(b.x - a.x, b.y - a.y);
            if (chord == 0)
                continue;
            const double radius = chord / (2 * std::sin(std::abs(sweep) / 2));
            // The centre lies on the chord's perpendicular bisector, on the bulge's left for a
            // counter-clockwise arc.
            const double mx = (a.x + b.x) / 2, my = (a.y + b.y) / 2;
            const double offset = radius * std::cos(sweep / 2) * (a.bulge > 0 ? 1 : -1);
            const double nx = -(b.y - a.y) / chord, ny = (b.x - a.x) / chord;
            const double cx = mx + nx * offset, cy = my + ny * offset;
            const double start = std::atan2(a.y - cy, a.x - cx);
            const int steps = std::max(2, static_cast<int>(std::ceil(std::abs(sweep) / (TwoPi / 32))));
            for (int k = 1; k < steps; ++k) {
                const double angle = start + sweep * k / steps;
                flat.push_back({cx + radius * std::cos(angle), cy + radius * std::sin(angle), 0});
            }
        }
        vertices = std::move(flat);
    }
    const bool reverse = ocs.Mirrors();
    for (MyPoint &v : vertices) {
        ps.PlaceInPlane(ocs, v.x, v.y, z);
        if (reverse)
            v.bulge = -v.bulge;
    }
}

void PlaceVerticesForInsert(std::vector<MyPoint> &vertices, const InsertPlacement &placement, ParseState &ps)
{
    // A mirror turns counter-clockwise arcs clockwise; two negative scales are a half turn.
    const bool mirrored = (placement.scaleX < 0) != (placement.scaleY < 0);
    for (MyPoint &v : vertices) {
        ps.PlaceAndGrow(placement, v.x, v.y);
        if (mirrored)
            v.bulge = -v.bulge;
    }
}

} // namespace corvane
