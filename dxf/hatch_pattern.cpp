#include "dxf/hatch_pattern.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace corvane {

namespace {

constexpr double Degree = std::numbers::pi / 180;
// Bulged boundary segments are followed with this many points a full turn.
constexpr int ArcPointsPerTurn = 64;

struct Edge {
    double x1, y1, x2, y2;
};

// The hatched loops as straight edges, bulges followed along their arcs.
std::vector<Edge> BoundaryEdges(const Hatch &hatch)
{
    std::vector<Edge> edges;
    for (const size_t index : HatchedLoops(hatch)) {
        const std::vector<MyPoint> &loop = hatch.loops[index];
        for (size_t i = 0; i + 1 < loop.size(); ++i) {
            const MyPoint &a = loop[i];
            const MyPoint &b = loop[i + 1];
            const double chord = std::hypot(b.x - a.x, b.y - a.y);
            if (a.bulge == 0 || chord == 0) {
                edges.push_back({a.x, a.y, b.x, b.y});
                continue;
            }
            const double sweep = 4 * std::atan(a.bulge);
            const double radius = chord / (2 * std::sin(std::abs(sweep) / 2));
            const double offset = radius * std::cos(sweep / 2) * (a.bulge > 0 ? 1 : -1);
            const double cx = (a.x + b.x) / 2 - (b.y - a.y) / chord * offset;
            const double cy = (a.y + b.y) / 2 + (b.x - a.x) / chord * offset;
            const double start = std::atan2(a.y - cy, a.x - cx);
            const int steps = std::max(2, static_cast<int>(std::ceil(std::abs(sweep) / (2 * std::numbers::pi) * ArcPointsPerTurn)));
            double px = a.x, py = a.y;
            for (int k = 1; k <= steps; ++k) {
                const double angle = start + sweep * k / steps;
                const double qx = k == steps ? b.x : cx + radius * std::cos(angle);
                const double qy = k == steps ? b.y : cy + radius * std::sin(angle);
                edges.push_back({px, py, qx, qy});
                px = qx;
                py = qy;
            }
        }
    }
    return edges;
}

// One line family's frame: lines run along u; line k passes through base + k * offset, at
// distance base.n + k * spacing across them.
struct Family {
    double ux = 1, uy = 0; // along the lines
    double nx = 0, ny = 1; // across them
    double spacing = 0;    // offset . n
    double shift = 0;      // offset . u
    double baseN = 0;      // base . n
    double baseU = 0;      // base . u
    double period = 0;     // the dashes' total length; 0 for a continuous line
    int64_t firstLine = 0;
    int64_t lastLine = -1;
};

// True when the spacing is too small beside the boundary to tell lines apart: the family is
// drawn as its one base line.
bool Degenerate(double spacing, double span)
{
    return !(std::abs(spacing) > 1e-9 * std::max(1.0, span));
}

Family FamilyOf(const PatternLine &line, double nLow, double nHigh)
{
    Family f;
    const double a = line.angle * Degree;
    f.ux = std::cos(a);
    f.uy = std::sin(a);
    f.nx = -f.uy;
    f.ny = f.ux;
    f.spacing = line.offsetX * f.nx + line.offsetY * f.ny;
    f.shift = line.offsetX * f.ux + line.offsetY * f.uy;
    f.baseN = line.baseX * f.nx + line.baseY * f.ny;
    f.baseU = line.baseX * f.ux + line.baseY * f.uy;
    for (const double dash : line.dashes)
        f.period += std::abs(dash);
    if (Degenerate(f.spacing, nHigh - nLow)) {
        f.firstLine = 0;
        f.lastLine = f.baseN >= nLow && f.baseN <= nHigh ? 0 : -1;
        return f;
    }
    const double k1 = (nLow - f.baseN) / f.spacing;
    const double k2 = (nHigh - f.baseN) / f.spacing;
    // Far more lines than any budget allows are not counted one by one.
    constexpr double Limit = 1e15;
    f.firstLine = static_cast<int64_t>(std::clamp(std::ceil(std::min(k1, k2)), -Limit, Limit));
    f.lastLine = static_cast<int64_t>(std::clamp(std::floor(std::max(k1, k2)), -Limit, Limit));
    return f;
}

// The range of the edges' points along a direction.
void Range(const std::vector<Edge> &edges, double dx, double dy, double &low, double &high)
{
    low = 1e300;
    high = -1e300;
    for (const Edge &e : edges) {
        for (const double v : {e.x1 * dx + e.y1 * dy, e.x2 * dx + e.y2 * dy}) {
            low = std::min(low, v);
            high = std::max(high, v);
        }
    }
}

// Emits the drawn parts of one line's interval [t0, t1] (along the line from its origin at the
// base point's projection), its dashes starting at the origin.
void EmitInterval(const PatternLine &line, const Family &f, double originX, double originY, double t0, double t1,
                  const PatternSegmentFn &segment)
{
    auto at = [&](double t, double &x, double &y) {
        x = originX + f.ux * t;
        y = originY + f.uy * t;
    };
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // A pattern too fine for the interval is drawn as a continuous line, and so is one too fine
    // for where the interval lies: far from the base point a dash's length may add nothing to
    // a position, and the dashes would never get past it.
    if (line.dashes.empty() || !(f.period > 1e-12 * std::max({1.0, t1 - t0, std::abs(t0), std::abs(t1)}))) {
        at(t0, x1, y1);
        at(t1, x2, y2);
        segment(x1, y1, x2, y2);
        return;
    }
    double s = std::floor(t0 / f.period) * f.period;
    for (size_t i = 0; s <= t1; i = (i + 1) % line.dashes.size()) {
        const double dash = line.dashes[i];
        const double length = std::abs(dash);
        if (dash > 0) {
            const double a = std::max(s, t0), b = std::min(s + length, t1);
            if (a < b) {
                at(a, x1, y1);
                at(b, x2, y2);
                segment(x1, y1, x2, y2);
            }
        } else if (dash == 0 && s >= t0 && s <= t1) {
            at(s, x1, y1);
            segment(x1, y1, x1, y1);
        }
        s += length;
    }
}

} // namespace

