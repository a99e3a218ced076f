// Extension meshes (double precision, any number of UV sets, per-face materials) to a core
// geometry, filling what the core needs and the extension mesh may lack.
#include "core/moxx/materials/MaterialImpl.h"
#include "core/moxx/geometry/MeshConversion.h"
#include "core/moxx/materials/OpacityMapTexture.h"
#include "moxx/LogFormatter.h"
#include "moxx/Mesh.h"
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/Mesh.h"
#include "util/mesh/MeshMaterial.h"
#include "util/mesh/PieceLists.h"
#include "util/materials/TextureHeader.h"
#include "util/common/StringUtils.h"

#include <boost/format.hpp>

#include <cstring>
#include <stdexcept>

namespace {

using util::Mesh;
using Vec3 = util::Vector3<float>;

// Rows of the core shader's key table.
constexpr std::size_t DIFFUSE_MAP_ROW = 25;
constexpr std::size_t OPACITY_MAP_ROW = 30;

// It serves as a length in lineNormal and, once the line is normalized, as the sine of its angle
// to the up axis: 8e-4 is about 0.05 degrees.
constexpr float SHORT_LINE = 8e-4f;

// The normal of a line: the part of the up direction perpendicular to it, or of the x direction
// for a vertical line; up for a line too short to have a direction.
Vec3 lineNormal(const Vec3& a, const Vec3& b) {
    Vec3 d = b - a;
    if (d.length() < SHORT_LINE)
        return {0.f, 1.f, 0.f};
    d.normalize();
    // Subtracting the share of up that runs along d leaves the perpendicular part. For a line from
    // (0,0,0) to (1,1,0) that is (-0.5, 0.5, 0), normalized to about (-0.71, 0.71, 0). For d =
    // (0,1,0) nothing is left, and the x direction takes over.
    Vec3 n = Vec3(0.f, 1.f, 0.f) - d * d.y;
    if (n.length() < SHORT_LINE)
        n = Vec3(1.f, 0.f, 0.f) - d * d.x;
    n.normalize();
    return n;
}

// A missing texture, a missing block, a null data pointer and a size of zero all count as no
// pixels.
bool hasPixels(const util::Material::TexturePtr& texture) {
    // The empty texture first: asking it for its pixels copies a block every thread shares.
    if (!texture || texture == util::emptyTexture())
        return false;
    const std::shared_ptr<util::Datablock> pixels = texture->getPixelData();
    return pixels && pixels->getData() != nullptr && pixels->getSize() > 0;
}

// The size is checked before the copy so that a truncated header raises std::invalid_argument
// instead of being read past its end.
std::uint32_t pixelFormatOf(const util::Texture& texture) {
    const std::shared_ptr<util::Datablock>& header = texture.getHeader();
    if (!header || header->getData() == nullptr || header->getSize() < util::TEXTURE_HEADER_SIZE)
        throw std::invalid_argument("invalid pixel format");
    util::TextureHeader fields;
    // Copying the bytes avoids relying on the block being aligned for the header struct.
    std::memcpy(&fields, header->getData(), sizeof(fields));
    return fields.format;
}

// The core material of an extension material; a diffuse texture with alpha (RGBA8 or FLOAT32)
// also becomes the opacity map when the material has none.
util::Material coreMaterialOf(const std::shared_ptr<moxx::Material>& material) {
    // A null entry still yields a material, which keeps the converted list in step with the face
    // material indices.
    if (!material)
        return util::makeDefaultMeshMaterial();
    // The values are copied, so an added opacity map stays out of the extension material. The cast
    // to a reference throws std::bad_cast for a material of another class.
    util::Material copy = dynamic_cast<const MaterialImpl&>(*material).getValues();
    const std::uint64_t diffuseKey = util::coreShaderKeyIndexTable[DIFFUSE_MAP_ROW];
    // Read in place: most footprints' materials have neither map, and a copy of the empty
    // texture writes a count that every deriving thread shares.
    const util::Material::TexturePtr& diffuse = copy.materialTextureWithFallback(diffuseKey, 0);
    const util::Material::TexturePtr& opacity =
        copy.materialTextureWithFallback(util::coreShaderKeyIndexTable[OPACITY_MAP_ROW], 0);
    // An opacity map that has pixels is left alone. The pixel format is read only inside this
    // branch, so an unknown format raises an error only when the diffuse map is a candidate.
    if (hasPixels(diffuse) && !hasPixels(opacity)) {
        switch (pixelFormatOf(*diffuse)) {
        case 1:
        case 2:
        case 3: break;
        case 4:
        // Both copied before the call changes the runs they point into.
        case 5: setOpacityMapTexture(copy, diffuse, std::wstring(copy.stringElement(diffuseKey, 0))); break;
        default: throw std::invalid_argument("invalid pixel format");
        }
    }
    return copy;
}

std::wstring decimal(std::uint64_t n) {
    return std::to_wstring(n);
}

// What one conversion carries across its meshes.
struct Conversion {
    // It stays at zero when the caller asks for no centroid, and positions then keep their
    // original coordinates.
    double centroidD[3] = {0.0, 0.0, 0.0};
    std::wstring* report = nullptr;
    bool cornerMap = false;
    // It runs on through all meshes of the conversion, so a corner number is unique across the
    // geometry and not just within one mesh.
    std::uint32_t nextCorner = 0;
};

// Builds plain lists from the extension mesh, fills gaps in normals and UVs, picks the core mesh
// constructor by polygon kind and then runs cleanupConvertedMesh. Returns null when nothing usable
// is left. The shared Conversion supplies the centroid, collects report text and carries the
// corner numbering to the next mesh.
std::unique_ptr<Mesh> convertMesh(const std::wstring& geometryName, const moxx::Mesh& m, Conversion& c) {
    const std::string meshName = util::StringUtils::toUTF8(m.getName());

    // B1, B2, B3: positions (relative to the centroid), normals and the first ten UV sets.
    // A footprint's lists fit the ones the thread kept from the last tree's meshes.
    const std::vector<double>& coords = m.getVertexCoords();
    Mesh::VertexList vertices = util::piecelists::vertexList(coords.size() / 3);
    // The centroid is subtracted in double before narrowing to float. Near 2600000 floats are 0.25
    // apart, so 2600000.1 would lose its fraction if narrowed first, while 2600000.1 - 2600000.0
    // keeps 0.1.
    for (std::size_t i = 0; i + 2 < coords.size(); i += 3)
        vertices.emplace_back(static_cast<float>(coords[i] - c.centroidD[0]),
                              static_cast<float>(coords[i + 1] - c.centroidD[1]),
                              static_cast<float>(coords[i + 2] - c.centroidD[2]));
    Mesh::VertexList normals;
    const std::vector<double>& normalCoords = m.getVertexNormalsCoords();
    normals.reserve(normalCoords.size() / 3);
    for (std::size_t i = 0; i + 2 < normalCoords.size(); i += 3)
        normals.emplace_back(static_cast<float>(normalCoords[i]), static_cast<float>(normalCoords[i + 1]),
                             static_cast<float>(normalCoords[i + 2]));
    // Taken before the face loop appends normals: a mesh that starts without vertex normals gets
    // none added.
    const bool hasNormals = !normals.empty();
    const std::size_t extensionSets = m.getUVSetsCount();
    // The list has UV_SET_COUNT entries whatever the extension mesh holds. Sets it lacks stay
    // empty, and sets beyond that number are not converted.
    Mesh::UVSetList uvSets(Mesh::UV_SET_COUNT);
    for (std::size_t k = 0; k < std::min(Mesh::UV_SET_COUNT, extensionSets); ++k) {
        const std::vector<double>& uvs = m.getUVCoords(k);
        uvSets[k].reserve(uvs.size() / 2);
        for (std::size_t i = 0; i + 1 < uvs.size(); i += 2)
            uvSets[k].emplace_back(static_cast<float>(uvs[i]), static_cast<float>(uvs[i + 1]));
    }

    // B4: polygons.
    const std::size_t n = m.getFaceCount();
    Mesh::PolygonList polygons = util::piecelists::polygonList(n);
    for (std::size_t f = 0; f < n; ++f)
        polygons.emplace_back().vertexIndices = util::piecelists::cornerList(m.getFaceVertexCount(f));
    std::uint64_t lines = 0, points = 0;
    bool addedNormals = false, addedUVs = false;
    // Per UV set, the index of the shared (0,0) entry, or -1 while none has been added.
    std::array<std::int64_t, Mesh::UV_SET_COUNT> zeroUV;
    zeroUV.fill(-1);
    for (std::size_t f = 0; f < n; ++f) {
        Mesh::Polygon& p = polygons[f];
        const std::uint32_t* v = m.getFaceVertexIndices(f);
        p.vertexIndices.assign(v, v + m.getFaceVertexCount(f));
        const std::size_t corners = p.vertexIndices.size();
        if (hasNormals) {
            if (const std::uint32_t* ni = m.getFaceVertexNormalIndices(f))
                p.normalIndices.assign(ni, ni + m.getFaceVertexNormalCount(f));
        }
        // Read before missing normals are filled in below, so it tells whether the face brought
        // its own.
        const bool withNormals = !p.normalIndices.empty();
        if (corners == 2) {
            if (withNormals) {
                // The normalized sum points midway between the normals of the two ends.
                p.normal = normals[p.normalIndices[0]] + normals[p.normalIndices[1]];
                p.normal.normalize();
            } else {
                p.normal = lineNormal(vertices[p.vertexIndices[0]], vertices[p.vertexIndices[1]]);
            }
            ++lines;
        } else if (corners == 1) {
            p.normal = withNormals ? normals[p.normalIndices[0]] : Vec3(0.f, 1.f, 0.f);
            ++points;
        } else {
            // Every corner count other than 1 and 2 lands here and is counted as a face further
            // down.
            Mesh::computeFaceNormal(vertices, &p, p.normal);
        }
        // In a mesh with normals each face must have normal indices. With 8 normals in the list, a
        // quad without any appends its face normal as number 8 and refers to it from all 4
        // corners.
        if (hasNormals && p.normalIndices.empty()) {
            normals.push_back(p.normal);
            p.normalIndices.assign(corners, static_cast<std::uint32_t>(normals.size() - 1));
            addedNormals = true;
        }
        for (std::size_t s = 0; s < Mesh::UV_SET_COUNT; ++s) {
            // An empty set stays empty; only sets that hold UVs need indices on every face.
            if (uvSets[s].empty())
                continue;
            if (s < extensionSets && m.getFaceUVCount(f, s) != 0) {
                const std::uint32_t* uv = m.getFaceUVIndices(f, s);
                p.uvIndices.edit(s).assign(uv, uv + m.getFaceUVCount(f, s));
            }
            if (p.uvIndices[s].empty()) {
                // The (0,0) entry is added once per set and then reused. If set 0 holds 120 UVs,
                // the first face without any adds entry 120, and later ones point to 120 as well.
                if (zeroUV[s] < 0) {
                    zeroUV[s] = static_cast<std::int64_t>(uvSets[s].size());
                    uvSets[s].emplace_back(0.f, 0.f);
                    addedUVs = true;
                }
                p.uvIndices.edit(s).assign(corners, static_cast<std::uint32_t>(zeroUV[s]));
            }
        }
    }

    // B5
    if (c.report != nullptr) {
        // The flags give one line per mesh, however many faces were filled.
        if (addedNormals)
            *c.report += L"Missing vertex normals were set to face normal.\n";
        if (addedUVs)
            *c.report += L"Missing texture coordinates were set to (0,0).\n";
    }

    // B6, B7: materials and their ranges.
    std::vector<util::Material> materials;
    // The order must match the extension mesh's material list, because face material indices look
    // up this vector below.
    for (const std::shared_ptr<moxx::Material>& material : m.getMaterials())
        materials.push_back(coreMaterialOf(material));
    Mesh::IndexList rangeStarts;
    // With a single material there is nothing to divide, and the face material indices are not
    // consulted for ranges.
    if (materials.size() >= 2) {
        std::vector<util::Material> ranges;
        std::uint32_t startedBy = 0;
        for (std::size_t f = 0; f < n; ++f) {
            const std::uint32_t index = m.getFaceMaterialIndex(f);
            // Face 0 always opens a range, so the initial value of startedBy does not matter.
            if (f != 0 && index == startedBy)
                continue;
            startedBy = index;
            // An index beyond the material list throws std::out_of_range.
            const util::Material& material = materials.at(index);
            // Neighbouring ranges with equal values merge even if their indices differ. With
            // materials A, B, C, where C equals B, and face indices 0, 0, 1, 2, 0, the ranges are
            // A, B, A and start at faces 0, 2 and 4.
            if (!ranges.empty() && util::haveEqualOwnValues(ranges.back(), material))
                continue;
            ranges.push_back(material);
            rangeStarts.push_back(static_cast<std::uint32_t>(f));
        }
        // From here on materials holds one entry per range, parallel to rangeStarts. If everything
        // merged into one range its size is 1, and no ranges are stored on the mesh.
        materials.swap(ranges);
    }
    // This is the material of the first range, or the default when the mesh has no materials or no
    // faces to form a range.
    const util::Material meshMaterial = materials.empty() ? util::makeDefaultMeshMaterial() : materials.front();

    // B8: the core mesh by the kinds of its polygons.
    std::unique_ptr<Mesh> mesh;
    const std::uint64_t faces = n - lines - points;
    // A mesh without any polygon also comes here: lines equals n at 0, so it takes the line
    // constructor and is dropped after the clean-up.
    if (faces == 0) {
        // Lines and points together, without a face, are refused: 3 lines and 2 points match
        // neither n = 5. Once a real face is present, they are discarded instead.
        if (lines != n && points != n)
            throw std::runtime_error(util::StringUtils::toOSNarrow(
                (boost::wformat(L"Mesh %s contains mixed components (%d faces, %d lines, %d points), not supported.") %
                 m.getName() % faces % lines % points)
                    .str()));
        // Line and point meshes have no normal or UV lists: their polygons keep no indices into
        // them, only their normal.
        for (Mesh::Polygon& p : polygons) {
            p.normalIndices.clear();
            for (Mesh::IndexList& uv : p.uvIndices.held())
                uv.clear();
        }
        if (lines == n)
            mesh = std::make_unique<Mesh>(meshName, std::move(vertices), std::move(polygons), Mesh::PolygonList(),
                                          meshMaterial);
        else
            mesh = std::make_unique<Mesh>(meshName, std::move(vertices), Mesh::PolygonList(), std::move(polygons),
                                          meshMaterial);
    } else {
        // The list is flat: a face index, the indices of its holes, then HOLE_END. Face 0 with
        // holes 3 and 4 and face 7 with hole 8 give 0, 3, 4, HOLE_END, 7, 8, HOLE_END.
        Mesh::IndexList holes;
        for (std::size_t f = 0; f < n; ++f) {
            const std::uint32_t count = m.getFaceHolesCount(f);
            const std::uint32_t* h = m.getFaceHolesIndices(f);
            if (count == 0 || h == nullptr)
                continue;
            holes.push_back(static_cast<std::uint32_t>(f));
            for (std::uint32_t i = 0; i < count; ++i) {
                holes.push_back(h[i]);
                // A difference in material is only reported; the hole stays in the list.
                if (m.getFaceMaterialIndex(f) != m.getFaceMaterialIndex(h[i])) {
                    const std::wstring text = L"mesh '" + m.getName() + L"': face " + decimal(f) + L" has a hole " +
                                              decimal(h[i]) +
                                              L" but materials differ. Can lead to incorrect hole handling.";
                    moxx::LogWarning("%s") % text;
                    if (c.report != nullptr)
                        *c.report += text + L"\n";
                }
            }
            holes.push_back(Mesh::HOLE_END);
        }
        // Lines and points are emptied but keep their places in the list, since the hole list and
        // rangeStarts refer to polygons by position. Erasing them here would shift those numbers.
        if (lines + points > 0) {
            for (Mesh::Polygon& p : polygons)
                if (p.vertexIndices.size() < 3)
                    p.clearIndices();
            if (c.report != nullptr)
                *c.report += L"mesh '" + m.getName() + L"': contained " + decimal(faces) + L" faces, " +
                             decimal(lines) + L" lines and " + decimal(points) + L" points - only faces are kept.\n";
        }
        // The vertex, normal, UV, polygon and hole lists are moved away here, so later steps must
        // work on mesh instead.
        mesh = std::make_unique<Mesh>(meshName, std::move(vertices), std::move(normals), std::move(uvSets),
                                      std::move(polygons), meshMaterial, std::move(holes));
        if (c.cornerMap) {
            // The corner numbers travel through the clean-up as edge data in the normal index
            // lists, so the vertex normals go: nothing may read the numbers as normal indices.
            mesh->normals.clear();
            for (Mesh::Polygon& p : mesh->faces) {
                p.normalIndices.resize(p.vertexIndices.size());
                // Two triangles and a quad get 0 to 2, 3 to 5 and 6 to 9, and the next mesh with
                // faces goes on at 10. Numbers of a mesh that is dropped later are not given out
                // again.
                for (std::uint32_t& index : p.normalIndices)
                    index = c.nextCorner++;
                p.edgeNormals = 1;
            }
        }
        // Vertices that only the discarded lines and points used go now, so the clean-up does not
        // report them as unreferenced.
        if (lines + points > 0)
            mesh->removeUnusedVertices();
    }

    // B9
    if (materials.size() >= 2) {
        // The starts count faces in their order before the clean-up, so they are set before it
        // runs.
        mesh->faceRangeMaterials = materials;
        mesh->faceRangeStarts = rangeStarts;
    }

    // B10, B11
    cleanupConvertedMesh(geometryName, *mesh, c.report);
    bool keep = true;
    // This test and the next are independent, so a mesh that lost everything gets both warnings.
    if (mesh->vertices.empty()) {
        const std::wstring text =
            L"mesh '" + m.getName() + L"' does not contain any vertices after cleanup, it is ignored";
        moxx::LogWarning("%s") % text;
        if (c.report != nullptr)
            *c.report += L"\n" + text;
        keep = false;
    }
    if (mesh->faces.empty() && mesh->edges.empty() && mesh->points.empty()) {
        const std::wstring text =
            L"mesh '" + m.getName() + L"' does not contain any faces, lines or points after cleanup, it is ignored";
        moxx::LogWarning("%s") % text;
        if (c.report != nullptr)
            *c.report += L"\n" + text;
        keep = false;
    }
    // Null tells the caller to leave this mesh out; it is not an error by itself.
    return keep ? std::move(mesh) : nullptr;
}

} // namespace

