// Heights and shape edits of the roof skeleton: gable ridge ends, levelled ridges, overhangs.
#include "util/cgal/RoofSkeleton.h"

#include <algorithm>
#include <cmath>

namespace cgal {

const double SIN_2_DEGREES = std::sin(0.03490658503988659);

namespace {

// 1e-8 and 1e-25 as single-precision values.
constexpr double TINY = static_cast<double>(1e-8f);
constexpr double VANISHING = static_cast<double>(1e-25f);

using Direction = Kernel::Vector_2;

double length(const Direction& v) {
    return std::sqrt(v.squared_length());
}

// A vector too short to divide by, or one with a NaN length, becomes (0, 1) instead of being
// divided by its length.
Direction unit(const Direction& v) {
    const double l = length(v);
    return l > VANISHING ? v / l : Direction(0, 1);
}

// Positive when b lies counter-clockwise of a. For unit vectors it is the sine of the angle
// between them, which is what makes the comparisons with SIN_2_DEGREES valid.
double cross(const Direction& a, const Direction& b) {
    return a.x() * b.y() - a.y() * b.x();
}

Position unit3(const Position& v, bool& vanished) {
    const float l = v.length();
    vanished = !(l > 1e-25f);
    return vanished ? Position{0, 1, 0} : v * (1.f / l);
}

} // namespace

std::optional<GableRidgeEnd> findGableRidgeEnd(const Halfedge& h) {
    const SkeletonVertex r = h->opposite()->vertex();
    const SkeletonVertex p = h->vertex();
    if (!r->is_skeleton() || !p->is_skeleton())
        return std::nullopt;
    std::size_t steps = 0;
    // g visits the other halfedges ending at p. Each must start at a contour vertex, so a node
    // where a second ridge meets is rejected; the step count bounds the walk.
    for (Halfedge g = h->next()->opposite(); g != h; g = g->next()->opposite()) {
        if (!g->opposite()->vertex()->is_contour() || ++steps > 64)
            return std::nullopt;
    }
    // h->next() runs from p to X on the left of the ridge; crossing it into the neighbouring face
    // leads to Y on the right. X to Y is the end edge.
    const Point& X = h->next()->vertex()->point();
    const Point& Y = h->next()->opposite()->next()->vertex()->point();
    const Point& P = p->point();
    if (length(X - P) < TINY || length(Y - P) < TINY || length(Y - X) < TINY)
        return std::nullopt;
    const Point middle = CGAL::midpoint(X, Y);
    // A ridge of no length has no direction to follow, so the middle of the end edge is taken,
    // provided its distance from p equals p's time.
    if (length(P - r->point()) < TINY) {
        if (!(std::abs(length(P - middle) - p->time()) < TINY))
            return std::nullopt;
        return GableRidgeEnd{middle, p->time()};
    }
    const Direction d = unit(P - r->point());
    if (!(cross(d, unit(X - P)) >= SIN_2_DEGREES && cross(unit(Y - P), d) > SIN_2_DEGREES))
        return std::nullopt;
    // p's time is its distance from the end edge, and a unit step along d covers the sine of the
    // angle between edge and ridge. In a 10 by 6 rectangle with the ridge from (3, 3) to (7, 3), s
    // is 3 / 1, the point is (10, 3), and the time, continued at the ridge's rate of 0 / 4, stays
    // 3.
    const double s = p->time() / cross(unit(Y - X), d);
    const double time = (p->time() - r->time()) / length(P - r->point()) * s + p->time();
    return GableRidgeEnd{P + d * s, time};
}

void perturbSquare(std::vector<Point>& ring) {
    if (ring.size() != 4)
        return;
    Direction e[4];
    double l[4];
    for (int k = 0; k < 4; ++k) {
        e[k] = ring[(k + 1) % 4] - ring[k];
        l[k] = length(e[k]);
        if (!(l[k] > VANISHING))
            return;
        e[k] = e[k] / l[k];
    }
    if (*std::max_element(l, l + 4) - *std::min_element(l, l + 4) >= TINY)
        return;
    // Testing for positive products is enough: in a rhombus the products of consecutive edges
    // alternate in sign, so a lean shows up as a positive one.
    for (int k = 0; k < 4; ++k)
        if (e[k] * e[(k + 1) % 4] >= TINY)
            return;
    ring[2] = ring[2] + unit(ring[2] - ring[1]) * 1e-8;
    ring[3] = ring[3] + unit(ring[3] - ring[0]) * 1e-8;
}

// The groups stay disjoint, so a and b lie in two groups at most and one merge suffices: {1, 2}
// and {3, 4} joined by (2, 3) become {1, 2, 3, 4}.
void mergeVertexGroups(std::vector<std::set<int>>& groups, int a, int b) {
    const auto holds = [&](const std::set<int>& g) { return g.count(a) != 0 || g.count(b) != 0; };
    const auto first = std::find_if(groups.begin(), groups.end(), holds);
    if (first == groups.end()) {
        groups.push_back({a, b});
        return;
    }
    first->insert(a);
    first->insert(b);
    const auto second = std::find_if(std::next(first), groups.end(), holds);
    if (second != groups.end()) {
        first->insert(second->begin(), second->end());
        groups.erase(second);
    }
}

void remapFaceIndices(std::vector<std::uint32_t>& list, const std::vector<std::uint32_t>& removed) {
    std::vector<std::uint32_t> kept;
    for (const std::uint32_t entry : list) {
        if (std::binary_search(removed.begin(), removed.end(), entry))
            continue;
        // The position found is the number of removed entries below this one. With 3 and 5
        // removed, 2 stays 2, 5 is dropped and 7 becomes 5.
        const auto below = std::lower_bound(removed.begin(), removed.end(), entry) - removed.begin();
        kept.push_back(entry - static_cast<std::uint32_t>(below));
    }
    list.swap(kept);
}

RoofFaceBuilder::RoofFaceBuilder(SkeletonPtr skeleton) : skeleton(std::move(skeleton)) {}

bool RoofFaceBuilder::isGableEnd(int faceId) const {
    return std::find(gableEnds.begin(), gableEnds.end(), faceId) != gableEnds.end();
}

// Must run before heights are derived, since it resets z to 0 and replaces the time the height
// comes from. The skeleton's own points stay untouched, so findGableRidgeEnd gives the same
// answers in the later passes.
void RoofFaceBuilder::moveRidgeEndsToGables() {
    for (auto h = skeleton->halfedges_begin(); h != skeleton->halfedges_end(); ++h) {
        if (const auto end = findGableRidgeEnd(h)) {
            const int p = h->vertex()->id();
            positions[p] = {static_cast<float>(end->point.x()), static_cast<float>(end->point.y()), 0.f};
            times[p] = end->time;
        }
    }
}

void RoofFaceBuilder::levelRidges(bool byHeight) {
    std::map<int, int> counters;
    for (auto h = skeleton->halfedges_begin(); h != skeleton->halfedges_end(); ++h) {
        if (!h->is_bisector() || !h->vertex()->is_skeleton())
            continue;
        const Point& S = h->opposite()->vertex()->point();
        const Direction u1 = unit(h->opposite()->next()->vertex()->point() - S);
        const Direction u2 = unit(h->prev()->opposite()->vertex()->point() - S);
        // u1 and u2 point to the neighbours on either side of h at its source. The edge counts for
        // both its ends unless the angle from u1 through h to u2 is reflex by more than 2 degrees.
        // In a rectangle the four corner edges count, giving each ridge end 2 and the ridge a sum
        // of 4.
        if (cross(u1, u2) >= -SIN_2_DEGREES) {
            ++counters[h->vertex()->id()];
            ++counters[h->opposite()->vertex()->id()];
        }
    }
    std::vector<std::set<int>> groups;
    for (auto h = skeleton->halfedges_begin(); h != skeleton->halfedges_end(); ++h) {
        const SkeletonVertex t = h->vertex(), s = h->opposite()->vertex();
        if (t->is_skeleton() && s->is_skeleton() && t->id() >= s->id() && counters[t->id()] + counters[s->id()] >= 2)
            mergeVertexGroups(groups, t->id(), s->id());
    }
    for (const auto& group : groups) {
        float height = 0.f;
        // With a given height the maximum is kept, because a mean would pull the peak below the
        // height asked for; with a given angle the mean is used.
        for (const int id : group)
            height = byHeight ? std::max(height, positions[id].z) : height + positions[id].z;
        if (!byHeight)
            height /= static_cast<float>(group.size());
        for (const int id : group)
            positions[id].z = height;
    }
}

bool RoofFaceBuilder::applyEaveOverhang(double angle, double overhang) {
    if (overhang == 0)
        return true;
    const double sine = std::sin(angle * M_PI / 180);
    for (auto c = skeleton->vertices_begin(); c != skeleton->vertices_end(); ++c) {
        if (!c->is_contour())
            continue;
        Position& corner = positions[c->id()];
        const Position& node = positions[c->halfedge()->next()->vertex()->id()];
        const double dh = static_cast<double>(node.z) - corner.z;
        if (std::abs(dh) < static_cast<double>(8e-4f) || std::abs(sine) < TINY || std::abs(dh / sine) < TINY)
            return false;
        // dh / sine is the length of the slope from eave to node, so f is the overhang as a share
        // of it. At 30 degrees with dh = 2 the slope is 4 long; an overhang of 1 gives f = 0.25
        // and the corner drops by 0.5.
        const auto f = static_cast<float>(overhang / (dh / sine));
        corner = corner - (node - corner) * f;
    }
    return true;
}

bool RoofFaceBuilder::moveAlongEdge(const Halfedge& h, const Position& normal, double distance) {
    const Position& a = positions[h->opposite()->vertex()->id()];
    Position& b = positions[h->vertex()->id()];
    bool vanished = false;
    const Position d = unit3(b - a, vanished);
    const float along = d.x * normal.x + d.y * normal.y + d.z * normal.z;
    if (vanished || !(std::abs(along) > 1e-25f))
        return false;
    // Dividing by `along` makes the shift measured across the wall equal `distance`, however
    // oblique the edge: with along = 0.5, a distance of 1 moves b by 2. A negative `along`
    // reverses the step, so b still moves towards the normal.
    b += d * static_cast<float>(distance / along);
    return true;
}

bool RoofFaceBuilder::applyGableOverhang(double overhang) {
    if (overhang == 0)
        return true;
    for (auto h = skeleton->halfedges_begin(); h != skeleton->halfedges_end(); ++h) {
        if (!findGableRidgeEnd(h))
            continue;
        // The eave starts at the left gable corner A, and Z is the right one, so the normal points
        // out of the roof. The ridge end and both corners slide along their own edges, which keeps
        // them on the lines of the slopes. On false some points may already have moved, so the
        // builder must be dropped.
        const Halfedge eave = h->next()->next();
        const Halfedge gable = eave->opposite()->next()->opposite();
        const Point& A = eave->opposite()->vertex()->point();
        const Point& Z = gable->opposite()->vertex()->point();
        bool vanished = false;
        const Position normal =
            unit3({static_cast<float>(-(Z.y() - A.y())), static_cast<float>(Z.x() - A.x()), 0.f}, vanished);
        if (vanished || !moveAlongEdge(h, normal, overhang) || !moveAlongEdge(eave->opposite(), normal, overhang) ||
            !moveAlongEdge(h->opposite()->prev()->prev(), normal, overhang))
            return false;
    }
    return true;
}

void RoofFaceBuilder::collectGableEnds() {
    for (auto h = skeleton->halfedges_begin(); h != skeleton->halfedges_end(); ++h)
        if (findGableRidgeEnd(h))
            gableEnds.push_back(h->next()->opposite()->face()->id());
}

} // namespace cgal
