/*
 * Collects coordinates, materials and faces, then checks them and flattens them into a Mesh.
 * Coordinates and materials go straight into a Mesh::Payload, created on first need, while each
 * face stays a separate record so its lists can grow in any order. Creating a mesh runs
 * checkAndCleanPayload, which throws on bad input and repairs missing materials and zero normals,
 * and then finalise, which writes the per-face lists into the payload's flat arrays. Adding
 * methods do not validate indices, so faces may name vertices, materials or other faces that are
 * added later.
 */
#include "moxx/MeshBuilder.h"

#include "core/moxx/geometry/MeshPayload.h"
#include "moxx/MaterialBuilder.h"
#include "moxx/MeshUtils.h"
#include "util/common/FiniteCoordinates.h"
#include "util/math/Matrix.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>
#include <stdexcept>

namespace moxx {

// One face as the builder collects it.
struct MeshBuilder::FaceRecord {
    std::vector<std::uint32_t> vertexIndices;
    // Indices of other faces that serve as holes, not of vertices.
    std::vector<std::uint32_t> holeIndices;
    // Either empty or as long as vertexIndices, one normal per corner.
    std::vector<std::uint32_t> normalIndices;
    // May be shorter than the mesh's number of UV sets; an empty inner list means the face has no
    // UVs in that set.
    std::vector<std::vector<std::uint32_t>> uvIndices; // per UV set
    std::vector<std::uint32_t> textureRegionIndices;   // per UV set
    // The default fits a mesh with one material, including the one added when there is none.
    std::uint32_t materialIndex = 0;
};

namespace {

using Payload = Mesh::Payload;
using FaceRecords = std::vector<std::unique_ptr<MeshBuilder::FaceRecord>>;

// The narrow prefix starts exception texts, the wide one starts report texts about repairs that do
// not stop the build.
const char* const VIOLATION = "MOXX mesh violation: ";
const wchar_t* const CLEANUP = L"MOXX mesh cleanup: ";

// Used for sizes and indices outside their limits; argumentViolation covers faces without vertices
// and index lists of mismatched length.
[[noreturn]] void rangeViolation(const std::string& text) {
    throw std::range_error(VIOLATION + text);
}
[[noreturn]] void argumentViolation(const std::string& text) {
    throw std::invalid_argument(VIOLATION + text);
}

std::unique_ptr<Payload> copyPayload(const Payload& p) {
    // The coordinate arrays are duplicated, the materials stay shared through their pointers.
    return std::make_unique<Payload>(p);
}

FaceRecords copyFaces(const FaceRecords& faces) {
    FaceRecords copy;
    // The records sit behind unique pointers, so each one is cloned; edits in one builder then
    // never reach the other.
    copy.reserve(faces.size());
    for (const auto& f : faces)
        copy.push_back(std::make_unique<MeshBuilder::FaceRecord>(*f));
    return copy;
}

// Makes UV set `uvSet` exist: every set created on the way gets the whole-square region.
void ensureUVSet(Payload& p, std::size_t uvSet) {
    const std::size_t before = p.getUVSetCount();
    if (uvSet < before)
        return;
    // Two fixed lists plus two per set: asking for set 2 gives 8 lists. If no set existed before,
    // the regions of sets 0, 1 and 2 land in lists 3, 5 and 7, so a face's default region index 0
    // is valid in each.
    p.coords.resize(4 + 2 * uvSet);
    for (std::size_t k = before; k <= uvSet; ++k)
        p.coords[3 + 2 * k] = {0.0, 0.0, 1.0, 1.0};
}

template <typename T> T largest(const std::vector<T>& v) {
    // The list must not be empty, since the end iterator would be dereferenced. Callers test for
    // that first.
    return *std::max_element(v.begin(), v.end());
}

// Throws at the first violation. Array lengths are checked before the indices, because the element
// counts below are derived from them by division. Both arguments can be changed: a default
// material may be added and the normals may be dropped, each noted in report if one is given.
void checkAndCleanPayload(Payload& p, FaceRecords& faces, std::wstring* report) {
    if (faces.empty())
        rangeViolation("mesh must contain one face at least");

    if (p.materials.empty()) {
        p.materials.push_back(MaterialBuilder().createSharedAndReset());
        // Indices set earlier cannot refer to anything in an empty list, so each face is pointed
        // at the new material.
        for (auto& f : faces)
            f->materialIndex = 0;
        if (report != nullptr)
            *report += std::wstring(CLEANUP) + L"mesh has no material, adding default material";
    }

    if (p.coords[0].size() % 3 != 0)
        rangeViolation("vertex array length must be multiple of 3");
    if (p.coords[1].size() % 3 != 0)
        rangeViolation("vertex normal array length must be multiple of 3");
    const std::size_t S = p.getUVSetCount();
    for (std::size_t k = 0; k < S; ++k) {
        if (p.coords[2 + 2 * k].size() % 2 != 0)
            rangeViolation("UV array length must be multiple of 2");
        if (p.coords[3 + 2 * k].size() % 4 != 0)
            rangeViolation("Texture region array length must be multiple of 4");
    }

    // Vertices, normals, UVs and texture regions alike.
    for (const std::vector<double>& list : p.coords)
        if (!util::allFiniteFloatCoordinates(list.data(), list.size()))
            rangeViolation("coordinates must be finite numbers within the float range");

    const std::size_t V = p.coords[0].size() / 3;
    const std::size_t N = p.coords[1].size() / 3;
    // Shared by all faces, so it finds a hole claimed by two faces as well as one listed twice by
    // the same face.
    std::set<std::uint32_t> claimedHoles;
    for (std::size_t fi = 0; fi < faces.size(); ++fi) {
        const MeshBuilder::FaceRecord& f = *faces[fi];
        if (f.vertexIndices.empty())
            argumentViolation("faces with zero vertex indices are not allowed");
        // Indices are unsigned, so testing the largest is enough. Without vertices V is 0 and any
        // index fails.
        if (largest(f.vertexIndices) >= V)
            rangeViolation("maximum vertex index must not be equal or greater than number of vertices");
        if (!f.normalIndices.empty()) {
            if (f.normalIndices.size() != f.vertexIndices.size())
                argumentViolation("vertex normal index count mismatch!");
            if (largest(f.normalIndices) >= N)
                rangeViolation(
                    "maximum vertex normal index must not be equal or greater than number of vertex normals");
        }
        if (f.uvIndices.size() > S)
            rangeViolation("UV index set count must not be greater than UV set count");
        for (std::size_t k = 0; k < S && k < f.uvIndices.size(); ++k) {
            const std::vector<std::uint32_t>& uv = f.uvIndices[k];
            // Having no UVs in a set is allowed; the length, range and region tests apply only to
            // faces that have them.
            if (uv.empty())
                continue;
            if (uv.size() != f.vertexIndices.size())
                argumentViolation("uv set " + std::to_string(k) + " index count mismatch!");
            if (largest(uv) >= p.coords[2 + 2 * k].size() / 2)
                rangeViolation("maximum UV index must not be equal or greater than number of UVs");
            // The region list must reach set k. growUVLists and addFace keep it as long as the UV
            // list.
            if (f.textureRegionIndices.size() <= k)
                rangeViolation("all uv coordinate sets need uv texture region associated to them");
        }
        if (f.textureRegionIndices.size() > S)
            rangeViolation("Texture region index uv set count must not be greater than UV set count");
        // Also applies to faces without UVs in the set: their region index must still name an
        // existing region.
        for (std::size_t k = 0; k < S && k < f.textureRegionIndices.size(); ++k)
            if (f.textureRegionIndices[k] >= p.coords[3 + 2 * k].size() / 4)
                rangeViolation("maximum texture region index must not be equal or greater than number of UVs");
        if (f.materialIndex >= p.materials.size())
            rangeViolation("face material index must not be greater or equal material count");
        // Holes name other faces, each hole belonging to one face only.
        for (std::uint32_t h : f.holeIndices) {
            if (h >= faces.size())
                rangeViolation("hole index must not be equal or greater than number of faces");
            if (h == fi)
                rangeViolation("face must not be its own hole");
            if (!claimedHoles.insert(h).second)
                rangeViolation("hole face must not belong to more than one face");
        }
    }

    const std::vector<double>& normals = p.coords[1];
    for (std::size_t i = 0; i + 2 < normals.size(); i += 3) {
        const double x = normals[i], y = normals[i + 1], z = normals[i + 2];
        const double s = x * x + y * y + z * z;
        // This is the squared length, so the limit corresponds to a length of about 0.032. The
        // normal (0.01, 0.01, 0.01) gives 0.0003 and is treated as zero.
        if (s < 0.001) {
            if (report != nullptr) {
                std::wostringstream text;
                text.precision(4);
                text << CLEANUP << L"detected zero length vertex normal (" << x << L", " << y << L", " << z
                     << L", length (" << s << L" must be > 1e-3), dropping vertex normals from mesh.\n";
                *report += text.str();
            }
            // One bad normal removes all of them. The coordinates and the faces' index lists must
            // go together, or the indices would point into an empty array; the loop can then stop.
            p.coords[1].clear();
            for (auto& f : faces)
                f->normalIndices.clear();
            break;
        }
    }
}

// Lays the faces out in the flat arrays and makes the mesh over the payload.
std::shared_ptr<Mesh> finalise(std::unique_ptr<Payload> p, const FaceRecords& faces) {
    // Takes over the payload and appends to its index, count and offset lists, so those must be
    // empty on entry. The builder fills only coordinates, name and materials, which keeps that
    // true.
    const std::size_t S = p->getUVSetCount();
    // Four fixed index lists plus UV and region lists per set, and three fixed count and offset
    // lists plus one per set. One UV set gives 6, 4 and 4.
    if (p->indices.size() < 4 + 2 * S)
        p->indices.resize(4 + 2 * S);
    if (p->counts.size() < 3 + S)
        p->counts.resize(3 + S);
    if (p->offsets.size() < 3 + S)
        p->offsets.resize(3 + S);

    for (const auto& fp : faces) {
        const MeshBuilder::FaceRecord& f = *fp;
        for (std::size_t k = 0; k < S; ++k) {
            std::vector<std::uint32_t>& offsets = p->offsets[3 + k];
            std::vector<std::uint32_t>& counts = p->counts[3 + k];
            // A face starts where the previous one ended, so the offset is pushed before this
            // face's own count. UV counts 4, 0, 3 give offsets 0, 4, 4.
            offsets.push_back(offsets.empty() ? 0 : offsets.back() + counts.back());
            if (k < f.uvIndices.size() && !f.uvIndices[k].empty()) {
                p->indices[4 + 2 * k].insert(p->indices[4 + 2 * k].end(), f.uvIndices[k].begin(), f.uvIndices[k].end());
                counts.push_back(static_cast<std::uint32_t>(f.uvIndices[k].size()));
            } else {
                // Faces without UVs still get an entry, which keeps counts and offsets indexable
                // by face number.
                counts.push_back(0);
            }
            // A face that names no region for this set uses region 0, provided the set has
            // regions.
            if (k < f.textureRegionIndices.size())
                p->indices[5 + 2 * k].push_back(f.textureRegionIndices[k]);
            else if (!p->coords[3 + 2 * k].empty())
                p->indices[5 + 2 * k].push_back(0);
        }
        // Maps the count and offset slot to the index list. They differ for normals, slot 2 but
        // list 3, because index list 2 holds the materials, which have no counts.
        const std::size_t listOf[3] = {0, 1, 3};
        const std::vector<std::uint32_t>* lists[3] = {&f.vertexIndices, &f.holeIndices, &f.normalIndices};
        for (int e = 0; e < 3; ++e) {
            std::vector<std::uint32_t>& offsets = p->offsets[e];
            // Same running sum as for the UVs: the last count still belongs to the previous face
            // at this point.
            offsets.push_back(offsets.empty() ? 0 : offsets.back() + p->counts[e].back());
            p->counts[e].push_back(static_cast<std::uint32_t>(lists[e]->size()));
            p->indices[listOf[e]].insert(p->indices[listOf[e]].end(), lists[e]->begin(), lists[e]->end());
        }
        p->indices[2].push_back(f.materialIndex);
    }

    // The inverse of the hole lists: if face 0 has hole 2 among three faces, the result is {-1,
    // -1, 0}. The check that a hole has one owner makes this a single value.
    p->encirclingFaces.assign(faces.size(), -1);
    for (std::size_t f = 0; f < faces.size(); ++f)
        for (std::uint32_t h : faces[f]->holeIndices)
            if (h < faces.size())
                p->encirclingFaces[h] = static_cast<std::int32_t>(f);

    // Only vertices that faces use count for the box.
    p->boundingBox.reset();
    // Each index selects three consecutive doubles: vertex 2 occupies entries 6 to 8.
    const std::vector<double>& v = p->coords[0];
    for (const auto& f : faces)
        for (std::uint32_t i : f->vertexIndices)
            if (3 * static_cast<std::size_t>(i) + 2 < v.size())
                p->boundingBox.add(v[3 * i], v[3 * i + 1], v[3 * i + 2]);

    // Ownership of the payload passes to the mesh here.
    return std::make_shared<MeshImpl>(p.release());
}

} // namespace

MeshBuilder::MeshBuilder() = default;

// Both builders are independent afterwards, except that they share the material objects. A builder
// without a payload stays without one.
MeshBuilder::MeshBuilder(const MeshBuilder& other)
    : SharedPtrBuilder(other), payload(other.payload ? copyPayload(*other.payload) : nullptr),
      faceRecords(copyFaces(other.faceRecords)) {}

MeshBuilder& MeshBuilder::operator=(const MeshBuilder& other) {
    if (this != &other) {
        payload = other.payload ? copyPayload(*other.payload) : nullptr;
        faceRecords = copyFaces(other.faceRecords);
    }
    return *this;
}

// The transformation must hold a full 4 x 4 matrix. A builder without a payload has no coordinates
// to transform.
MeshBuilder::MeshBuilder(const MeshBuilder& other, const std::vector<double>& transformation) : MeshBuilder(other) {
    if (payload)
        transformCoordinates(transformation);
}

// The empty vector stands for no transformation.
MeshBuilder::MeshBuilder(const Mesh& mesh) : MeshBuilder(mesh, {}) {}

// Turns a finished mesh back into editable form: coordinate arrays are copied whole and the flat
// index arrays are split into one record per face. Face order is kept, so hole indices and
// material indices stay valid.
MeshBuilder::MeshBuilder(const Mesh& mesh, const std::vector<double>& transformation) {
    Payload& p = ensurePayload();
    p.name = mesh.getName();
    p.coords[0] = mesh.getVertexCoords();
    p.coords[1] = mesh.getVertexNormalsCoords();
    const std::size_t S = mesh.getUVSetsCount();
    // Resized directly rather than through ensureUVSet, since the mesh's own regions are copied in
    // and a default one would shift nothing but be overwritten.
    p.coords.resize(2 + 2 * S);
    for (std::size_t k = 0; k < S; ++k) {
        p.coords[2 + 2 * k] = mesh.getUVCoords(k);
        p.coords[3 + 2 * k] = mesh.getTextureRegions(k);
    }
    if (!transformation.empty())
        transformCoordinates(transformation);

    for (std::size_t f = 0; f < mesh.getFaceCount(); ++f) {
        auto record = std::make_unique<FaceRecord>();
        const std::uint32_t* v = mesh.getFaceVertexIndices(f);
        record->vertexIndices.assign(v, v + mesh.getFaceVertexCount(f));
        // A null pointer means no holes; a non-null one may still come with a count of 0, which
        // assigns an empty list.
        if (const std::uint32_t* h = mesh.getFaceHolesIndices(f))
            record->holeIndices.assign(h, h + mesh.getFaceHolesCount(f));
        if (const std::uint32_t* n = mesh.getFaceVertexNormalIndices(f))
            record->normalIndices.assign(n, n + mesh.getFaceVertexNormalCount(f));
        record->uvIndices.resize(S);
        // Faces without UVs in a set keep region 0, whatever index the mesh stored for them.
        record->textureRegionIndices.assign(S, 0);
        for (std::size_t k = 0; k < S; ++k) {
            const std::uint32_t count = mesh.getFaceUVCount(f, k);
            if (count == 0)
                continue;
            const std::uint32_t* uv = mesh.getFaceUVIndices(f, k);
            record->uvIndices[k].assign(uv, uv + count);
            record->textureRegionIndices[k] = mesh.getFaceTextureRegionIndex(f, k);
        }
        record->materialIndex = mesh.getFaceMaterialIndex(f);
        faceRecords.push_back(std::move(record));
    }
    p.materials = mesh.getMaterials();
}

MeshBuilder::~MeshBuilder() {
    // Drops the payload and the face records.
    reset();
}

Mesh::Payload& MeshBuilder::ensurePayload() {
    // Lets every adding method work on a new or reset builder. A missing payload also tells
    // createShared that no coordinates or materials were ever set.
    if (!payload)
        payload = std::make_unique<Payload>();
    return *payload;
}

void MeshBuilder::transformCoordinates(const std::vector<double>& m) {
    // Changes the payload in place, so the face records, which hold only indices, need no update.
    MeshUtils::transformCoords(payload->coords[0], m);
    // Normals by the inverse transpose: the cofactor matrix divided by the determinant, or the
    // cofactor matrix alone for a singular matrix.
    util::Matrix<double> matrix(m.data());
    // Plain multiplication would tilt normals under uneven scaling. For an affine matrix the
    // inverse transpose has no translation part, so transformPoint turns the normals without
    // shifting them.
    util::Matrix<double> c = matrix.cofactorMatrix();
    double d = 0.0;
    // The determinant, expanded over four entries and their cofactors.
    for (int i = 0; i < 4; ++i)
        d += c(i, 0) * matrix(i, 0);
    // Dividing also carries the determinant's sign, which matters for mirroring matrices. A
    // uniform scale by 2 has determinant 8 and cofactors 4, so the normal (0, 0, 1) becomes (0, 0,
    // 0.5) before it is normalized.
    if (std::fabs(d) >= static_cast<double>(1e-25f))
        for (double& e : c.m)
            e /= d;
    std::vector<double>& normals = payload->coords[1];
    // The length has not been checked yet at this point; the bound skips an incomplete last
    // triple.
    for (std::size_t i = 0; i + 2 < normals.size(); i += 3) {
        util::Vector3<double> n(normals[i], normals[i + 1], normals[i + 2]);
        util::Vector3<double> r = c.transformPoint(n);
        r.normalize();
        normals[i] = r.x;
        normals[i + 1] = r.y;
        normals[i + 2] = r.z;
    }
}

// Leaves the builder usable for further meshes by giving the new mesh a copy of the payload.
// Repairs made by the check stay in the builder despite const, so a second call does not report
// them again, and after a default material was added the next addMaterial returns 1.
std::shared_ptr<Mesh> MeshBuilder::createShared(std::wstring* report) const {
    if (!payload) {
        // Without coordinates only an empty builder makes a mesh; face records would name
        // vertices that do not exist, which the check reports.
        auto empty = std::make_unique<Payload>();
        if (!faceRecords.empty()) {
            FaceRecords faces = copyFaces(faceRecords);
            checkAndCleanPayload(*empty, faces, report);
            return finalise(std::move(empty), faces);
        }
        // An untouched builder skips the check and gives a mesh with no faces.
        return finalise(std::move(empty), faceRecords);
    }
    checkAndClean(report);
    return finalise(copyPayload(*payload), faceRecords);
}

// Moves the payload into the mesh instead of copying it. If the check throws, the builder keeps
// its content. Unlike createShared, an untouched builder is checked too and throws for having no
// face.
std::shared_ptr<Mesh> MeshBuilder::createSharedAndReset(std::wstring* report) {
    ensurePayload();
    checkAndClean(report);
    std::shared_ptr<Mesh> mesh = finalise(std::move(payload), faceRecords);
    // The payload has already been moved away, so this mainly clears the face records.
    reset();
    return mesh;
}

void MeshBuilder::checkAndClean(std::wstring* report) const {
    if (!payload)
        payload = std::make_unique<Payload>();
    checkAndCleanPayload(*payload, faceRecords, report);
}

void MeshBuilder::setName(const std::wstring& name) {
    ensurePayload().name = name;
}

// The returned position is the value to pass as a face's material index.
std::size_t MeshBuilder::addMaterial(const std::shared_ptr<Material>& material) {
    Payload& p = ensurePayload();
    p.materials.push_back(material);
    return p.materials.size() - 1;
}

void MeshBuilder::addMaterials(const std::vector<std::shared_ptr<Material>>& materials) {
    Payload& p = ensurePayload();
    p.materials.insert(p.materials.end(), materials.begin(), materials.end());
}

void MeshBuilder::resetMaterials() {
    // Faces keep their material indices. If no material is added again, the check sets them all to
    // 0 with the default material.
    ensurePayload().materials.clear();
}

std::size_t MeshBuilder::addVertexCoords(const double* xyz) {
    std::vector<double>& v = ensurePayload().coords[0];
    v.insert(v.end(), xyz, xyz + 3);
    // The index of the vertex just added: with 12 values stored it is 12 / 3 - 1 = 3. This assumes
    // that earlier bulk additions were whole triples.
    return v.size() / 3 - 1;
}

// count is the number of doubles, not of vertices. An incomplete triple is accepted here and
// refused when the mesh is created.
void MeshBuilder::addVertexCoords(const double* coords, std::size_t count) {
    std::vector<double>& v = ensurePayload().coords[0];
    v.insert(v.end(), coords, coords + count);
}

void MeshBuilder::addVertexCoords(const std::vector<double>& coords) {
    addVertexCoords(coords.data(), coords.size());
}

std::size_t MeshBuilder::addNormalCoords(const double* xyz) {
    std::vector<double>& n = ensurePayload().coords[1];
    n.insert(n.end(), xyz, xyz + 3);
    return n.size() / 3 - 1;
}

// count is again in doubles. Normals have their own numbering, independent of the vertices.
void MeshBuilder::addNormalCoords(const double* coords, std::size_t count) {
    std::vector<double>& n = ensurePayload().coords[1];
    n.insert(n.end(), coords, coords + count);
}

void MeshBuilder::addNormalCoords(const std::vector<double>& coords) {
    addNormalCoords(coords.data(), coords.size());
}

std::size_t MeshBuilder::addUVCoords(std::size_t uvSet, const double* uv) {
    addUVCoords(uvSet, uv, 2);
    // The called method has created the payload and the set, so both can be used directly.
    return payload->coords[2 + 2 * uvSet].size() / 2 - 1;
}

void MeshBuilder::addUVCoords(std::size_t uvSet, const double* coords, std::size_t count) {
    Payload& p = ensurePayload();
    // Has to come before the list is picked, because the set may not exist yet and growing coords
    // can move its lists.
    ensureUVSet(p, uvSet);
    p.coords[2 + 2 * uvSet].insert(p.coords[2 + 2 * uvSet].end(), coords, coords + count);
}

void MeshBuilder::addUVCoords(std::size_t uvSet, const std::vector<double>& coords) {
    addUVCoords(uvSet, coords.data(), coords.size());
}

std::size_t MeshBuilder::addTextureRegionCoords(std::size_t uvSet, const double* region) {
    addTextureRegionCoords(uvSet, region, 4);
    // A set made by ensureUVSet already has the whole-square region as index 0, so the first
    // region added gets 8 / 4 - 1 = 1.
    return payload->coords[3 + 2 * uvSet].size() / 4 - 1;
}

// Appends after the default region instead of replacing it. Faces keep using region 0 until
// setFaceTextureRegionIndex selects another.
void MeshBuilder::addTextureRegionCoords(std::size_t uvSet, const double* coords, std::size_t count) {
    Payload& p = ensurePayload();
    ensureUVSet(p, uvSet);
    p.coords[3 + 2 * uvSet].insert(p.coords[3 + 2 * uvSet].end(), coords, coords + count);
}

void MeshBuilder::addTextureRegionCoords(std::size_t uvSet, const std::vector<double>& coords) {
    addTextureRegionCoords(uvSet, coords.data(), coords.size());
}

// Adds a face with empty lists and returns its index for the per-face methods. It needs at least
// one vertex index before a mesh can be created.
std::size_t MeshBuilder::addFace() {
    faceRecords.push_back(std::make_unique<FaceRecord>());
    return faceRecords.size() - 1;
}

std::size_t MeshBuilder::addFace(const std::vector<std::uint32_t>& vertexIndices,
                                 const std::vector<std::uint32_t>& holeIndices, std::uint32_t materialIndex,
                                 const std::vector<std::uint32_t>& normalIndices,
                                 const std::vector<std::vector<std::uint32_t>>& uvIndices) {
    auto record = std::make_unique<FaceRecord>();
    record->vertexIndices = vertexIndices;
    record->holeIndices = holeIndices;
    record->materialIndex = materialIndex;
    record->normalIndices = normalIndices;
    record->uvIndices = uvIndices;
    // One region per given UV set, each the first one of its set.
    record->textureRegionIndices.assign(uvIndices.size(), 0);
    faceRecords.push_back(std::move(record));
    return faceRecords.size() - 1;
}

void MeshBuilder::addFaceVertexIndex(std::size_t face, std::uint32_t index) {
    // The face must be an index returned by addFace; it is not checked in this or the other
    // per-face methods.
    faceRecords[face]->vertexIndices.push_back(index);
}

void MeshBuilder::addFaceHoleIndex(std::size_t face, std::uint32_t holeFace) {
    // Takes a face index, which may name a face that is added later.
    faceRecords[face]->holeIndices.push_back(holeFace);
}

void MeshBuilder::addFaceNormalIndex(std::size_t face, std::uint32_t index) {
    faceRecords[face]->normalIndices.push_back(index);
}

namespace {

// Grows both lists to cover the set, so a face with UVs also has a region index there, as the
// check demands. Lists that are already long enough stay as they are.
void growUVLists(MeshBuilder::FaceRecord& f, std::size_t uvSet) {
    if (f.uvIndices.size() < uvSet + 1)
        f.uvIndices.resize(uvSet + 1);
    if (f.textureRegionIndices.size() < uvSet + 1)
        f.textureRegionIndices.resize(uvSet + 1, 0);
}

} // namespace

void MeshBuilder::addFaceUVIndex(std::size_t face, std::size_t uvSet, std::uint32_t index) {
    FaceRecord& f = *faceRecords[face];
    growUVLists(f, uvSet);
    f.uvIndices[uvSet].push_back(index);
}

void MeshBuilder::setFaceVertexIndices(std::size_t face, const std::vector<std::uint32_t>& indices) {
    // Replaces the whole list. If the number of corners changes, the face's normal and UV lists
    // must be set to match.
    faceRecords[face]->vertexIndices = indices;
}

void MeshBuilder::setFaceNormalIndices(std::size_t face, const std::vector<std::uint32_t>& indices) {
    faceRecords[face]->normalIndices = indices;
}

void MeshBuilder::setFaceUVIndices(std::size_t face, std::size_t uvSet, const std::vector<std::uint32_t>& indices) {
    FaceRecord& f = *faceRecords[face];
    growUVLists(f, uvSet);
    f.uvIndices[uvSet] = indices;
}

void MeshBuilder::setFaceMaterialIndex(std::size_t face, std::uint32_t materialIndex) {
    faceRecords[face]->materialIndex = materialIndex;
}

void MeshBuilder::setFaceTextureRegionIndex(std::size_t face, std::size_t uvSet, std::uint32_t regionIndex) {
    FaceRecord& f = *faceRecords[face];
    // Only the region list grows: a face may name a region in a set where it has no UVs.
    if (f.textureRegionIndices.size() < uvSet + 1)
        f.textureRegionIndices.resize(uvSet + 1, 0);
    f.textureRegionIndices[uvSet] = regionIndex;
}

void MeshBuilder::reset() {
    // Without a payload the builder is back in its initial state; the next adding call makes a new
    // one.
    payload.reset();
    faceRecords.clear();
}

bool MeshBuilder::isEmpty() const {
    if (!payload)
        return true;
    const Payload& p = *payload;
    if (!p.name.empty())
        return false;
    // Looking at set 0 is enough for sets made by ensureUVSet, since creating any set also gives
    // set 0 its default region. Such a builder counts as not empty even before a UV is added.
    const bool set0Empty = p.getUVSetCount() == 0 || (p.coords[2].empty() && p.coords[3].empty());
    return p.coords[0].empty() && p.coords[1].empty() && set0Empty && faceRecords.empty() && p.materials.empty();
}

} // namespace moxx
