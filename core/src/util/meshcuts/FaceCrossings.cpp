// Crossing marks of one face: where its edges meet the zero level, cleaned so that a pass through
// the cut carries one mark and a touch two, and ordered along the cut line.
#include "util/mesh/IndexLists.h"
#include "util/meshcuts/MeshCuts.h"

#include <cfloat>

namespace util {

void Mesh::Polygon::rotate(std::size_t n) {
    if (vertexIndices.size() == n)
        return;
    rotateIndices(vertexIndices, n);
    rotateIndices(normalIndices, n);
    for (IndexList& uv : uvIndices.held())
        rotateIndices(uv, n);
}

void Mesh::Polygon::reserveLike(const Polygon& other) {
    vertexIndices.reserve(other.vertexIndices.size());
    normalIndices.reserve(other.normalIndices.size());
    for (std::size_t s = 0; s < other.uvIndices.heldCount(); ++s)
        if (!other.uvIndices[s].empty())
            uvIndices.edit(s).reserve(other.uvIndices[s].size());
}

void Mesh::Polygon::getDistanceRange(const IndexList& corners, const std::vector<float>& distances, float& minimum,
                                     float& maximum) {
    minimum = FLT_MAX;
    maximum = -FLT_MAX;
    for (std::uint32_t c : corners) {
        minimum = std::min(minimum, distances[c]);
        maximum = std::max(maximum, distances[c]);
    }
}

void Mesh::Polygon::computeEdgeCrossings(const IndexList& corners, const std::vector<float>& distances,
                                         std::vector<float>& crossings) {
    const std::size_t n = corners.size();
    crossings.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const float d = distances[corners[i]];
        const float e = distances[corners[(i + 1) % n]];
        if ((d < 0.f && e <= 0.f) || (d > 0.f && e >= 0.f))
            crossings[i] = -1.f;
        else if (d == 0.f && e == 0.f)
            crossings[i] = 0.f;
        else
            crossings[i] = d / (d - e);
    }
}

void Mesh::groupCrossingsAlongCut(const Polygon& face, const std::vector<float>& crossings,
                                  CrossingGroups& groups) const {
    groups.clear();
    const std::size_t n = face.vertexIndices.size();
    std::vector<std::pair<std::size_t, Vector3<float>>> points;
    AABB<float> box;
    for (std::size_t j = 0; j < n; ++j) {
        const float t = crossings[j];
        if (t < 0.f)
            continue;
        const Vector3<float>& a = vertices[face.vertexIndices[j]];
        const Vector3<float>& b = vertices[face.vertexIndices[(j + 1) % n]];
        const Vector3<float> p = t >= 1.f ? b : (t == 0.f ? a : b * t + a * (1.f - t));
        points.emplace_back(j, p);
        box.add(p);
    }
    if (points.empty())
        return;
    const Vector3<float> extent = box.max - box.min;
    const int axis = (extent.z > extent.x && extent.z > extent.y) ? 2 : (extent.y > extent.x ? 1 : 0);
    for (const auto& [j, p] : points)
        groups[p[axis] - box.min[axis]].push_back(static_cast<std::uint32_t>(j));
}

void Mesh::orderCrossingsAlongCut(const Polygon& face, const std::vector<float>& crossings, IndexList& ids) const {
    ids.clear();
    const std::size_t n = face.vertexIndices.size();
    CrossingGroups groups;
    groupCrossingsAlongCut(face, crossings, groups);
    for (const auto& group : groups)
        for (std::uint32_t j : group.second)
            ids.push_back(crossings[j] >= 1.f ? static_cast<std::uint32_t>((j + 1) % n) : j);
}

bool Mesh::normalizeFaceCrossings(const Polygon& face, const IndexList& corners, const std::vector<float>& distances,
                                  std::vector<float>& crossings) const {
    const std::size_t n = corners.size();
    auto distance = [&](std::size_t c) { return distances[corners[c % n]]; };
    std::vector<bool> onCut(n);
    for (std::size_t i = 0; i < n; ++i)
        onCut[i] = crossings[i] == 0.f;

    // Runs of corners on the cut keep marks at their two ends only.
    if (n > 2) {
        std::size_t start = 0;
        while (start < n && onCut[start])
            ++start;
        if (start < n) {
            std::vector<std::size_t> run;
            auto closeRun = [&] {
                if (run.size() >= 3)
                    for (std::size_t k = 1; k + 1 < run.size(); ++k)
                        crossings[run[k]] = -1.f;
                run.clear();
            };
            for (std::size_t step = 1; step < n; ++step) {
                const std::size_t c = (start + step) % n;
                if (onCut[c])
                    run.push_back(c);
                else
                    closeRun();
            }
            closeRun();
        }
    }

    // Coincident marks cancel in pairs.
    CrossingGroups groups;
    groupCrossingsAlongCut(face, crossings, groups);
    bool coincident = false;
    for (const auto& group : groups) {
        const std::size_t k = group.second.size();
        if (k < 2)
            continue;
        coincident = true;
        for (std::size_t m = 0; m < (k & ~std::size_t{1}); ++m)
            crossings[group.second[m]] = -1.f;
    }
    if (coincident)
        groupCrossingsAlongCut(face, crossings, groups);

    // A run on the cut between two neighbouring groups through which the face passes keeps one
    // mark.
    auto joinedRun = [&](std::size_t from, std::size_t to) {
        if (!onCut[from])
            return false;
        std::size_t c = from;
        for (std::size_t step = 1; step < n; ++step) {
            c = (c + 1) % n;
            if (!onCut[c])
                return false;
            if (c == to)
                return true;
        }
        return false;
    };
    bool parity = false;
    for (auto g = groups.begin(); g != groups.end();) {
        auto h = std::next(g);
        if (h == groups.end())
            break;
        const std::size_t a = g->second.front();
        const std::size_t b = h->second.front();
        std::size_t s = 0, e = 0;
        bool joined = false;
        if (joinedRun(a, b)) {
            s = a, e = b, joined = true;
        } else if (joinedRun(b, a)) {
            s = b, e = a, joined = true;
        }
        bool passes = false;
        if (joined) {
            const float before = distance(s + n - 1);
            const float after = distance(e + 1);
            passes = (before < 0.f && after > 0.f) || (before > 0.f && after < 0.f);
        }
        if (passes) {
            crossings[parity ? b : a] = -1.f;
            g = std::next(h);
        } else {
            g = h;
        }
        parity = !parity;
    }

    // A corner that only touches the cut gets a second mark on the edge before it.
    for (std::size_t i = 0; i < n; ++i) {
        if (crossings[i] != 0.f)
            continue;
        const float before = distance(i + n - 1);
        const float after = distance(i + 1);
        if ((before < 0.f && after < 0.f) || (before > 0.f && after > 0.f))
            crossings[(i + n - 1) % n] = 1.f;
    }

    std::size_t marks = 0;
    for (float x : crossings)
        marks += x >= 0.f ? 1 : 0;
    return marks > 0 && marks % 2 == 0;
}

} // namespace util
