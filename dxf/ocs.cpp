#include "dxf/ocs.h"

#include <cmath>

namespace corvane {

namespace {

void Cross(const double a[3], const double b[3], double out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

bool Normalise(double v[3])
{
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (!(length > 0) || !std::isfinite(length))
        return false;
    for (int i = 0; i < 3; ++i)
        v[i] /= length;
    return true;
}

} // namespace

bool Extrusion::Take(int code, double value)
{
    switch (code) {
    case 210: x = value; return true;
    case 220: y = value; return true;
    case 230: z = value; return true;
    default: return false;
    }
}

Ocs::Ocs(const Extrusion &extrusion)
{
    double n[3] = {extrusion.x, extrusion.y, extrusion.z};
    // A zero or broken normal is the world's.
    if (!Normalise(n) || (n[0] == 0 && n[1] == 0 && n[2] > 0))
        return;
    // The arbitrary-axis algorithm: a normal close to the world Z axis (within 1/64 in X and Y)
    // takes its X axis from world Y cross the normal, any other from world Z cross the normal.
    constexpr double Near = 1.0 / 64;
    const double worldY[3] = {0, 1, 0};
    const double worldZ[3] = {0, 0, 1};
    if (std::abs(n[0]) < Near && std::abs(n[1]) < Near)
        Cross(worldY, n, m_ax);
    else
        Cross(worldZ, n, m_ax);
    Normalise(m_ax);
    Cross(n, m_ax, m_ay);
    Normalise(m_ay);
    for (int i = 0; i < 3; ++i)
        m_az[i] = n[i];
    m_xx = m_ax[0];
    m_xy = m_ay[0];
    m_yx = m_ax[1];
    m_yy = m_ay[1];
    m_world = false;
}

void Ocs::ToWorld(double x, double y, double z, double &outX, double &outY) const
{
    if (m_world) {
        outX = x;
        outY = y;
        return;
    }
    outX = m_xx * x + m_xy * y + m_az[0] * z;
    outY = m_yx * x + m_yy * y + m_az[1] * z;
}

void Ocs::VectorToWorld(double x, double y, double &outX, double &outY) const
{
    const double wx = m_xx * x + m_xy * y;
    const double wy = m_yx * x + m_yy * y;
    outX = wx;
    outY = wy;
}

bool Ocs::IsConformal() const
{
    // The projected axes are as long as each other and at right angles.
    const double xLength = m_xx * m_xx + m_yx * m_yx;
    const double yLength = m_xy * m_xy + m_yy * m_yy;
    const double dot = m_xx * m_xy + m_yx * m_yy;
    return std::abs(xLength - yLength) < 1e-9 && std::abs(dot) < 1e-9 && xLength > 1e-12;
}

double Ocs::XAxisAngle() const
{
    return std::atan2(m_yx, m_xx);
}

EllipseAxes AxesOfConjugates(double ux, double uy, double vx, double vy)
{
    // The point c + u cos t + v sin t lies farthest from the centre where
    // tan 2t = 2 u.v / (|u|^2 - |v|^2).
    const double uu = ux * ux + uy * uy;
    const double vv = vx * vx + vy * vy;
    const double uv = ux * vx + uy * vy;
    EllipseAxes axes;
    axes.t0 = 0.5 * std::atan2(2 * uv, uu - vv);
    const double c = std::cos(axes.t0), s = std::sin(axes.t0);
    axes.majorX = ux * c + vx * s;
    axes.majorY = uy * c + vy * s;
    const double minorX = -ux * s + vx * c;
    const double minorY = -uy * s + vy * c;
    const double major = std::hypot(axes.majorX, axes.majorY);
    axes.ratio = major > 0 ? std::hypot(minorX, minorY) / major : 0;
    axes.clockwise = axes.majorX * minorY - axes.majorY * minorX < 0;
    return axes;
}

} // namespace corvane
