#pragma once

namespace corvane {

// The extrusion direction of an entity (groups 210, 220, 230): the normal of the plane its
// coordinates are given in. (0, 0, 1) when absent.
struct Extrusion {
    double x = 0;
    double y = 0;
    double z = 1;

    // Takes group 210, 220 or 230; false for any other group.
    bool Take(int code, double value);
};

// The object coordinate system of an extrusion, by the arbitrary-axis algorithm of the format,
// seen from above: where a point of the entity's plane lands on the world XY plane. An extrusion
// of (0, 0, 1) is the world itself; (0, 0, -1), which mirrored and machining exports use,
// mirrors X; a tilted plane is flattened.
class Ocs {
public:
    Ocs() = default;
    explicit Ocs(const Extrusion &extrusion);

    bool IsWorld() const { return m_world; }
    // The plane's point (x, y) at elevation z, projected.
    void ToWorld(double x, double y, double z, double &outX, double &outY) const;
    // A direction in the plane, projected (no elevation, no move).
    void VectorToWorld(double x, double y, double &outX, double &outY) const;
    // True when the projection keeps shapes: the plane lies flat, seen from above or from below.
    bool IsConformal() const;
    // True when the plane is seen from below: counter-clockwise turns become clockwise.
    bool Mirrors() const { return m_xx * m_yy - m_xy * m_yx < 0; }
    // The turn of the plane's X axis on the XY plane, radians.
    double XAxisAngle() const;
    // The plane's X axis (ax) and normal (az) in world terms, for 3D directions in the plane.
    const double *XAxis() const { return m_ax; }
    const double *Normal() const { return m_az; }

private:
    bool m_world = true;
    double m_ax[3] = {1, 0, 0};
    double m_ay[3] = {0, 1, 0};
    double m_az[3] = {0, 0, 1};
    // The projection's linear part: world x = xx * x + xy * y, world y = yx * x + yy * y.
    double m_xx = 1, m_xy = 0, m_yx = 0, m_yy = 1;
};

// Conjugate semi-diameters u and v of an ellipse (its points c + u cos t + v sin t) as its axes:
// the major axis, the ratio of minor to major, the parameter t0 at which the major axis lies,
// and whether the ellipse runs clockwise (the minor axis lies clockwise of the major).
struct EllipseAxes {
    double majorX = 0;
    double majorY = 0;
    double ratio = 0;
    double t0 = 0;
    bool clockwise = false;
};
EllipseAxes AxesOfConjugates(double ux, double uy, double vx, double vy);

} // namespace corvane
