#include "dxf/spline.h"

#include "dxf/drawing_database.h"
#include "dxf/parse_state.h"
#include "dxf/dxf_reader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace corvane {

namespace {

// One of the three arrays of a SPLINE with the size its count group declared. The array grows
// as the values arrive, so a hostile count allocates nothing; a value beyond the declared size
// stops the load with an error naming its line, as the format leaves no room for it.
template <typename T>
struct DeclaredArray {
    std::vector<T> &values;
    const char *what;    // "control points"
    const char *sizeCode; // the group that declares the size
    size_t minBytes;      // the fewest bytes one value takes in the file
    int64_t declared = 0;

    void Declare(int32_t count, const DxfReader &r)
    {
        declared = std::max<int32_t>(count, 0);
        // A count that comes after its values still bounds them.
        if (static_cast<int64_t>(values.size()) > declared)
            values.resize(static_cast<size_t>(declared));
        values.reserve(r.CountThatFits(declared, minBytes));
    }
    // The element at `index`; the elements up to it are appended as `fresh` when they are new.
    T &At(size_t index, const DxfReader &r, const T &fresh = T())
    {
        if (static_cast<int64_t>(index) >= declared)
            r.Fail(DxfErrorKind::MalformedNumber, "the SPLINE declares " + std::to_string(declared) + " " + what +
                                                      " (group " + sizeCode + ") and this value lies beyond them");
        if (index >= values.size())
            values.resize(index + 1, fresh);
        return values[index];
    }
};

void GrowBoxBySpline(Box &box, const Spline &spline)
{
    // The curve lies within its control polygon's hull, and the fit points lie on it.
    for (const MyPoint1 &p : spline.fitPoints)
        box.Grow(p.x, p.y);
    for (const MyPoint1 &p : spline.controlPoints)
        box.Grow(p.x, p.y);
}

} // namespace

void ParseSpline(ParseContext &ctx)
{
    DxfReader &r = ctx.reader;
    DrawingDatabase &db = ctx.db;
    ParseState &ps = ctx.state;
    Spline spline;
    static_cast<EntityCommon &>(spline) = DefaultCommon(db);
    bool invisible = false;
    // A knot takes at least "40" and its value on two lines, a point its two coordinates.
    DeclaredArray<float> knots{spline.knots, "knots", "72", MinVertexBytes / 2};
    DeclaredArray<MyPoint1> controls{spline.controlPoints, "control points", "73", MinVertexBytes};
    DeclaredArray<MyPoint1> fits{spline.fitPoints, "fit points", "74", MinVertexBytes};
    size_t knotCounter = 0;
    size_t controlCounter = 0;
    size_t weightCounter = 0;
    size_t fitCounter = 0;
    // A point whose group 10 or 20 is missing lies at 0 on that axis in file terms.
    const MyPoint1 fresh{-ps.blockBaseX, -ps.blockBaseY, 1};
    ps.entityBox.Reset();

    r.ReadRecordGroups("a SPLINE entity", [&](int code) {
        switch (code) {
        case 72:
            knots.Declare(r.ValueInt(), r);
            break;
        case 73:
            controls.Declare(r.ValueInt(), r);
            break;
        case 74:
            fits.Declare(r.ValueInt(), r);
            break;
        case 40:
            knots.At(knotCounter, r) = static_cast<float>(r.ValueDouble());
            ++knotCounter;
            break;
        case 10:
            controls.At(controlCounter, r, fresh).x = r.ValueDouble() - ps.blockBaseX;
            break;
        case 20: {
            // Group 20 completes a control point, and its weight starts over at 1: a 41 counts
            // only after its point, so the usual order (all weights first) leaves every weight 1.
            MyPoint1 &p = controls.At(controlCounter, r, fresh);
            p.y = r.ValueDouble() - ps.blockBaseY;
            p.weight = 1;
            ++controlCounter;
            break;
        }
        case 41: {
            // Weights go to the control points by order, whether or not the point has come yet.
            const double weight = r.ValueDouble();
            MyPoint1 &p = controls.At(weightCounter, r, fresh);
            p.weight = weight;
            ++weightCounter;
            break;
        }
        case 11:
            fits.At(fitCounter, r, fresh).x = r.ValueDouble() - ps.blockBaseX;
            break;
        case 21:
            fits.At(fitCounter, r, fresh).y = r.ValueDouble() - ps.blockBaseY;
            ++fitCounter;
            break;
        case 70:
            spline.splineFlags = r.ValueInt();
            break;
        case 71:
            spline.degree = r.ValueInt();
            break;
        default:
            ReadCommonGroup(ctx, spline, invisible);
            break;
        }
    });

    if (invisible)
        return;
    GiveBackUnfilled(spline.knots);
    GiveBackUnfilled(spline.controlPoints);
    GiveBackUnfilled(spline.fitPoints);
    spline.blockName = ps.currentBlockName;
    const Spline &stored = db.splines.Append(std::move(spline));
    GrowBoxBySpline(ps.entityBox, stored);
}

