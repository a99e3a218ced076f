// Welding close vertices. Clusters of close vertices are found by a scan (small inputs) or a
// point grid (MergeNeighbours), then trimmed so that a merge cannot pinch a face, swallow or
// detach a hole, or flip a face; the first member of each cluster survives.
#include "util/mesh/DuplicatePoints.h"
#include "util/mesh/Mesh.h"
#include "util/meshops/VertexClustersInParts.h"

#include <boost/dynamic_bitset.hpp>

#include <algorithm>
#include <atomic>
#include <set>

namespace util {

namespace {

bool isClose(const Vector3<float>& p, const Vector3<float>& q, double tolerance2) {
    double dx = static_cast<double>(p.x) - q.x, dy = static_cast<double>(p.y) - q.y,
           dz = static_cast<double>(p.z) - q.z;
    return dx * dx + dy * dy + dz * dz <= tolerance2;
}

bool isSelected(const VertexSelection* selection, std::size_t i) {
    return i < selection->size() && selection->test(i);
}

// Done flags over [rangeStart, n): unselected vertices take no part.
std::vector<char> initialDoneFlags(std::size_t n, std::size_t rangeStart, const VertexSelection* selection) {
    std::vector<char> done(n - rangeStart, 0);
    if (selection != nullptr)
        for (std::size_t i = rangeStart; i < n; ++i)
            done[i - rangeStart] = isSelected(selection, i) ? 0 : 1;
    return done;
}

std::int64_t clusterOf(const Mesh::ClusterMap& map, std::uint32_t v) {
    return v < map.size() ? map[v] : -1;
}

// Makes the vertices a cluster of their own (two or more), pointing their map entries at it.
void makeCluster(Mesh::IndexList members, Mesh::ClusterList& clusters, Mesh::ClusterMap& map) {
    std::sort(members.begin(), members.end());
    const auto index = static_cast<std::int64_t>(clusters.size());
    for (std::uint32_t v : members)
        map[v] = index;
    clusters.push_back(std::move(members));
}

// Takes the vertices out of cluster k; two or more of them become a new cluster. Returns the new
// cluster's index, or -1.
std::int64_t splitOff(const Mesh::IndexList& taken, std::size_t k, Mesh::ClusterList& clusters, Mesh::ClusterMap& map) {
    for (std::uint32_t v : taken)
        Mesh::removeFromCluster(v, clusters[k], map);
    if (taken.size() < 2)
        return -1;
    makeCluster(taken, clusters, map);
    return static_cast<std::int64_t>(clusters.size() - 1);
}

// The clean-up after a weld of a mesh without holes, with the faces visited once: renumbering,
// repair without splits, normals and the marks of used vertices. The result is that of
// renumbering, repairFaces, removeUnusedVertices and updateFaceNormals one after the other: no
// hole check can clear a face after its normal is taken, and positions do not change when unused
// vertices go.
// Faces per run of a shared clean-up.
constexpr std::size_t CLEAN_UP_RUN_FACES = 8192;

void cleanUpWithoutHoles(Mesh& mesh, const std::vector<std::uint32_t>& newIndex, std::size_t a, std::size_t n,
                         bool keepDegenerate, bool removeSmallFaces, Mesh::IndexList* removedFaces,
                         VertexSelection* selection, const RunPieces* runPieces) {
    const bool renumber = !newIndex.empty();
    auto renumbered = [&](std::uint32_t v) { return v >= a && v < n ? newIndex[v - a] : v; };
    if (renumber)
        for (Mesh::PolygonList* list : {&mesh.edges, &mesh.points})
            for (Mesh::Polygon& p : *list)
                for (std::uint32_t& v : p.vertexIndices)
                    v = renumbered(v);
    const std::size_t size = mesh.vertices.size();
    std::vector<char> used(keepDegenerate ? 0 : size, 0);
    // Each face on its own; the marks of used vertices are only ever set, so runs of faces on
    // other threads may set them side by side.
    const auto cleanFaces = [&](std::size_t first, std::size_t last, bool atomicMarks) {
        bool empty = false;
        for (std::size_t f = first; f < last; ++f) {
            Mesh::Polygon& face = mesh.faces[f];
            if (renumber)
                for (std::uint32_t& v : face.vertexIndices)
                    v = renumbered(v);
            if (!face.vertexIndices.empty()) {
                face.removeConsecutiveDuplicates();
                if (removeSmallFaces && !face.vertexIndices.empty() &&
                    Mesh::computeFaceArea(mesh.vertices, face, face.normal) < static_cast<double>(1e-6f))
                    face.clearIndices();
            }
            Mesh::computeFaceNormal(mesh.vertices, &face, face.normal);
            empty = empty || face.vertexIndices.empty();
            if (!keepDegenerate)
                for (std::uint32_t v : face.vertexIndices)
                    if (v < size) {
                        if (atomicMarks)
                            std::atomic_ref<char>(used[v]).store(1, std::memory_order_relaxed);
                        else
                            used[v] = 1;
                    }
        }
        return empty;
    };
    bool anyEmpty = false;
    const std::size_t faceCount = mesh.faces.size();
    if (runPieces != nullptr && faceCount > CLEAN_UP_RUN_FACES) {
        const std::size_t runs = (faceCount + CLEAN_UP_RUN_FACES - 1) / CLEAN_UP_RUN_FACES;
        std::vector<char> emptyIn(runs, 0);
        (*runPieces)(runs, [&](std::size_t r) {
            const std::size_t first = r * CLEAN_UP_RUN_FACES;
            emptyIn[r] = cleanFaces(first, std::min(faceCount, first + CLEAN_UP_RUN_FACES), true) ? 1 : 0;
        });
        anyEmpty = std::find(emptyIn.begin(), emptyIn.end(), 1) != emptyIn.end();
    } else {
        anyEmpty = cleanFaces(0, faceCount, false);
    }
    mesh.invalidateCaches();
    if (keepDegenerate)
        return;
    // Without empty faces there is nothing to remove but the caller's old list.
    if (anyEmpty)
        mesh.removeEmptyFaces(removedFaces);
    else if (removedFaces != nullptr)
        removedFaces->clear();
    if (size == 0 || mesh.isEmpty()) {
        mesh.removeUnusedVertices(selection);
        return;
    }
    for (const Mesh::PolygonList* list : {&mesh.edges, &mesh.points})
        for (const Mesh::Polygon& p : *list)
            for (std::uint32_t v : p.vertexIndices)
                if (v < size)
                    used[v] = 1;
    std::vector<std::int64_t> kept(size, -1);
    std::size_t keptCount = 0;
    for (std::size_t i = 0; i < size; ++i)
        if (used[i])
            kept[i] = static_cast<std::int64_t>(keptCount++);
    if (keptCount == size)
        return;
    const auto renumberKept = [&](Mesh::PolygonList& list, std::size_t first, std::size_t last) {
        for (std::size_t i = first; i < last; ++i)
            for (std::uint32_t& v : list[i].vertexIndices)
                if (v < size)
                    v = static_cast<std::uint32_t>(kept[v]);
    };
    // Empty faces are gone by now: the list may be shorter than it was for the clean-up.
    const std::size_t keptFaces = mesh.faces.size();
    if (runPieces != nullptr && keptFaces > CLEAN_UP_RUN_FACES) {
        (*runPieces)((keptFaces + CLEAN_UP_RUN_FACES - 1) / CLEAN_UP_RUN_FACES, [&](std::size_t r) {
            const std::size_t first = r * CLEAN_UP_RUN_FACES;
            renumberKept(mesh.faces, first, std::min(keptFaces, first + CLEAN_UP_RUN_FACES));
        });
    } else {
        renumberKept(mesh.faces, 0, keptFaces);
    }
    for (Mesh::PolygonList* list : {&mesh.edges, &mesh.points})
        renumberKept(*list, 0, list->size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < size; ++i)
        if (kept[i] >= 0)
            mesh.vertices[k++] = mesh.vertices[i];
    mesh.vertices.resize(k);
    if (selection != nullptr) {
        VertexSelection moved(keptCount);
        for (std::size_t i = 0; i < size && i < selection->size(); ++i)
            if (kept[i] >= 0 && selection->test(i))
                moved.set(static_cast<std::size_t>(kept[i]));
        selection->swap(moved);
    }
    mesh.invalidateCaches();
}

} // namespace

void Mesh::clusterVerticesBruteForce(const VertexList& vertices, float tolerance, std::size_t firstIndex,
                                     std::size_t rangeStart, const VertexSelection* selection, ClusterList& clusters) {
    const std::size_t n = vertices.size();
    const double t2 = static_cast<double>(tolerance) * static_cast<double>(tolerance);
    std::vector<char> done = initialDoneFlags(n, rangeStart, selection);
    auto isDone = [&](std::size_t i) { return done[i - rangeStart] != 0; };
    for (std::size_t i = firstIndex; i < n; ++i) {
        if (isDone(i))
            continue;
        const Vector3<float>& p = vertices[i];
        // Incoming vertices below i are all done by now: o can only be an unclaimed existing one.
        std::size_t o = i;
        for (std::size_t k = rangeStart; k < i; ++k) {
            if (!isDone(k) && isClose(p, vertices[k], t2)) {
                o = k;
                break;
            }
        }
        Cluster cluster;
        if (o != i)
            cluster.push_back(static_cast<std::uint32_t>(o));
        cluster.push_back(static_cast<std::uint32_t>(i));
        done[i - rangeStart] = 1;
        for (std::size_t j = i + 1; j < n; ++j) {
            if (!isDone(j) && isClose(p, vertices[j], t2)) {
                cluster.push_back(static_cast<std::uint32_t>(j));
                done[j - rangeStart] = 1;
            }
        }
        done[o - rangeStart] = 1;
        if (cluster.size() >= 2)
            clusters.push_back(std::move(cluster));
    }
}

void Mesh::clusterVerticesWithOctree(const VertexList& vertices, float tolerance, std::size_t firstIndex,
                                     std::size_t rangeStart, const VertexSelection* selection, ClusterList& clusters) {
    const std::size_t n = vertices.size();
    MergeNeighbours neighbours(vertices, rangeStart, tolerance);
    std::vector<char> done = initialDoneFlags(n, rangeStart, selection);
    std::vector<std::uint32_t> found;
    for (std::size_t i = firstIndex; i < n; ++i) {
        if (done[i - rangeStart])
            continue;
        neighbours.of(i, found);
        if (found.size() == 1) {
            done[i - rangeStart] = 1;
            continue;
        }
        Cluster cluster;
        cluster.reserve(found.size());
        for (std::size_t r = 0; r < found.size(); ++r) {
            const std::size_t v = found[r];
            // Only the lowest-index close vertex may bring an existing vertex in.
            if (r > 0 && v < firstIndex)
                continue;
            if (!done[v - rangeStart]) {
                cluster.push_back(static_cast<std::uint32_t>(v));
                done[v - rangeStart] = 1;
            }
        }
        if (cluster.size() >= 2)
            clusters.push_back(std::move(cluster));
    }
}

void Mesh::removeFromCluster(std::uint32_t vertex, Cluster& cluster, ClusterMap& clusterMap) {
    if (cluster.size() == 2) {
        if (cluster[0] != vertex && cluster[1] != vertex)
            return;
        clusterMap[cluster[0]] = -1;
        clusterMap[cluster[1]] = -1;
        cluster.clear();
        return;
    }
    auto it = std::lower_bound(cluster.begin(), cluster.end(), vertex);
    if (it == cluster.end() || *it != vertex)
        return;
    cluster.erase(it);
    clusterMap[vertex] = -1;
}

namespace {

// Faces per run of a shared search for faces that may pinch.
constexpr std::size_t PINCH_RUN_FACES = 8192;

// Corners in clusters up to which mayPinch compares them pairwise.
constexpr std::size_t SMALL_CORNER_COUNT = 8;

// Whether merging may pinch the face: four or more corners, two of them in one cluster; then
// cornerClusters holds the clusters of its corners, ascending, runs of one cluster giving its
// count. Corners only ever leave clusters while they are split, so a face that cannot pinch
// never can again.
bool mayPinch(const Mesh::Polygon& face, const Mesh::ClusterMap& clusterMap, std::vector<std::int64_t>& cornerClusters) {
    const Mesh::IndexList& c = face.vertexIndices;
    if (c.size() < 4)
        return false;
    cornerClusters.clear();
    for (std::uint32_t v : c) {
        std::int64_t k = clusterOf(clusterMap, v);
        if (k >= 0)
            cornerClusters.push_back(k);
    }
    // Most faces have each corner in a cluster of its own: nothing can pinch them.
    const std::size_t m = cornerClusters.size();
    if (m < 2)
        return false;
    // A few corners are compared pairwise, cheaper than their sort; only a face that may pinch
    // needs its clusters in order.
    if (m <= SMALL_CORNER_COUNT) {
        bool repeated = false;
        for (std::size_t i = 1; i < m && !repeated; ++i)
            for (std::size_t j = 0; j < i; ++j)
                repeated = repeated || cornerClusters[i] == cornerClusters[j];
        if (!repeated)
            return false;
        std::sort(cornerClusters.begin(), cornerClusters.end());
        return true;
    }
    std::sort(cornerClusters.begin(), cornerClusters.end());
    return std::adjacent_find(cornerClusters.begin(), cornerClusters.end()) != cornerClusters.end();
}

// The faces that may pinch, ascending; found in runs of faces on runPieces when given.
Mesh::IndexList pinchCandidates(const Mesh::PolygonList& faces, const Mesh::ClusterMap& clusterMap,
                                const RunPieces* runPieces) {
    const auto collect = [&](std::size_t first, std::size_t last, Mesh::IndexList& into) {
        std::vector<std::int64_t> cornerClusters;
        for (std::size_t f = first; f < last; ++f)
            if (mayPinch(faces[f], clusterMap, cornerClusters))
                into.push_back(static_cast<std::uint32_t>(f));
    };
    Mesh::IndexList candidates;
    if (runPieces == nullptr || faces.size() <= PINCH_RUN_FACES) {
        collect(0, faces.size(), candidates);
        return candidates;
    }
    const std::size_t runs = (faces.size() + PINCH_RUN_FACES - 1) / PINCH_RUN_FACES;
    std::vector<Mesh::IndexList> found(runs);
    (*runPieces)(runs, [&](std::size_t r) {
        const std::size_t first = r * PINCH_RUN_FACES;
        collect(first, std::min(faces.size(), first + PINCH_RUN_FACES), found[r]);
    });
    for (const Mesh::IndexList& own : found)
        candidates.insert(candidates.end(), own.begin(), own.end());
    return candidates;
}

// The passes over every face, made over the faces that may pinch: the others are passed over
// in each pass, and one that stops being a candidate is passed over in every later one.
void splitPinchedCandidates(const Mesh::PolygonList& faces, Mesh::IndexList candidates, Mesh::ClusterList& clusters,
                            Mesh::ClusterMap& clusterMap) {
    std::vector<std::int64_t> cornerClusters;
    bool changed = true;
    while (changed) {
        changed = false;
        std::size_t kept = 0;
        for (const std::uint32_t f : candidates) {
            const Mesh::Polygon& face = faces[f];
            if (!mayPinch(face, clusterMap, cornerClusters))
                continue;
            candidates[kept++] = f;
            const Mesh::IndexList& c = face.vertexIndices;
            const std::size_t n = c.size();
            for (std::size_t first = 0, last = 0; first < cornerClusters.size(); first = last) {
                const std::int64_t k = cornerClusters[first];
                while (last < cornerClusters.size() && cornerClusters[last] == k)
                    ++last;
                const std::size_t count = last - first;
                if (count < 2 || count > n - 2)
                    continue;
                Mesh::Cluster& cluster = clusters[static_cast<std::size_t>(k)];
                auto inCluster = [&](std::size_t corner) { return clusterOf(clusterMap, c[corner % n]) == k; };
                std::size_t start = 0;
                while (start < n && inCluster(start))
                    ++start;
                // One run of consecutive corners may merge; a second run or an isolated member
                // would pinch the face.
                std::int64_t lastSeen = -1;
                for (std::size_t step = 0; step < n && !cluster.empty(); ++step) {
                    const std::size_t corner = (start + step) % n;
                    if (!inCluster(corner))
                        continue;
                    bool gap = lastSeen >= 0 && static_cast<std::int64_t>(step) - lastSeen > 1;
                    bool isolated = !inCluster(corner + n - 1) && !inCluster(corner + 1);
                    if (gap || isolated) {
                        Mesh::removeFromCluster(c[corner], cluster, clusterMap);
                        changed = true;
                    }
                    lastSeen = static_cast<std::int64_t>(step);
                }
            }
        }
        candidates.resize(kept);
    }
}

} // namespace

void Mesh::splitClustersAtPinchedFaces(const PolygonList& faces, ClusterList& clusters, ClusterMap& clusterMap) {
    splitPinchedCandidates(faces, pinchCandidates(faces, clusterMap, nullptr), clusters, clusterMap);
}

void Mesh::releaseFlippingVertices(const VertexList& vertices, const PolygonList& faces, ClusterList& clusters,
                                   ClusterMap& clusterMap) {
    std::vector<char> settled(faces.size(), 0);
    bool changed = true;
    while (changed) {
        changed = false;
        for (std::size_t f = 0; f < faces.size(); ++f) {
            if (settled[f])
                continue;
            const Polygon& face = faces[f];
            // The outline the face would have after the merge.
            Polygon outline;
            bool anyClustered = false;
            for (std::uint32_t v : face.vertexIndices) {
                std::int64_t k = clusterOf(clusterMap, v);
                std::uint32_t w = v;
                if (k >= 0) {
                    anyClustered = true;
                    w = clusters[static_cast<std::size_t>(k)].front();
                }
                if (outline.vertexIndices.empty() || outline.vertexIndices.back() != w)
                    outline.vertexIndices.push_back(w);
            }
            if (outline.vertexIndices.size() > 1 && outline.vertexIndices.back() == outline.vertexIndices.front())
                outline.vertexIndices.pop_back();
            if (face.vertexIndices.empty() || !anyClustered) {
                settled[f] = 1;
                continue;
            }
            if (outline.vertexIndices.size() <= 2)
                continue;
            Vector3<float> n;
            bool ok = computeFaceNormal(vertices, &outline, n);
            if (ok && Vector3<float>::dot(n, face.normal) > 0.f)
                continue;
            // The merge would flip the face: release its corner farthest from its survivor.
            std::uint32_t farthest = 0;
            float best = -1.f;
            for (std::uint32_t v : face.vertexIndices) {
                std::int64_t k = clusterOf(clusterMap, v);
                if (k < 0)
                    continue;
                std::uint32_t first = clusters[static_cast<std::size_t>(k)].front();
                if (first == v)
                    continue;
                float d = (vertices[v] - vertices[first]).lengthSquared();
                if (d > best) {
                    best = d;
                    farthest = v;
                }
            }
            if (best > 0.f) {
                removeFromCluster(farthest, clusters[static_cast<std::size_t>(clusterMap[farthest])], clusterMap);
                changed = true;
            }
        }
    }
}

void Mesh::pruneHoleClusters(const PolygonList& faces, const HoleMap& holeMap, ClusterList& clusters,
                             ClusterMap& clusterMap, VertexList& vertices, std::size_t firstIndex) {
    // Outer face of every vertex that a hole uses (a later outer face wins).
    std::map<std::uint32_t, std::uint32_t> outerOfVertex;
    for (const auto& [outer, holeList] : holeMap.holesOfFace)
        for (std::uint32_t h : holeList)
            if (h < faces.size())
                for (std::uint32_t v : faces[h].vertexIndices)
                    outerOfVertex[v] = outer;

    for (std::size_t k = 0; k < clusters.size(); ++k) {
        Cluster& cluster = clusters[k];
        IndexList holeVertices;
        for (std::uint32_t v : cluster)
            if (outerOfVertex.count(v) != 0)
                holeVertices.push_back(v);
        if (holeVertices.empty())
            continue;
        if (holeVertices.size() == 1) {
            const std::uint32_t h = holeVertices.front();
            const std::uint32_t f = outerOfVertex[h];
            bool outerInCluster = false;
            if (f < faces.size())
                for (std::uint32_t v : faces[f].vertexIndices)
                    if (clusterOf(clusterMap, v) == static_cast<std::int64_t>(k))
                        outerInCluster = true;
            if (outerInCluster) {
                // Merging would glue the hole to its own outer face.
                removeFromCluster(h, cluster, clusterMap);
            } else if (h != cluster.front() && cluster.front() >= firstIndex) {
                // Let the survivor sit where the hole's vertex is.
                std::swap(vertices[cluster.front()], vertices[h]);
            }
            continue;
        }
        for (auto it = holeVertices.rbegin(); it != holeVertices.rend() && !cluster.empty(); ++it)
            removeFromCluster(*it, cluster, clusterMap);
    }
}

void Mesh::separateHoleClusters(const PolygonList& faces, const HoleMap& holeMap, ClusterList& clusters,
                                ClusterMap& clusterMap, VertexList& vertices, std::size_t firstIndex) {
    // Hole faces with a corner in each cluster.
    std::map<std::size_t, std::set<std::uint32_t>> holesOfCluster;
    for (const auto& [hole, outer] : holeMap.outerOfHole) {
        if (hole >= faces.size())
            continue;
        for (std::uint32_t v : faces[hole].vertexIndices) {
            std::int64_t k = clusterOf(clusterMap, v);
            if (k >= 0)
                holesOfCluster[static_cast<std::size_t>(k)].insert(hole);
        }
    }
    auto hasCornerIn = [&](std::uint32_t face, std::size_t k) {
        if (face >= faces.size())
            return false;
        for (std::uint32_t v : faces[face].vertexIndices)
            if (clusterOf(clusterMap, v) == static_cast<std::int64_t>(k))
                return true;
        return false;
    };
    auto cornersIn = [&](std::uint32_t face, std::size_t k) {
        IndexList taken;
        for (std::uint32_t v : faces[face].vertexIndices)
            if (clusterOf(clusterMap, v) == static_cast<std::int64_t>(k) &&
                std::find(taken.begin(), taken.end(), v) == taken.end())
                taken.push_back(v);
        return taken;
    };

    for (auto& [original, holeSet] : holesOfCluster) {
        std::size_t k = original;
        std::set<std::uint32_t> S = holeSet;

        // 1. A cluster that also holds a corner of a hole's outer face: the hole corners leave it.
        bool touchesOuter = false;
        for (std::uint32_t g : S)
            if (hasCornerIn(holeMap.findOuterFace(g), k))
                touchesOuter = true;
        if (touchesOuter) {
            IndexList collected;
            for (std::uint32_t g : S) {
                for (std::uint32_t v : faces[g].vertexIndices) {
                    if (clusterOf(clusterMap, v) != static_cast<std::int64_t>(k))
                        continue;
                    collected.push_back(v);
                    removeFromCluster(v, clusters[k], clusterMap);
                }
            }
            if (collected.size() >= 2) {
                makeCluster(collected, clusters, clusterMap);
                k = clusters.size() - 1;
            }
        }

        // 2. A hole whose clustered corners form one run between unclustered corners keeps them
        // apart from the other holes of the cluster.
        bool progress = true;
        while (S.size() > 1 && !clusters[k].empty() && progress) {
            progress = false;
            for (auto it = S.begin(); it != S.end() && S.size() > 1 && !clusters[k].empty();) {
                const IndexList& c = faces[*it].vertexIndices;
                const std::size_t n = c.size();
                auto in = [&](std::size_t corner) {
                    return clusterOf(clusterMap, c[corner % n]) == static_cast<std::int64_t>(k);
                };
                std::size_t first = 0;
                while (first < n && !in(first))
                    ++first;
                if (first == n) {
                    ++it;
                    continue;
                }
                std::size_t back = 0, forward = 0;
                while (back + 1 < n && in(first + n - back - 1))
                    ++back;
                while (back + forward + 1 < n && in(first + forward + 1))
                    ++forward;
                const std::size_t length = back + forward + 1;
                const std::size_t before = (first + n - back - 1) % n;
                const std::size_t after = (first + forward + 1) % n;
                bool bounded =
                    length < n && clusterOf(clusterMap, c[before]) < 0 && clusterOf(clusterMap, c[after]) < 0;
                if (!bounded) {
                    ++it;
                    continue;
                }
                IndexList run;
                for (std::size_t s = 0; s < length; ++s) {
                    std::uint32_t v = c[(first + n - back + s) % n];
                    if (std::find(run.begin(), run.end(), v) == run.end())
                        run.push_back(v);
                }
                splitOff(run, k, clusters, clusterMap);
                it = S.erase(it);
                progress = true;
            }
        }

        // 3. Holes of different outer faces never share a survivor.
        if (S.size() > 1 && !clusters[k].empty()) {
            const std::uint32_t reference = holeMap.findOuterFace(*S.begin());
            for (auto it = std::next(S.begin()); it != S.end() && !clusters[k].empty();) {
                if (holeMap.findOuterFace(*it) == reference) {
                    ++it;
                    continue;
                }
                splitOff(cornersIn(*it, k), k, clusters, clusterMap);
                it = S.erase(it);
            }
        }

        // 4. An incoming survivor moves onto the first clustered hole corner.
        Cluster& cluster = clusters[k];
        if (!cluster.empty() && cluster.front() >= firstIndex) {
            bool swapped = false;
            for (std::uint32_t g : S) {
                for (std::uint32_t v : faces[g].vertexIndices) {
                    if (clusterOf(clusterMap, v) == static_cast<std::int64_t>(k)) {
                        std::swap(vertices[v], vertices[cluster.front()]);
                        swapped = true;
                        break;
                    }
                }
                if (swapped)
                    break;
            }
        }
    }
}

namespace {

// Clusters per run of a shared release, and of the shared marking of their members.
constexpr std::size_t RELEASE_RUN_CLUSTERS = 16384;
constexpr std::size_t MARK_RUN_CLUSTERS = 16384;

// Frees the clusters' lists, in runs on runPieces when there are many: one by one they cost a
// large weld more than its renumbering.
void releaseClusters(Mesh::ClusterList& clusters, const RunPieces* runPieces) {
    if (runPieces == nullptr || clusters.size() <= RELEASE_RUN_CLUSTERS)
        return;
    (*runPieces)((clusters.size() + RELEASE_RUN_CLUSTERS - 1) / RELEASE_RUN_CLUSTERS, [&](std::size_t r) {
        const std::size_t end = std::min(clusters.size(), (r + 1) * RELEASE_RUN_CLUSTERS);
        for (std::size_t k = r * RELEASE_RUN_CLUSTERS; k < end; ++k)
            Mesh::Cluster().swap(clusters[k]);
    });
}

// Vertices per run of a shared renumbering.
constexpr std::size_t RENUMBER_RUN_VERTICES = 65536;

// Where vertex j of the incoming range goes: the first of its cluster, or itself.
std::size_t survivorOf(const Mesh::ClusterList& clusters, const Mesh::ClusterMap& clusterMap, std::size_t j) {
    const std::int64_t k = clusterMap[j];
    if (k >= 0 && clusters[static_cast<std::size_t>(k)].size() >= 2)
        return clusters[static_cast<std::size_t>(k)].front();
    return j;
}

// Renumbers the incoming range [a, n): survivors move down in order, the others take their
// survivor's new index; survivors receives the survivors in order. Returns one past the last new
// index.
std::uint32_t renumberInOrder(const Mesh::ClusterList& clusters, const Mesh::ClusterMap& clusterMap, std::size_t a,
                              std::size_t n, std::vector<std::uint32_t>& newIndex,
                              std::vector<std::uint32_t>& survivors) {
    auto next = static_cast<std::uint32_t>(a);
    for (std::size_t j = a; j < n; ++j) {
        const std::size_t target = survivorOf(clusters, clusterMap, j);
        if (target == j) {
            newIndex[j - a] = next++;
            survivors.push_back(static_cast<std::uint32_t>(j));
        } else {
            newIndex[j - a] = target < a ? static_cast<std::uint32_t>(target) : newIndex[target - a];
        }
    }
    return next;
}

// renumberInOrder, in runs of vertices on runPieces when the range is large: the survivors of each
// run are counted first. A vertex whose survivor comes after it or does not survive itself reads
// what the ordered pass had set by then; such clusters are left to that pass.
std::uint32_t renumber(const Mesh::ClusterList& clusters, const Mesh::ClusterMap& clusterMap, std::size_t a,
                       std::size_t n, std::vector<std::uint32_t>& newIndex, std::vector<std::uint32_t>& survivors,
                       const RunPieces* runPieces) {
    const std::size_t runs = (n - a + RENUMBER_RUN_VERTICES - 1) / RENUMBER_RUN_VERTICES;
    if (runPieces == nullptr || runs < 2)
        return renumberInOrder(clusters, clusterMap, a, n, newIndex, survivors);
    const auto runOf = [&](std::size_t r) {
        return std::make_pair(a + r * RENUMBER_RUN_VERTICES, std::min(n, a + (r + 1) * RENUMBER_RUN_VERTICES));
    };
    std::vector<std::size_t> starts(runs + 1, 0);
    std::vector<char> ordered(runs, 1);
    (*runPieces)(runs, [&](std::size_t r) {
        const auto [first, last] = runOf(r);
        std::size_t count = 0;
        for (std::size_t j = first; j < last; ++j) {
            const std::size_t target = survivorOf(clusters, clusterMap, j);
            if (target == j)
                ++count;
            else if (target >= a && (target > j || survivorOf(clusters, clusterMap, target) != target))
                ordered[r] = 0;
        }
        starts[r + 1] = count;
    });
    if (std::find(ordered.begin(), ordered.end(), 0) != ordered.end())
        return renumberInOrder(clusters, clusterMap, a, n, newIndex, survivors);
    for (std::size_t r = 0; r < runs; ++r)
        starts[r + 1] += starts[r];
    survivors.resize(starts[runs]);
    (*runPieces)(runs, [&](std::size_t r) {
        const auto [first, last] = runOf(r);
        std::size_t s = starts[r];
        for (std::size_t j = first; j < last; ++j)
            if (survivorOf(clusters, clusterMap, j) == j) {
                newIndex[j - a] = static_cast<std::uint32_t>(a + s);
                survivors[s++] = static_cast<std::uint32_t>(j);
            }
    });
    // Every other vertex's survivor came before it and has its index now.
    (*runPieces)(runs, [&](std::size_t r) {
        const auto [first, last] = runOf(r);
        for (std::size_t j = first; j < last; ++j) {
            const std::size_t target = survivorOf(clusters, clusterMap, j);
            if (target != j)
                newIndex[j - a] = target < a ? static_cast<std::uint32_t>(target) : newIndex[target - a];
        }
    });
    return static_cast<std::uint32_t>(a + starts[runs]);
}

// The weld of mergeVertices; given holds the clusters when they were found already, runPieces
// (optional) takes runs of the faces' clean-up.
std::size_t weld(Mesh& mesh, float tolerance, std::size_t firstIndex, std::size_t rangeStart, bool keepDegenerate,
                 Mesh::IndexList* removedFaces, bool removeSmallFaces, bool preserveHoles, VertexSelection* selection,
                 Mesh::ClusterList* given, const RunPieces* runPieces) {
    if (mesh.faces.empty())
        return 0;
    const std::size_t n = mesh.vertices.size();
    std::size_t b = rangeStart;
    std::size_t a = std::max(firstIndex, rangeStart);
    if (selection != nullptr) {
        auto nextSelected = [&](std::size_t i) {
            while (i < n && !isSelected(selection, i))
                ++i;
            return i;
        };
        b = nextSelected(b);
        a = std::max(a, b);
        a = nextSelected(a);
    }

    std::size_t merged = 0;
    // The incoming range's new indices when vertices merged and the polygons are yet to follow.
    std::vector<std::uint32_t> pending;
    if (n > 0 && a < n) {
        Mesh::ClusterList clusters;
        if (given != nullptr)
            clusters = std::move(*given);
        else if (useOctreeForMerging(n - b, n - a))
            Mesh::clusterVerticesWithOctree(mesh.vertices, tolerance, a, b, selection, clusters);
        else
            Mesh::clusterVerticesBruteForce(mesh.vertices, tolerance, a, b, selection, clusters);

        if (!clusters.empty()) {
            Mesh::ClusterMap clusterMap(n, -1);
            // The clusters are disjoint: runs of them mark their members side by side.
            const auto mark = [&](std::size_t first, std::size_t last) {
                for (std::size_t k = first; k < last; ++k)
                    for (std::uint32_t v : clusters[k])
                        clusterMap[v] = static_cast<std::int64_t>(k);
            };
            if (runPieces != nullptr && clusters.size() > MARK_RUN_CLUSTERS)
                (*runPieces)((clusters.size() + MARK_RUN_CLUSTERS - 1) / MARK_RUN_CLUSTERS, [&](std::size_t r) {
                    mark(r * MARK_RUN_CLUSTERS, std::min(clusters.size(), (r + 1) * MARK_RUN_CLUSTERS));
                });
            else
                mark(0, clusters.size());
            splitPinchedCandidates(mesh.faces, pinchCandidates(mesh.faces, clusterMap, runPieces), clusters,
                                   clusterMap);
            if (!mesh.holes.empty()) {
                Mesh::HoleMap holeMap(mesh.holes);
                if (preserveHoles)
                    Mesh::separateHoleClusters(mesh.faces, holeMap, clusters, clusterMap, mesh.vertices, a);
                else
                    Mesh::pruneHoleClusters(mesh.faces, holeMap, clusters, clusterMap, mesh.vertices, a);
            }
            if (tolerance > 0.15f)
                Mesh::releaseFlippingVertices(mesh.vertices, mesh.faces, clusters, clusterMap);

            std::vector<std::uint32_t> newIndex(n - a);
            std::vector<std::uint32_t> survivors;
            const std::uint32_t next = renumber(clusters, clusterMap, a, n, newIndex, survivors, runPieces);
            merged = n - next;

            if (merged != 0) {
                // Merged geometry may hold edges and points beside faces: all three follow.
                if (mesh.holes.empty())
                    pending.swap(newIndex);
                else
                    for (Mesh::PolygonList* list : {&mesh.faces, &mesh.edges, &mesh.points})
                        for (Mesh::Polygon& p : *list)
                            for (std::uint32_t& v : p.vertexIndices)
                                if (v >= a && v < n)
                                    v = newIndex[v - a];
                for (std::size_t s = 0; s < survivors.size(); ++s)
                    mesh.vertices[a + s] = mesh.vertices[survivors[s]];
                mesh.vertices.resize(n - merged);
                if (selection != nullptr) {
                    VertexSelection moved(n - merged);
                    for (std::size_t j = 0; j < a && j < n - merged; ++j)
                        moved[j] = isSelected(selection, j);
                    for (std::size_t s = 0; s < survivors.size(); ++s)
                        moved[a + s] = isSelected(selection, survivors[s]);
                    selection->swap(moved);
                }
                mesh.invalidateCaches();
            }
            releaseClusters(clusters, runPieces);
        }
    }

    if (mesh.holes.empty()) {
        cleanUpWithoutHoles(mesh, pending, a, n, keepDegenerate, removeSmallFaces, removedFaces, selection, runPieces);
    } else {
        mesh.repairFaces({.keepEmpty = keepDegenerate, .noSplit = true, .keepSmall = !removeSmallFaces}, removedFaces);
        if (!keepDegenerate)
            mesh.removeUnusedVertices(selection);
        mesh.updateFaceNormals();
    }
    // Holes of one face that the merge made share edges are joined.
    if (preserveHoles)
        mesh.mergeCoplanarFaces(-1.f, false, keepDegenerate, selection);
    return merged;
}

} // namespace

std::size_t Mesh::mergeVertices(float tolerance, std::size_t firstIndex, std::size_t rangeStart, bool keepDegenerate,
                                IndexList* removedFaces, bool removeSmallFaces, bool preserveHoles,
                                VertexSelection* selection) {
    return weld(*this, tolerance, firstIndex, rangeStart, keepDegenerate, removedFaces, removeSmallFaces,
                preserveHoles, selection, nullptr, nullptr);
}

std::size_t mergeVerticesInClusters(Mesh& mesh, float tolerance, Mesh::ClusterList clusters,
                                    Mesh::IndexList* removedFaces, const RunPieces* runPieces) {
    return weld(mesh, tolerance, 0, 0, false, removedFaces, false, false, nullptr, &clusters, runPieces);
}

} // namespace util