// The centroid needs a pass over all meshes before the first one is converted, because each
// conversion subtracts it. result is replaced only at the very end, so an exception leaves it as
// it was, though centroid and report may already have been written.
void convertMeshesToCoreGeometry(CoreGeometryRef& result, const std::wstring& name,
                                 const std::vector<std::shared_ptr<moxx::Mesh>>& meshes, double* centroid,
                                 std::wstring* report, std::vector<std::uint32_t>* cornerMap) {
    Conversion c;
    c.report = report;
    c.cornerMap = cornerMap != nullptr;
    if (centroid != nullptr) {
        double sum[3] = {0.0, 0.0, 0.0};
        std::size_t count = 0;
        for (const auto& mesh : meshes) {
            const std::vector<double>& v = mesh->getVertexCoords();
            for (std::size_t i = 0; i + 2 < v.size(); i += 3) {
                sum[0] += v[i];
                sum[1] += v[i + 1];
                sum[2] += v[i + 2];
            }
            // The mean is weighted by vertex, not by mesh: three vertices at x = 0 in one mesh and
            // one at x = 4 in another give 1, not 2. Vertices that the clean-up later removes
            // count too.
            count += v.size() / 3;
        }
        for (int a = 0; a < 3; ++a) {
            // Without any vertex the conversion fails below; the centroid then stays at 0.
            centroid[a] = count > 0 ? sum[a] / static_cast<double>(count) : 0.0;
            c.centroidD[a] = centroid[a];
        }
    }

    // Order is preserved and null results are skipped, so positions in this list can differ from
    // those in meshes.
    CoreGeometry::MeshList kept;
    for (const auto& mesh : meshes)
        if (std::unique_ptr<Mesh> converted = convertMesh(name, *mesh, c))
            kept.push_back(std::move(converted));
    if (kept.empty())
        throw std::runtime_error("no valid meshes remain in geometry after cleanup");

    // The surviving corner numbers are collected in the order of the kept meshes and faces. If the
    // clean-up removed the triangle with corners 3 to 5 from the numbers 0 to 9, the map reads 0,
    // 1, 2, 6, 7, 8, 9.
    if (cornerMap != nullptr) {
        cornerMap->clear();
        for (const auto& mesh : kept)
            for (Mesh::Polygon& p : mesh->faces) {
                cornerMap->insert(cornerMap->end(), p.normalIndices.begin(), p.normalIndices.end());
                // The numbers must not stay in the result, where they would pass for normal
                // indices although the normal list was cleared. The edge data mark is reset with
                // them.
                p.normalIndices.clear();
                p.edgeNormals = 0;
            }
    }
    // The meshes are moved into the new geometry, so the corner map has to be read from kept
    // before this point.
    result.reset(new CoreGeometry(util::StringUtils::toUTF8(name), std::move(kept)));
}