void PlaceForInsert(Spline &spline, const InsertPlacement &placement, ParseState &ps)
{
    auto place = [&](std::vector<MyPoint1> &points) {
        for (MyPoint1 &p : points) {
            ps.PlaceAndGrow(placement, p.x, p.y);
        }
    };
    place(spline.controlPoints);
    place(spline.fitPoints);
}

std::vector<MyPoint1> SampleBSpline(int degree, std::span<const double> knots, std::span<const MyPoint1> controlPoints,
                                    int perSpan)
{
    std::vector<MyPoint1> out;
    const size_t n = controlPoints.size();
    const size_t p = static_cast<size_t>(degree);
    if (degree < 1 || degree > MaxSampledDegree || n < p + 1 || knots.size() != n + p + 1 || perSpan < 1)
        return out;
    if (!std::is_sorted(knots.begin(), knots.end()) || !(knots[p] < knots[n]))
        return out;

    // De Boor's algorithm in homogeneous coordinates (x w, y w, w), so weights make it rational.
    struct Homogeneous {
        double x, y, w;
    };
    auto evaluate = [&](size_t span, double t) {
        std::array<Homogeneous, MaxSampledDegree + 1> d;
        for (size_t j = 0; j <= p; ++j) {
            const MyPoint1 &c = controlPoints[span - p + j];
            const double w = c.weight > 0 ? c.weight : 1;
            d[j] = {c.x * w, c.y * w, w};
        }
        for (size_t level = 1; level <= p; ++level) {
            for (size_t j = p; j >= level; --j) {
                const size_t i = span - p + j;
                const double denominator = knots[i + p + 1 - level] - knots[i];
                const double a = denominator > 0 ? (t - knots[i]) / denominator : 0;
                d[j] = {(1 - a) * d[j - 1].x + a * d[j].x, (1 - a) * d[j - 1].y + a * d[j].y,
                        (1 - a) * d[j - 1].w + a * d[j].w};
            }
        }
        return MyPoint1{d[p].x / d[p].w, d[p].y / d[p].w, 1};
    };

    // Values near the ends of the double range can overflow on the way; such points are left out.
    auto keep = [&](const MyPoint1 &point) {
        if (std::isfinite(point.x) && std::isfinite(point.y))
            out.push_back(point);
    };
    size_t lastSpan = p;
    for (size_t span = p; span < n; ++span) {
        const double t0 = knots[span];
        const double t1 = knots[span + 1];
        if (!(t0 < t1))
            continue;
        lastSpan = span;
        for (int j = 0; j < perSpan; ++j)
            keep(evaluate(span, t0 + (t1 - t0) * j / perSpan));
    }
    keep(evaluate(lastSpan, knots[n]));
    return out;
}

} // namespace corvane
