// The outline of one band: from each end of the set-back edge a side is walked along the face
// boundary until it meets the offset line, turning at corners by their class (0: the boundary
// turns into the band, 1: it runs on nearly straight, 2: it turns away), and the two sides are
// trimmed where they cross.
#include "builtins/setback/SetbackFace.h"

#include "util/RuntimeErrorST.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace setback {

namespace {

constexpr double PI = 3.141592653589793;
constexpr double FULL_TURN_LIMIT = 6.283167853887067; // 2 pi less 0.001 degree
constexpr double FOLD_BACK = 1.7453292519943296e-05;  // 0.001 degree

Point2 unit(const Point2& v) {
    const double l = v.length();
    return l < TINY ? Point2{0.0, 1.0} : v * (1.0 / l);
}

Point2 rotated(const Point2& v, double angle) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

double unsignedAngle(const Point2& a, const Point2& b) {
    return std::atan2(std::fabs(a.cross(b)), a.dot(b));
}

// Crossing of the segment from p along unit direction r (length lr) with the segment from q along
// s (length ls): the parameters along both, when the directions are not parallel.
bool crossing(const Point2& p, const Point2& r, const Point2& q, const Point2& s, double& tp, double& tq) {
    const double den = r.cross(s);
    if (std::fabs(den) < TINY)
        return false;
    const Point2 w = q - p;
    tp = w.cross(s) / den;
    tq = w.cross(r) / den;
    return true;
}

class SideWalk {
public:
    SideWalk(const std::vector<Point2>& q, std::uint32_t a, double d, const std::map<std::uint32_t, Strip>& strips,
             bool forward)
        : q(q), n(q.size()), a(a), d(d), strips(strips), forward(forward) {
        g = unit(at(a + 1) - at(a));
        normal = Point2{-g.y, g.x};
        c0 = normal.dot(at(a));
        first = forward ? 1 : 0;
        end = forward ? n - 1 : n - 2; // the last visited position; the walk stops before it
        angles.assign(n + 1, 0.0);
        classes.assign(n + 1, 0);
        for (std::size_t i = first; i <= end && n >= 2; ++i)
            classify(i);
    }

    std::vector<Point2> run() {
        side.push_back(forward ? at(a + 1) : at(a));
        std::size_t i = first;
        while (i < end) {
            const Point2 c = corner(i);
            const Point2 t = neighbour(i);
            const double D = angles[i];
            const int k = classes[i];
            if (k == 1) {
                const Point2 r = rotated(g, forward ? PI - D / 2.0 : D / 2.0);
                if (!ray(r, i + 1, i))
                    return side;
                continue;
            }
            if (k == 2 && i == first) {
                const std::uint32_t edge = forward ? (a + 1) % n : static_cast<std::uint32_t>((a + n - 1) % n);
                const auto entry = strips.find(edge);
                const double u = entry != strips.end() ? entry->second.distance : 0.0;
                const Point2 v = rotated(g, forward ? 2.0 * PI - D : D - PI);
                if (u < TOLERANCE) {
                    if (!ray(v, i + 2, i))
                        return side;
                    continue;
                }
                const double w = std::sin(2.0 * PI - D);
                const Point2 e = forward ? g : g * -1.0;
                const Point2 kp = c + e * (u / w);
                side.push_back(kp);
                side.push_back(kp + v * (d / w));
                return side;
            }
            if (k == 0 && D >= FOLD_BACK) {
                if (normal.dot(t) > c0 + d) {
                    const Point2 s = t - c;
                    const double h = normal.dot(s);
                    side.push_back(c + s * ((c0 + d - normal.dot(c)) / h));
                    return side;
                }
                const int next = i + 1 <= end ? classes[i + 1] : 0;
                if (next == 2) {
                    if (!ray(unit(t - c), i + 2, i))
                        return side;
                    continue;
                }
            }
            side.push_back(t);
            ++i;
        }
        return side;
    }

private:
    const Point2& at(std::size_t c) const { return q[c % n]; }
    std::size_t cornerIndex(std::size_t i) const { return forward ? (a + i) % n : (a + n * 2 - i) % n; }
    Point2 corner(std::size_t i) const { return q[cornerIndex(i)]; }
    Point2 neighbour(std::size_t i) const {
        const std::size_t c = cornerIndex(i);
        return forward ? q[(c + 1) % n] : q[(c + n - 1) % n];
    }