size_t EstimatePatternSegments(const Hatch &hatch)
{
    const std::vector<Edge> edges = BoundaryEdges(hatch);
    if (edges.empty())
        return 0;
    // Each line family meets every edge, here and when drawn: thousands of families over a
    // boundary of thousands of edges are past any budget before a segment is counted.
    constexpr double MostFamilyEdges = 5e7;
    if (static_cast<double>(hatch.patternLines.size()) * static_cast<double>(edges.size()) > MostFamilyEdges)
        return static_cast<size_t>(1e18);
    double total = 0;
    for (const PatternLine &line : hatch.patternLines) {
        const double a = line.angle * Degree;
        double nLow = 0, nHigh = 0, uLow = 0, uHigh = 0;
        Range(edges, -std::sin(a), std::cos(a), nLow, nHigh);
        Range(edges, std::cos(a), std::sin(a), uLow, uHigh);
        const Family f = FamilyOf(line, nLow, nHigh);
        const double lines = static_cast<double>(std::max<int64_t>(f.lastLine - f.firstLine + 1, 0));
        double perLine = 1;
        if (!line.dashes.empty() && f.period > 0) {
            const double drawn = static_cast<double>(
                std::count_if(line.dashes.begin(), line.dashes.end(), [](double d) { return d >= 0; }));
            perLine = ((uHigh - uLow) / f.period + 1) * drawn;
        }
        // A line meets every edge that spans it, and each crossing is found, sorted and starts
        // or ends a piece: a boundary that runs back and forth across the lines (a zigzag) makes
        // many pieces a line where a convex one makes one.
        double crossings = 0;
        for (const Edge &e : edges) {
            const double span = std::abs((e.x2 - e.x1) * f.nx + (e.y2 - e.y1) * f.ny);
            crossings += Degenerate(f.spacing, nHigh - nLow) ? lines : std::min(lines, span / std::abs(f.spacing) + 1);
        }
        total += lines * perLine + std::max(0.0, crossings - 2 * lines);
    }
    return total >= 1e18 ? static_cast<size_t>(1e18) : static_cast<size_t>(total);
}

HatchPatternDrawing PatternDrawingOf(const Hatch &hatch, size_t budget)
{
    if (!hatch.patternDefined)
        return HatchPatternDrawing::Brush;
    if (hatch.patternLines.empty())
        return HatchPatternDrawing::Nothing;
    return EstimatePatternSegments(hatch) > budget ? HatchPatternDrawing::Brush : HatchPatternDrawing::Lines;
}

void ForEachPatternSegment(const Hatch &hatch, const PatternSegmentFn &segment)
{
    const std::vector<Edge> edges = BoundaryEdges(hatch);
    if (edges.empty())
        return;
    std::vector<double> crossings;
    std::vector<size_t> order(edges.size());
    std::vector<size_t> active;
    for (const PatternLine &line : hatch.patternLines) {
        const double a = line.angle * Degree;
        double nLow = 0, nHigh = 0;
        Range(edges, -std::sin(a), std::cos(a), nLow, nHigh);
        const Family f = FamilyOf(line, nLow, nHigh);
        if (f.lastLine < f.firstLine)
            continue;

        // Lines are visited across the boundary in order, each meeting only the edges whose
        // span across the lines holds it.
        auto nOf = [&](double x, double y) { return x * f.nx + y * f.ny; };
        std::vector<std::pair<double, double>> spans(edges.size());
        for (size_t i = 0; i < edges.size(); ++i) {
            const double n1 = nOf(edges[i].x1, edges[i].y1), n2 = nOf(edges[i].x2, edges[i].y2);
            spans[i] = {std::min(n1, n2), std::max(n1, n2)};
        }
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(), [&](size_t l, size_t r) { return spans[l].first < spans[r].first; });
        active.clear();
        size_t next = 0;
        const bool ascending = Degenerate(f.spacing, nHigh - nLow) || f.spacing > 0;
        for (int64_t step = 0; step <= f.lastLine - f.firstLine; ++step) {
            const int64_t k = ascending ? f.firstLine + step : f.lastLine - step;
            const double kd = static_cast<double>(k);
            const double c = f.baseN + kd * (Degenerate(f.spacing, nHigh - nLow) ? 0 : f.spacing);
            while (next < order.size() && spans[order[next]].first <= c)
                active.push_back(order[next++]);
            std::erase_if(active, [&](size_t i) { return spans[i].second < c; });

            // The line's origin: the base point moved k offsets.
            const double originX = line.baseX + kd * line.offsetX;
            const double originY = line.baseY + kd * line.offsetY;
            const double originU = originX * f.ux + originY * f.uy;
            crossings.clear();
            for (const size_t i : active) {
                const Edge &e = edges[i];
                const double n1 = nOf(e.x1, e.y1), n2 = nOf(e.x2, e.y2);
                if ((n1 > c) == (n2 > c))
                    continue;
                const double r = (c - n1) / (n2 - n1);
                const double x = e.x1 + (e.x2 - e.x1) * r, y = e.y1 + (e.y2 - e.y1) * r;
                crossings.push_back(x * f.ux + y * f.uy - originU);
            }
            std::sort(crossings.begin(), crossings.end());
            for (size_t i = 0; i + 1 < crossings.size(); i += 2)
                EmitInterval(line, f, originX, originY, crossings[i], crossings[i + 1], segment);
        }
    }
}

} // namespace corvane
