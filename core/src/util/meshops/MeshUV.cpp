// Operations on one texture-coordinate set and the faces' index lists of that set.
#include "util/mesh/Mesh.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace util {

namespace {

bool tooSmall(float extent) {
    return std::fabs(extent) < 1e-25f;
}

struct Range {
    float umin = std::numeric_limits<float>::max(), vmin = std::numeric_limits<float>::max();
    float umax = -std::numeric_limits<float>::max(), vmax = -std::numeric_limits<float>::max();
    void add(const Vector2<float>& uv) {
        umin = std::min(umin, uv.x);
        umax = std::max(umax, uv.x);
        vmin = std::min(vmin, uv.y);
        vmax = std::max(vmax, uv.y);
    }
};

std::wstring extentMessage(const char* prefix, float extent) {
    char number[64];
    std::snprintf(number, sizeof number, "%f", static_cast<double>(extent));
    std::string text = std::string(prefix) + number;
    return std::wstring(text.begin(), text.end());
}

} // namespace

bool Mesh::normalizeUVs(std::size_t set, int mode, int collective, std::wstring* error) {
    if (mode < UV_NORMALIZE_U_AND_V || mode > UV_NORMALIZE_V)
        return false;
    UVSet& uvs = uvSets[set];

    if (collective == UV_NORMALIZE_WHOLE_SET) {
        removeUnusedUVs(set);
        Range r;
        for (const Vector2<float>& uv : uvs)
            r.add(uv);
        const float du = r.umax - r.umin, dv = r.vmax - r.vmin;
        const bool checkU = mode != UV_NORMALIZE_V, checkV = mode != UV_NORMALIZE_U;
        if (checkU && tooSmall(du)) {
            if (error != nullptr)
                *error = extentMessage("Cannot normalize UVs, delta u is too small: ", du);
            return false;
        }
        if (checkV && tooSmall(dv)) {
            if (error != nullptr)
                *error = extentMessage("Cannot normalize UVs, delta v is too small: ", dv);
            return false;
        }
        const float uniform = std::min(1.f / du, 1.f / dv);
        for (Vector2<float>& uv : uvs) {
            switch (mode) {
            case UV_NORMALIZE_U_AND_V: uv = {(uv.x - r.umin) / du, (uv.y - r.vmin) / dv}; break;
            case UV_NORMALIZE_UNIFORM: uv = {(uv.x - r.umin) * uniform, (uv.y - r.vmin) * uniform}; break;
            case UV_NORMALIZE_U: uv.x = (uv.x - r.umin) / du; break;
            default: uv.y = (uv.y - r.vmin) / dv; break;
            }
        }
        return true;
    }

    // Face by face: each outer face and its holes get coordinates of their own, normalised to
    // the box of that group.
    const HoleMap holeMap(holes);
    UVSet fresh;
    for (std::size_t f = 0; f < faces.size(); ++f) {
        if (holeMap.findOuterFace(static_cast<std::uint32_t>(f)) != HOLE_END)
            continue;
        std::vector<std::size_t> group{f};
        if (const IndexList* list = holeMap.find(static_cast<std::uint32_t>(f)))
            for (std::uint32_t h : *list)
                if (h < faces.size())
                    group.push_back(h);

        Range r;
        for (std::size_t g : group)
            for (std::uint32_t i : faces[g].uvIndices[set])
                r.add(uvs[i]);
        const float du = r.umax - r.umin, dv = r.vmax - r.vmin;
        float uOffset = 0.f, vOffset = 0.f, uScale = 1.f, vScale = 1.f;
        switch (mode) {
        case UV_NORMALIZE_U_AND_V:
            if (!tooSmall(du) && !tooSmall(dv)) {
                uOffset = r.umin;
                vOffset = r.vmin;
                uScale = 1.f / du;
                vScale = 1.f / dv;
            }
            break;
        case UV_NORMALIZE_UNIFORM:
            if (!tooSmall(du) && !tooSmall(dv)) {
                uOffset = r.umin;
                vOffset = r.vmin;
                uScale = vScale = std::min(1.f / du, 1.f / dv);
            }
            break;
        case UV_NORMALIZE_U:
            if (!tooSmall(du)) {
                uOffset = r.umin;
                uScale = 1.f / du;
            }
            break;
        default:
            if (!tooSmall(dv)) {
                vOffset = r.vmin;
                vScale = 1.f / dv;
            }
            break;
        }
        for (std::size_t g : group) {
            for (std::uint32_t& i : faces[g].uvIndices.entries(set)) {
                const Vector2<float>& uv = uvs[i];
                fresh.emplace_back((uv.x - uOffset) * uScale, (uv.y - vOffset) * vScale);
                i = static_cast<std::uint32_t>(fresh.size() - 1);
            }
        }
    }
    uvs.swap(fresh);
    return true;
}

void Mesh::projectUVs(std::size_t set, const Matrix<float>& m) {
    UVSet& uvs = uvSets[set];
    uvs.clear();
    for (Polygon& f : faces) {
        IndexList& list = f.uvIndices.edit(set);
        list.resize(f.vertexIndices.size());
        for (std::size_t c = 0; c < f.vertexIndices.size(); ++c) {
            Vector3<float> p = m.transformPoint(vertices[f.vertexIndices[c]]);
            uvs.emplace_back(p.x - p.z, p.y);
            list[c] = static_cast<std::uint32_t>(uvs.size() - 1);
        }
    }
}

void Mesh::translateUVs(std::size_t set, float du, float dv) {
    for (Vector2<float>& uv : uvSets[set])
        uv = {uv.x + du, uv.y + dv};
}

void Mesh::scaleUVs(std::size_t set, float su, float sv) {
    for (Vector2<float>& uv : uvSets[set])
        uv = {uv.x * su, uv.y * sv};
}

void Mesh::deleteUVSet(std::size_t set) {
    uvSets[set].clear();
    for (Polygon& f : faces)
        f.uvIndices.clear(set);
}

} // namespace util
