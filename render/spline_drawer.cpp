#include "render/spline_drawer.h"

#include "render/entity_entry.h"
#include "render/pens.h"

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

struct Homogeneous {
    double x, y, w;
};

double CatmullRom(double t, double a, double b, double c, double d)
{
    return 0.5 * ((-a + 3 * b - 3 * c + d) * t * t * t + (2 * a - 5 * b + 4 * c - d) * t * t + (c - a) * t + 2 * b);
}

void BSplinePoints(const Spline &s, int segments, SplinePath &path)
{
    const std::vector<float> &knots = s.knots;
    const std::vector<MyPoint1> &control = s.controlPoints;
    const int p = std::max(s.degree, 0);
    const int knotCount = static_cast<int>(knots.size());
    // A degree no spline of these control points can have (a real one is below their count) or
    // beyond what CAD writers use: the control polygon stands for the curve.
    if (p > MaxSampledDegree || p >= static_cast<int>(control.size())) {
        for (const MyPoint1 &c : control)
            path.points.emplace_back(c.x, c.y);
        path.stop = true;
        return;
    }
    // The parameter runs over the whole knot vector; most files start it at 0, but not all.
    const double first = knots.front();
    const double last = knots.back();
    const double step = (last - first) / static_cast<double>(static_cast<long long>(knotCount) * segments);
    std::vector<Homogeneous> q(static_cast<size_t>(p) + 1);

    // The span: the first knot after t, searching from the degree on. The parameter only grows,
    // so the search goes on from where the last one stopped.
    int r = p;
    for (double t = first; t < last && step > 0; t += step) {
        while (r < knotCount - 1 && !(static_cast<double>(knots[static_cast<size_t>(r)]) > t))
            ++r;
        const int k = std::max(r - 1, p);
        if (k >= static_cast<int>(control.size()) || r < 1) {
            // The knots reach past the control points: their polygon stands for the curve.
            for (const MyPoint1 &c : control)
                path.points.emplace_back(c.x, c.y);
            path.stop = true;
            return;
        }
        for (int j = 0; j <= p; ++j) {
            const MyPoint1 &c = control[static_cast<size_t>(k - j)];
            q[static_cast<size_t>(j)] = {c.weight * c.x, c.weight * c.y, c.weight};
        }
        // de Boor's triangle, from p + 1 points down to one.
        for (int m = p + 1; m >= 2; --m) {
            for (int i = 0; i <= m - 2; ++i) {
                const int b = r - 1 - i;
                const int top = b + m - 1;
                if (b < 0 || top >= knotCount)
                    continue;
                const double d = static_cast<double>(knots[static_cast<size_t>(top)]) - knots[static_cast<size_t>(b)];
                Homogeneous &qi = q[static_cast<size_t>(i)];
                const Homogeneous &next = q[static_cast<size_t>(i) + 1];
                if (d > 0) {
                    const double alpha = (t - knots[static_cast<size_t>(b)]) / d;
                    qi = {alpha * qi.x + (1 - alpha) * next.x, alpha * qi.y + (1 - alpha) * next.y,
                          alpha * qi.w + (1 - alpha) * next.w};
                } else {
                    qi = next;
                }
            }
        }
        // A weight of 0 has no point on the curve; the path goes on from its neighbours.
        const double w = q[0].w;
        if (w != 0)
            path.points.emplace_back(q[0].x / std::abs(w), q[0].y / std::abs(w));
    }
    if (!control.empty())
        path.points.emplace_back(control.back().x, control.back().y);
}

void CatmullRomPoints(const Spline &s, int segments, SplinePath &path)
{
    const std::vector<MyPoint1> &fit = s.fitPoints;
    const size_t n = fit.size();
    if (n <= 3 || n >= 16383)
        return;
    // The fit points with the first and the last doubled, so the ends have a tangent.
    std::vector<std::pair<double, double>> f(n + 2);
    f[0] = {fit[0].x, fit[0].y};
    for (size_t i = 0; i < n; ++i)
        f[i + 1] = {fit[i].x, fit[i].y};
    f[n + 1] = {fit[n - 1].x, fit[n - 1].y};

    path.points.emplace_back(fit[0].x, fit[0].y);
    const double step = 1.0 / segments;
    for (size_t p = 3; p <= n + 1; ++p) {
        double t = step;
        for (int i = 0; i < segments; ++i) {
            path.points.emplace_back(CatmullRom(t, f[p - 3].first, f[p - 2].first, f[p - 1].first, f[p].first),
                                     CatmullRom(t, f[p - 3].second, f[p - 2].second, f[p - 1].second, f[p].second));
            t += step;
        }
    }
}

// A B-spline lies within the hull of its control points (weights that are not positive count as
// 1); the curve through fit points alone can swing beyond them and is drawn by every band.
BandSpan SplineSpan(const Spline &spline)
{
    if (spline.knots.empty() || spline.controlPoints.empty())
        return {};
    BandSpan span{spline.controlPoints.front().y, spline.controlPoints.front().y};
    for (const MyPoint1 &point : spline.controlPoints) {
        if (!std::isfinite(point.y))
            return {};
        span.low = std::min(span.low, point.y);
        span.high = std::max(span.high, point.y);
    }
    return span;
}

void DrawSpline(DrawContext &ctx, const Spline &spline)
{
    Canvas *canvas = SpaceFilter(ctx, spline);
    if (!canvas || PassedOverByBand(ctx, *canvas, spline, [&] { return SplineSpan(spline); }))
        return;
    DrawerStateRestore restore(*canvas);
    if (!SetEntityPen(ctx, spline, *canvas))
        return;
    const SplinePath path = SplinePoints(spline, std::max(ctx.options.splineSegment, 1));
    if (path.points.empty())
        return;

    // The Catmull-Rom path starts with a dot at its first point: a move, then a line to it.
    const bool dotFirst = spline.knots.empty();
    auto draw = [&](auto &&toDevice) {
        canvas->MoveTo(toDevice(path.points.front()));
        if (dotFirst)
            canvas->LineTo(toDevice(path.points.front()));
        for (size_t i = 1; i < path.points.size(); ++i)
            canvas->LineTo(toDevice(path.points[i]));
    };
    if (spline.blockName == NoBlock) {
        draw([&](const std::pair<double, double> &p) { return ctx.view.ToDevice(p.first, p.second); });
        return;
    }
    bool stopped = false;
    DrawBlockInstances(ctx, spline, *canvas, [&](const InsertPlacement &placement) {
        if (stopped)
            return;
        draw([&](const std::pair<double, double> &p) {
            double x = 0, y = 0;
            InsertTransform(placement, p.first, p.second, x, y, ctx.turns);
            return ctx.view.ToDevice(x, y);
        });
        stopped = path.stop;
    }, InstanceWeight(path.points.size()));
}

} // namespace

SplinePath SplinePoints(const Spline &spline, int segments)
{
    SplinePath path;
    if (!spline.knots.empty())
        BSplinePoints(spline, segments, path);
    else
        CatmullRomPoints(spline, segments, path);
    return path;
}

void DrawSplines(DrawContext &ctx)
{
    DrawEachRecord(ctx, ctx.db.splines, DrawSpline);
}

} // namespace corvane