    void classify(std::size_t i) {
        const Point2 c = corner(i);
        const Point2 t = neighbour(i);
        const Point2 s = unit(t - c);
        const Point2 ref = forward ? g * -1.0 : g;
        double D = unsignedAngle(ref, s);
        if (normal.dot(c) > normal.dot(t) && D < PI)
            D = 2.0 * PI - D;
        if (D > FULL_TURN_LIMIT)
            D = 0.0;
        angles[i] = D;
        classes[i] = D <= 3.0 * PI / 4.0 ? 0 : D <= 5.0 * PI / 4.0 ? 1 : 2;
    }

    // Shoots from the side's last point along r against the boundary edges from position p on.
    // True when it hit an edge before the offset line; the walk goes on at that position (stored
    // in `position`). False when the side ends on the offset line.
    bool ray(const Point2& r, std::size_t p, std::size_t& position) {
        const double h = normal.dot(r);
        if (std::fabs(h) < TINY)
            throw util::RuntimeErrorST("Setback failed, parallel lines!");
        const Point2 l = side.back();
        const double e = (c0 + d - normal.dot(l)) / h;
        double kept = DBL_MAX;
        std::size_t hit = 0;
        bool found = false;
        for (std::size_t qpos = p; qpos <= end; ++qpos) {
            const Point2 from = corner(qpos);
            const Point2 to = neighbour(qpos);
            const double length = (to - from).length();
            const Point2 s = unit(to - from);
            double t = 0.0, u = 0.0;
            if (!crossing(l, r, from, s, t, u))
                continue;
            if (!(u > -TOLERANCE && u < length + TOLERANCE && t > -TOLERANCE))
                continue;
            if (t < kept) {
                hit = qpos;
                found = true;
                kept = std::max(t, 0.0);
            }
        }
        if (found && kept < e + TOLERANCE) {
            side.push_back(l + r * std::min(e, kept));
            position = hit;
            return true;
        }
        side.push_back(l + r * e);
        return false;
    }

    const std::vector<Point2>& q;
    std::size_t n;
    std::uint32_t a;
    double d;
    const std::map<std::uint32_t, Strip>& strips;
    bool forward;
    Point2 g;
    Point2 normal;
    double c0 = 0.0;
    std::size_t first = 0;
    std::size_t end = 0;
    std::vector<double> angles;
    std::vector<int> classes;
    std::vector<Point2> side;
};

// Cuts both sides at their first crossing, forward segments outer, backward inner.
void trimCrossing(std::vector<Point2>& fwd, std::vector<Point2>& bwd) {
    for (std::size_t j = 0; j + 1 < fwd.size(); ++j) {
        const Point2 fa = fwd[j];
        const double fl = (fwd[j + 1] - fa).length();
        const Point2 fs = unit(fwd[j + 1] - fa);
        for (std::size_t k = 0; k + 1 < bwd.size(); ++k) {
            const Point2 ba = bwd[k];
            const double bl = (bwd[k + 1] - ba).length();
            const Point2 bs = unit(bwd[k + 1] - ba);
            double tf = 0.0, tb = 0.0;
            if (!crossing(fa, fs, ba, bs, tf, tb))
                continue;
            if (!(tf > -TOLERANCE && tf < fl + TOLERANCE && tb > -TOLERANCE && tb < bl + TOLERANCE))
                continue;
            bwd.resize(k + 1);
            fwd.resize(j + 1);
            fwd.push_back(fa + fs * std::clamp(tf, 0.0, fl));
            return;
        }
    }
}

} // namespace

std::vector<Point2> stripOutline(const std::vector<Point2>& q, std::uint32_t a, double d,
                                 const std::map<std::uint32_t, Strip>& strips) {
    std::vector<Point2> fwd = SideWalk(q, a, d, strips, true).run();
    std::vector<Point2> bwd = SideWalk(q, a, d, strips, false).run();
    trimCrossing(fwd, bwd);
    fwd.insert(fwd.end(), bwd.rbegin(), bwd.rend());
    return fwd;
}

} // namespace setback
