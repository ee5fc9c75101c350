#include "dxf/hatch.h"

#include "dxf/drawing_database.h"
#include "dxf/parse_state.h"
#include "dxf/dxf_reader.h"
#include "dxf/spline.h"
#include "dxf/circle.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>
#include <utility>

namespace corvane {

namespace {

constexpr double Degree = std::numbers::pi / 180;

// Elliptic arc edges become point chains: this many points per full turn, and never fewer than
// EllipseMinPoints for a short arc.
constexpr int EllipsePointsPerTurn = 32;
constexpr int EllipseMinPoints = 4;
// Spline edges are evaluated at this many points per knot span.
constexpr int SplinePointsPerSpan = 8;

// Boundary coordinates and bulges pass through single precision as they are read, as they
// always have in this program; values beyond the float range stay at its ends, and a value that
// overflowed in the arithmetic of a hostile file becomes 0.
double Single(double value)
{
    if (std::isnan(value))
        return 0;
    return static_cast<float>(std::clamp(value, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

// Two boundary points meet when they are closer than a millionth of their size: the end of an
// arc edge, computed here, and the next edge's start, written by the file, differ in their last
// digits.
bool Meets(double ax, double ay, double bx, double by)
{
    const double tolerance = 1e-6 * std::max({1.0, std::abs(ax), std::abs(ay), std::abs(bx), std::abs(by)});
    return std::abs(ax - bx) <= tolerance && std::abs(ay - by) <= tolerance;
}

// One edge of an edge-defined boundary path as the vertices it contributes, in file
// coordinates: its start point (with a bulge for a circular arc), the points along it, and its
// end point, which the next edge's start normally repeats.
struct EdgeRun {
    std::vector<MyPoint> points;
    double endX = 0;
    double endY = 0;
};

enum EdgeType { LineEdge = 1, CircularArcEdge = 2, EllipticArcEdge = 3, SplineEdge = 4 };

// The groups of one edge as read. Which fields mean what depends on the edge type (group 72).
struct EdgeData {
    int32_t type = 0;
    double x = 0, y = 0;   // 10, 20: start of a line; centre of an arc or ellipse
    double x2 = 0, y2 = 0; // 11, 21: end of a line; major axis end of an ellipse, from its centre
    double value40 = 0;    // 40: radius of an arc; minor to major ratio of an ellipse
    double startDeg = 0;   // 50
    double endDeg = 0;     // 51
    bool counterClockwise = true; // 73

    // A spline edge: counts 95, 96 and 97 bound what is taken of 40, 10/20 (42) and 11/21.
    int32_t degree = 0; // 94
    int64_t knotCount = 0;
    int64_t controlCount = 0;
    int64_t fitCount = 0;
    bool fitCountRead = false;
    bool controlTaken = false; // the last 10 started a control point that is kept
    bool fitTaken = false;     // the last 11 started a fit point that is kept
    std::vector<double> knots;
    std::vector<MyPoint1> controls;
    std::vector<double> weights;
    std::vector<MyPoint1> fits;
};

int64_t CountOf(int32_t value) { return std::max<int32_t>(value, 0); }

EdgeRun LineRun(const EdgeData &e)
{
    return {{{e.x, e.y, 0}}, e.x2, e.y2};
}

// The degrees an arc or elliptic arc edge covers from its start angle to its end angle, in its
// own direction. A clockwise edge (group 73 is 0) measures its angles clockwise: its points lie
// at the negated angles, and it runs towards decreasing angles.
double Sweep(const EdgeData &e)
{
    double sweep = std::fmod(e.endDeg - e.startDeg, 360.0);
    if (sweep <= 0)
        sweep += 360; // equal angles make a full turn
    return sweep;
}

EdgeRun CircularArcRun(const EdgeData &e)
{
    const double sign = e.counterClockwise ? 1 : -1;
    const double radius = std::abs(e.value40);
    const double sweep = Sweep(e);
    // A bulge grows without bound towards a full turn (a full circle has none): arcs of more
    // than half a turn become two vertices.
    const int pieces = sweep > 180 ? 2 : 1;
    const double step = sweep / pieces;
    const double bulge = radius > 0 ? sign * std::tan(step * Degree / 4) : 0;
    EdgeRun run;
    for (int k = 0; k < pieces; ++k) {
        const double angle = sign * (e.startDeg + k * step) * Degree;
        run.points.push_back({e.x + radius * std::cos(angle), e.y + radius * std::sin(angle), bulge});
    }
    const double end = sign * (e.startDeg + sweep) * Degree;
    run.endX = e.x + radius * std::cos(end);
    run.endY = e.y + radius * std::sin(end);
    return run;
}

EdgeRun EllipticArcRun(const EdgeData &e)
{
    const double sign = e.counterClockwise ? 1 : -1;
    // The minor axis is the major one turned a quarter turn counter-clockwise, times the ratio.
    const double minorX = -e.y2 * e.value40;
    const double minorY = e.x2 * e.value40;
    const double sweep = Sweep(e);
    const int count = std::max(EllipseMinPoints, static_cast<int>(std::ceil(EllipsePointsPerTurn * sweep / 360)));
    auto at = [&](int i, double &x, double &y) {
        const double t = sign * (e.startDeg + sweep * i / count) * Degree;
        x = e.x + e.x2 * std::cos(t) + minorX * std::sin(t);
        y = e.y + e.y2 * std::cos(t) + minorY * std::sin(t);
    };
    EdgeRun run;
    for (int i = 0; i < count; ++i) {
        MyPoint p;
        at(i, p.x, p.y);
        run.points.push_back(p);
    }
    at(count, run.endX, run.endY);
    return run;
}

// The curve of a spline edge, evaluated from its knots, control points and weights; a spline
// whose knots do not fit its control points falls back to its fit points, then to its control
// polygon. Empty when the edge has no point at all.
EdgeRun SplineRun(EdgeData &e)
{
    for (size_t i = 0; i < e.controls.size() && i < e.weights.size(); ++i)
        e.controls[i].weight = e.weights[i];
    std::vector<MyPoint1> curve = SampleBSpline(e.degree, e.knots, e.controls, SplinePointsPerSpan);
    if (curve.size() < 2)
        curve = e.fits.size() >= 2 ? e.fits : e.controls;
    EdgeRun run;
    if (curve.empty())
        return run;
    for (size_t i = 0; i + 1 < curve.size(); ++i)
        run.points.push_back({curve[i].x, curve[i].y, 0});
    if (run.points.empty())
        run.points.push_back({curve.back().x, curve.back().y, 0});
    run.endX = curve.back().x;
    run.endY = curve.back().y;
    return run;
}

EdgeRun RunOf(EdgeData &e)
{
    switch (e.type) {
    case LineEdge:
        return LineRun(e);
    case CircularArcEdge:
        return CircularArcRun(e);
    case EllipticArcEdge:
        return EllipticArcRun(e);
    case SplineEdge:
        return SplineRun(e);
    default:
        return {}; // an edge type this reader does not know adds nothing
    }
}

// The edges one after the other: every run's vertices, and its end point only where the next
// edge does not start there (the last edge's next is the first).
std::vector<MyPoint> ChainOf(const std::vector<EdgeRun> &runs)
{
    std::vector<MyPoint> chain;
    // Every point, every end point and the repeat of the first that closes the loop.
    size_t most = runs.size() + 1;
    for (const EdgeRun &run : runs)
        most += run.points.size();
    chain.reserve(most);
    for (size_t i = 0; i < runs.size(); ++i) {
        const EdgeRun &run = runs[i];
        chain.insert(chain.end(), run.points.begin(), run.points.end());
        const MyPoint &next = runs[(i + 1) % runs.size()].points.front();
        if (!Meets(run.endX, run.endY, next.x, next.y))
            chain.push_back({run.endX, run.endY, 0});
    }
    return chain;
}

// Every boundary path encloses an area, so every loop is closed the way closed polylines are
// stored: with its first vertex repeated at the end. A last vertex that already lies on the
// first becomes that repeat.
void CloseLoop(std::vector<MyPoint> &loop)
{
    if (loop.empty())
        return;
    const MyPoint first{loop.front().x, loop.front().y, 0};
    if (loop.size() >= 2 && Meets(loop.back().x, loop.back().y, first.x, first.y))
        loop.back() = first;
    else
        loop.push_back(first);
}

// Reads a HATCH by its structure. The boundary section (group 91 and its paths) is read by
// path: a path's groups mean what the path type and edge type make them mean, and the section
// ends at the first group that no path holds. Nothing after it (pattern lines, seed points)
// is taken for boundary data, however its group codes look.
class HatchReader {
public:
    explicit HatchReader(ParseContext &ctx) : m_ctx(ctx), m_r(ctx.reader) {}

    // Reads the entity's next pair; false at the group 0 that ends the entity, on which the
    // reader is left standing.
    bool Next()
    {
        if (m_held) {
            m_held = false;
            return true;
        }
        if (m_ended)
            return false;
        if (!m_r.HasPair())
            m_r.Fail(DxfErrorKind::Truncated, "the file ends inside a HATCH entity");
        m_r.ReadPair();
        if (m_r.AtGroupZero()) {
            m_r.StepBack();
            m_ended = true;
            return false;
        }
        return true;
    }

    // Leaves the current pair for the next Next: a path reader meets the group that ends it.
    void Hold() { m_held = true; }

    DxfReader &Reader() { return m_r; }

    // The boundary paths after a group 91. Paths beyond its count are read and not kept.
    void ReadBoundary(int32_t declaredPaths, std::vector<std::vector<MyPoint>> &loops, std::vector<int32_t> &flags)
    {
        const int64_t declared = CountOf(declaredPaths);
        int64_t index = 0;
        while (Next()) {
            if (m_r.GroupCode() != 92) {
                Hold();
                return;
            }
            // Bit 2 of the path type flags makes a polyline path; without it the path is edges.
            const int32_t pathFlags = m_r.ValueInt();
            const bool polyline = (pathFlags & 2) != 0;
            std::vector<MyPoint> loop = polyline ? ReadPolylinePath() : ReadEdgePath();
            if (index++ < declared && !loop.empty()) {
                CloseLoop(loop);
                GiveBackUnfilled(loop);
                // Points computed along arcs, ellipses and splines are kept like those read.
                for (MyPoint &v : loop) {
                    v.x = Single(v.x) - m_ctx.state.blockBaseX;
                    v.y = Single(v.y) - m_ctx.state.blockBaseY;
                    v.bulge = Single(v.bulge);
                }
                loops.push_back(std::move(loop));
                flags.push_back(pathFlags);
            }
        }
    }

private:
    double SingleValue() const { return Single(m_r.ValueDouble()); }

    // The tail of every path: group 97 (already read) and the handles of its source objects,
    // which are not the hatch's owner.
    void ReadSourceHandles()
    {
        while (Next()) {
            if (m_r.GroupCode() != 330) {
                Hold();
                return;
            }
        }
    }

    // 72 has-bulge, 73 is-closed, 93 vertex count, then 10, 20 and 42 per vertex. Vertices
    // beyond the count are passed over; a count beyond the vertices keeps those read.
    std::vector<MyPoint> ReadPolylinePath()
    {
        std::vector<MyPoint> vertices;
        int64_t declared = 0;
        bool closed = false;
        bool taking = false; // the last group 10 started a vertex that is kept
        while (Next()) {
            switch (m_r.GroupCode()) {
            case 72: // the 42s say whether there are bulges
                break;
            case 73:
                closed = m_r.ValueBool();
                break;
            case 93:
                declared = CountOf(m_r.ValueInt());
                // Room for the vertices and the repeat of the first that closes the loop.
                vertices.reserve(m_r.CountThatFits(declared, MinVertexBytes) + 1);
                break;
            case 10:
                taking = static_cast<int64_t>(vertices.size()) < declared;
                if (taking)
                    vertices.push_back({SingleValue(), 0, 0});
                break;
            case 20:
                // Reading X or Y clears the bulge: a 42 counts only after both of its vertex's points.
                if (taking) {
                    vertices.back().y = SingleValue();
                    vertices.back().bulge = 0;
                }
                break;
            case 42:
                if (taking)
                    vertices.back().bulge = SingleValue();
                break;
            case 330: // a source handle without its count
                break;
            case 97:
                ReadSourceHandles();
                return Closed(std::move(vertices), closed);
            default:
                Hold();
                return Closed(std::move(vertices), closed);
            }
        }
        return Closed(std::move(vertices), closed);
    }

    // An open path's last bulge shapes no segment; the fill closes it with a straight one.
    static std::vector<MyPoint> Closed(std::vector<MyPoint> vertices, bool closed)
    {
        if (!closed && !vertices.empty())
            vertices.back().bulge = 0;
        return vertices;
    }

    // 93 edge count, then every edge from its group 72 (edge type) on. Edges beyond the count
    // are read and not kept.
    std::vector<MyPoint> ReadEdgePath()
    {
        std::vector<EdgeRun> runs;
        int64_t declared = 0;
        int64_t index = 0;
        EdgeData edge;
        bool inEdge = false;
        auto finishEdge = [&] {
            if (inEdge && index++ < declared) {
                EdgeRun run = RunOf(edge);
                if (!run.points.empty())
                    runs.push_back(std::move(run));
            }
            inEdge = false;
        };
        auto chain = [&] {
            finishEdge();
            return runs.empty() ? std::vector<MyPoint>() : ChainOf(runs);
        };

        while (Next()) {
            const int code = m_r.GroupCode();
            if (code == 93) {
                declared = CountOf(m_r.ValueInt());
            } else if (code == 72) {
                finishEdge();
                edge = EdgeData();
                edge.type = m_r.ValueInt();
                inEdge = true;
            } else if (code == 97 && inEdge && edge.type == SplineEdge && !edge.fitCountRead) {
                // A spline edge's own 97 (its fit point count) comes before the path's.
                edge.fitCount = CountOf(m_r.ValueInt());
                edge.fitCountRead = true;
            } else if (code == 97) {
                ReadSourceHandles();
                return chain();
            } else if (code == 330) {
                // A source handle without its count.
            } else if (!inEdge || !TakeEdgeGroup(edge, code)) {
                Hold();
                return chain();
            }
        }
        return chain();
    }

    // Takes a group of the current edge; false for a group no edge holds, which ends the path.
    bool TakeEdgeGroup(EdgeData &e, int code)
    {
        const bool spline = e.type == SplineEdge;
        switch (code) {
        case 10:
            if (spline) {
                e.controlTaken = static_cast<int64_t>(e.controls.size()) < e.controlCount;
                if (e.controlTaken)
                    e.controls.push_back({SingleValue(), 0, 1});
            } else {
                e.x = SingleValue();
            }
            return true;
        case 20:
            if (!spline)
                e.y = SingleValue();
            else if (e.controlTaken)
                e.controls.back().y = SingleValue();
            return true;
        case 11:
            if (spline) {
                e.fitTaken = static_cast<int64_t>(e.fits.size()) < e.fitCount;
                if (e.fitTaken)
                    e.fits.push_back({SingleValue(), 0, 1});
            } else {
                e.x2 = SingleValue();
            }
            return true;
        case 21:
            if (!spline)
                e.y2 = SingleValue();
            else if (e.fitTaken)
                e.fits.back().y = SingleValue();
            return true;
        case 40:
            if (!spline)
                e.value40 = m_r.ValueDouble();
            else if (static_cast<int64_t>(e.knots.size()) < e.knotCount)
                e.knots.push_back(m_r.ValueDouble());
            return true;
        case 42:
            // Weights follow the control points and go to them by order.
            if (spline && static_cast<int64_t>(e.weights.size()) < e.controlCount)
                e.weights.push_back(m_r.ValueDouble());
            return true;
        case 50:
            e.startDeg = m_r.ValueDouble();
            return true;
        case 51:
            e.endDeg = m_r.ValueDouble();
            return true;
        case 73:
            // Counter-clockwise flag of an arc; the rational flag of a spline, whose weights say it.
            if (!spline)
                e.counterClockwise = m_r.ValueBool();
            return true;
        case 94:
            e.degree = m_r.ValueInt();
            return true;
        case 95:
            e.knotCount = CountOf(m_r.ValueInt());
            return true;
        case 96:
            e.controlCount = CountOf(m_r.ValueInt());
            return true;
        case 74: // periodic flag: the knots say it
        case 12: // start and end tangents of a spline fitted through points
        case 22:
        case 13:
        case 23:
            return true;
        default:
            return false;
        }
    }

    ParseContext &m_ctx;
    DxfReader &m_r;
    bool m_held = false;
    bool m_ended = false;
};

} // namespace

void ParseHatch(ParseContext &ctx)
{
    DrawingDatabase &db = ctx.db;
    ParseState &ps = ctx.state;
    HatchReader reader(ctx);
    DxfReader &r = reader.Reader();
    Hatch hatch;
    static_cast<EntityCommon &>(hatch) = DefaultCommon(db);
    hatch.patternName = db.names.Intern("ANSI31");
    bool invisible = false;
    bool boundaryRead = false;
    Extrusion extrusion;
    double elevation = 0;
    int64_t declaredLines = 0;
    int64_t declaredDashes = 0;
    PatternLine *patternLine = nullptr; // the line whose groups are being read
    ps.entityBox.Reset();

    while (reader.Next()) {
        switch (r.GroupCode()) {
        case 2:
            hatch.patternName = db.names.Intern(r.Value());
            break;
        case 75:
            hatch.style = static_cast<HatchStyle>(std::clamp(r.ValueInt(), 0, 2));
            break;
        case 78:
            hatch.patternDefined = true;
            declaredLines = std::max(r.ValueInt(), 0);
            break;
        // A pattern line starts at its angle; its base point, offset and dashes follow.
        case 53:
            // The last angle read also chooses the brush that stands in for the lines.
            hatch.patternAngle = static_cast<float>(r.ValueDouble());
            if (static_cast<int64_t>(hatch.patternLines.size()) < declaredLines) {
                hatch.patternLines.emplace_back();
                hatch.patternLines.back().angle = r.ValueDouble();
                patternLine = &hatch.patternLines.back();
            } else {
                patternLine = nullptr;
            }
            break;
        case 43: if (patternLine) patternLine->baseX = r.ValueDouble() - ps.blockBaseX; break;
        case 44: if (patternLine) patternLine->baseY = r.ValueDouble() - ps.blockBaseY; break;
        case 45: if (patternLine) patternLine->offsetX = r.ValueDouble(); break;
        case 46: if (patternLine) patternLine->offsetY = r.ValueDouble(); break;
        case 79: declaredDashes = std::max(r.ValueInt(), 0); break;
        case 49:
            if (patternLine && static_cast<int64_t>(patternLine->dashes.size()) < declaredDashes)
                patternLine->dashes.push_back(r.ValueDouble());
            break;
        case 70:
            hatch.solidFill = r.ValueInt();
            break;
        case 30:
            elevation = r.ValueDouble();
            break;
        case 210:
        case 220:
        case 230:
            extrusion.Take(r.GroupCode(), r.ValueDouble());
            break;
        case 91:
            // One boundary section per hatch; its paths hold the only boundary data.
            if (!boundaryRead) {
                boundaryRead = true;
                reader.ReadBoundary(r.ValueInt(), hatch.loops, hatch.loopFlags);
            }
            break;
        default:
            ReadCommonGroup(ctx, hatch, invisible);
            break;
        }
    }

    if (invisible)
        return;
    // The boundary of a hatch of another plane, where the plane shows it.
    const Ocs ocs(extrusion);
    for (std::vector<MyPoint> &loop : hatch.loops)
        PlaceVerticesInPlane(loop, ocs, elevation, ps);
    if (!ocs.IsWorld()) {
        for (PatternLine &line : hatch.patternLines) {
            ps.PlaceInPlane(ocs, line.baseX, line.baseY, elevation);
            ocs.VectorToWorld(line.offsetX, line.offsetY, line.offsetX, line.offsetY);
            const double radians = line.angle * Degree;
            double dx = 0, dy = 0;
            ocs.VectorToWorld(std::cos(radians), std::sin(radians), dx, dy);
            line.angle = std::atan2(dy, dx) / Degree;
        }
    }
    hatch.blockName = ps.currentBlockName;
    const Hatch &stored = db.hatches.Append(std::move(hatch));
    for (const std::vector<MyPoint> &loop : stored.loops)
        GrowBoxByPolyline(ps.entityBox, loop);
}

void PlaceForInsert(Hatch &hatch, const InsertPlacement &placement, ParseState &ps)
{
    // The brush's angle stays as it is; the pattern's lines are placed with the boundary:
    // their base points as points, their offsets and directions as vectors, their dashes
    // scaled.
    for (std::vector<MyPoint> &loop : hatch.loops)
        PlaceVerticesForInsert(loop, placement, ps);
    InsertPlacement turn = placement;
    turn.insertX = turn.insertY = 0;
    const double scale = MeanScale(placement);
    for (PatternLine &line : hatch.patternLines) {
        ps.PlaceInCurrentBlock(placement, line.baseX, line.baseY);
        InsertTransform(turn, line.offsetX, line.offsetY, line.offsetX, line.offsetY);
        double dx = 0, dy = 0;
        InsertTransform(turn, std::cos(line.angle * Degree), std::sin(line.angle * Degree), dx, dy);
        line.angle = std::atan2(dy, dx) / Degree;
        for (double &dash : line.dashes)
            dash *= scale;
    }
}

namespace {

// True when (x, y) lies inside the loop's polygon of vertices (bulges not followed), by the
// alternate rule.
bool InsideLoop(const std::vector<MyPoint> &loop, double x, double y)
{
    bool inside = false;
    for (size_t i = 0, j = loop.size() - 1; i < loop.size(); j = i++) {
        const MyPoint &a = loop[i];
        const MyPoint &b = loop[j];
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

} // namespace

std::vector<size_t> HatchedLoops(const Hatch &hatch)
{
    constexpr size_t MaxNestedLoops = 256;
    std::vector<size_t> chosen;
    if (hatch.style == HatchStyle::Outer && hatch.loops.size() <= MaxNestedLoops) {
        // A loop's depth: how many other loops hold its first vertex.
        for (size_t i = 0; i < hatch.loops.size(); ++i) {
            if (hatch.loops[i].empty())
                continue;
            int depth = 0;
            for (size_t j = 0; j < hatch.loops.size() && depth < 2; ++j) {
                if (j != i && !hatch.loops[j].empty() && InsideLoop(hatch.loops[j], hatch.loops[i][0].x, hatch.loops[i][0].y))
                    ++depth;
            }
            if (depth < 2)
                chosen.push_back(i);
        }
        return chosen;
    }
    if (hatch.style == HatchStyle::Ignore) {
        for (size_t i = 0; i < hatch.loops.size() && i < hatch.loopFlags.size(); ++i) {
            if (hatch.loopFlags[i] & HatchPathExternal)
                chosen.push_back(i);
        }
    }
    if (chosen.empty()) {
        for (size_t i = 0; i < hatch.loops.size(); ++i)
            chosen.push_back(i);
    }
    return chosen;
}

} // namespace corvane
