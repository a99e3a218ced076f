// The face splitter: one walk around a face that opens a piece at a crossing and closes it at the
// crossing next to the opening one along the cut line, so that concave faces fall into as many
// pieces as the cut line leaves.
#include "util/mesh/IndexLists.h"
#include "util/meshcuts/MeshCuts.h"

#include <algorithm>

namespace util {

namespace {

bool repeatsEnd(const Mesh::Polygon& piece, std::uint32_t vertex) {
    return !piece.vertexIndices.empty() &&
           (piece.vertexIndices.back() == vertex || piece.vertexIndices.front() == vertex);
}

// Whether a and b stand as one pair (positions 2k and 2k + 1) in the cut-line order.
bool pairedAlongCut(const Mesh::IndexList& order, std::uint32_t a, std::uint32_t b) {
    for (std::size_t k = 0; k + 1 < order.size(); k += 2)
        if ((order[k] == a && order[k + 1] == b) || (order[k] == b && order[k + 1] == a))
            return true;
    return false;
}

void dropShortPieces(Mesh::PolygonList& list, std::size_t from) {
    list.erase(std::remove_if(list.begin() + static_cast<std::ptrdiff_t>(from), list.end(),
                              [](const Mesh::Polygon& p) { return p.vertexIndices.size() < 3; }),
               list.end());
}

} // namespace

void Mesh::addCrossingCorner(Polygon& piece, const Polygon& face, std::size_t i, float t) {
    const std::size_t n = face.vertexIndices.size();
    const std::size_t j = (i + 1) % n;
    const Vector3<float> p = vertices[face.vertexIndices[i]] * (1.f - t) + vertices[face.vertexIndices[j]] * t;
    piece.vertexIndices.push_back(static_cast<std::uint32_t>(vertices.size()));
    vertices.push_back(p);
    if (!face.normalIndices.empty()) {
        Vector3<float> normal = normals[face.normalIndices[i]] * (1.f - t) + normals[face.normalIndices[j]] * t;
        normal.normalize();
        piece.normalIndices.push_back(static_cast<std::uint32_t>(normals.size()));
        normals.push_back(normal);
    }
    for (std::size_t s = 0; s < UV_SET_COUNT; ++s) {
        const IndexList& uv = face.uvIndices[s];
        if (uv.empty())
            continue;
        const Vector2<float>& a = uvSets[s][uv[i]];
        const Vector2<float>& b = uvSets[s][uv[j]];
        piece.uvIndices.edit(s).push_back(static_cast<std::uint32_t>(uvSets[s].size()));
        uvSets[s].push_back({b.x * t + a.x * (1.f - t), b.y * t + a.y * (1.f - t)});
    }
}

void Mesh::splitFaceAtCrossings(const Polygon& face, bool startOnFirst, const std::vector<float>& crossings,
                                PolygonList& first, PolygonList& second) {
    const std::size_t n = face.vertexIndices.size();
    IndexList order;
    if (n != 2)
        orderCrossingsAlongCut(face, crossings, order);
    const std::size_t firstStart = first.size();
    const std::size_t secondStart = second.size();
    first.reserve(first.size() + n);
    second.reserve(second.size() + n);

    // Open pieces as (side, index in that side's list): the lists may grow while pieces are open.
    struct OpenPiece {
        bool onFirst;
        std::size_t index;
    };
    auto pieceOf = [&](const OpenPiece& p) -> Polygon& { return p.onFirst ? first[p.index] : second[p.index]; };
    auto openPiece = [&](bool onFirst) {
        PolygonList& list = onFirst ? first : second;
        list.emplace_back();
        list.back().reserveLike(face);
        list.back().edgeNormals = face.edgeNormals;
        list.back().normal = face.normal;
        return OpenPiece{onFirst, list.size() - 1};
    };

    bool side = startOnFirst;
    std::vector<OpenPiece> open{openPiece(side)};
    IndexList openedAt;
    bool duplicateCheck = false;
    for (std::size_t i = 0; i < n; ++i) {
        {
            Polygon& top = pieceOf(open.back());
            if (!(duplicateCheck && repeatsEnd(top, face.vertexIndices[i])))
                top.appendCornerFrom(face, i, false);
        }
        const float x = crossings[i];
        if (x < 0.f)
            continue;
        std::uint32_t id = 0;
        {
            Polygon& top = pieceOf(open.back());
            if (x >= 1.f) {
                duplicateCheck = true;
                id = static_cast<std::uint32_t>((i + 1) % n);
                if (!repeatsEnd(top, face.vertexIndices[id]))
                    top.appendCornerFrom(face, id, false);
            } else {
                id = static_cast<std::uint32_t>(i);
                if (x > 0.f)
                    addCrossingCorner(top, face, i, x);
            }
        }
        side = !side;
        bool close = false;
        if (open.size() > 1)
            close = n == 2 || pairedAlongCut(order, openedAt.back(), id);
        if (close) {
            const OpenPiece closed = open.back();
            open.pop_back();
            openedAt.pop_back();
            const Polygon& v = pieceOf(closed);
            Polygon& w = pieceOf(open.back());
            const std::size_t last = v.vertexIndices.size() - 1;
            if (!(duplicateCheck && repeatsEnd(w, v.vertexIndices[last])))
                w.appendCornerFrom(v, last, false);
        } else {
            const OpenPiece previous = open.back();
            const OpenPiece opened = openPiece(side);
            const Polygon& p = pieceOf(previous);
            pieceOf(opened).appendCornerFrom(p, p.vertexIndices.size() - 1, false);
            open.push_back(opened);
            openedAt.push_back(id);
        }
    }

    dropShortPieces(first, firstStart);
    dropShortPieces(second, secondStart);
    for (std::size_t k = firstStart; k < first.size(); ++k)
        computeFaceNormal(vertices, &first[k], first[k].normal);
    for (std::size_t k = secondStart; k < second.size(); ++k)
        computeFaceNormal(vertices, &second[k], second[k].normal);
}

void Mesh::computeFacePlaneDistances(std::vector<float>& cache, const Mesh& other, std::size_t otherFace,
                                     float tolerance) const {
    if (cache.size() == vertices.size())
        return;
    const Polygon& face = other.faces[otherFace];
    const Vector3<float>& n = face.normal;
    const float offset = Vector3<float>::dot(n, other.vertices[face.vertexIndices[0]]);
    const std::size_t from = cache.size();
    cache.resize(vertices.size());
    for (std::size_t v = from; v < vertices.size(); ++v) {
        const float d = Vector3<float>::dot(n, vertices[v]) - offset;
        cache[v] = std::fabs(d) < tolerance ? 0.f : d;
    }
}

bool Mesh::cutPieceByDistances(const Polygon& piece, const std::vector<float>& distances, PolygonList& out) {
    float minimum = 0.f, maximum = 0.f;
    Polygon::getDistanceRange(piece.vertexIndices, distances, minimum, maximum);
    if (maximum <= 0.f) {
        out.push_back(piece);
        return maximum == 0.f;
    }
    if (minimum >= 0.f) {
        out.push_back(piece);
        return minimum == 0.f;
    }
    std::vector<float> crossings;
    Polygon::computeEdgeCrossings(piece.vertexIndices, distances, crossings);
    if (!normalizeFaceCrossings(piece, piece.vertexIndices, distances, crossings)) {
        out.push_back(piece);
        return true;
    }
    bool startOnFirst = false;
    for (std::size_t i = 0; i < piece.vertexIndices.size(); ++i) {
        const float d = distances[piece.vertexIndices[i]];
        if (d > 0.f) {
            startOnFirst = true;
            break;
        }
        if (d < 0.f || crossings[i] >= 0.f)
            break;
    }
    appendSplitPieces(piece, startOnFirst, crossings, out);
    return true;
}

void Mesh::appendSplitPieces(const Polygon& piece, bool startOnFirst, const std::vector<float>& crossings,
                             PolygonList& out) {
    PolygonList first, second;
    splitFaceAtCrossings(piece, startOnFirst, crossings, first, second);
    // Pieces opened at one crossing and closed at another then begin with their edge along the
    // cut.
    if (!crossings.empty() && crossings[0] < 0.f)
        for (Polygon& p : startOnFirst ? second : first) {
            rotateIndices(p.vertexIndices, 1);
            rotateIndices(p.normalIndices, 1);
            for (IndexList& uv : p.uvIndices.held())
                if (!uv.empty())
                    rotateIndices(uv, 1);
        }
    out.insert(out.end(), first.begin(), first.end());
    out.insert(out.end(), second.begin(), second.end());
}

} // namespace util
