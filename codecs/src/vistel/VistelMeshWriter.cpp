/*
 * Writes a mesh as a scene entry: index lists grouped by material, followed by the vertex
 * attributes they point into. writeVistelMesh optionally puts a key in front and records the mesh
 * in the statistics, while the entry writer and the counter can also be called separately. With
 * base64 on, indices become little-endian 32-bit integers and coordinates 32-bit floats; otherwise
 * both are plain JSON arrays.
 */
#include "common/JsonNumbers.h"
#include "mox/Status.h"
#include "moxx/Mesh.h"
#include "moxx/StatusException.h"
#include "vistel/VistelObject.h"

namespace {

void writeIndexList(VistelWriter& writer, const char* key, const std::vector<std::uint32_t>& indices, bool base64) {
    vistel::writeKey(writer, key);
    if (base64) {
        std::vector<std::uint8_t> bytes(indices.size() * 4);
        // Lays the lowest byte first whatever the host's byte order: index 258 becomes 02 01 00
        // 00.
        for (std::size_t i = 0; i < indices.size(); ++i)
            for (std::size_t b = 0; b < 4; ++b)
                bytes[i * 4 + b] = static_cast<std::uint8_t>(indices[i] >> (8 * b));
        vistel::writeBase64(writer, bytes.data(), bytes.size());
        return;
    }
    writer.StartArray();
    for (const std::uint32_t i : indices)
        writer.Uint(i);
    writer.EndArray();
}

// The data is one flat list, and size tells how many numbers belong to one element: 3 for
// positions and normals, 2 for texture coordinates.
void writeVertexAttribute(VistelWriter& writer, const char* key, const std::vector<double>& data, int size,
                          bool base64) {
    vistel::writeKey(writer, key);
    writer.StartObject();
    if (base64) {
        vistel::writeKey(writer, "data");
        vistel::writeFloat32Base64(writer, data);
    } else {
        common::json::writeDoubleArray(writer, "data", data);
    }
    vistel::writeKey(writer, "size");
    writer.Int(size);
    writer.EndObject();
}

} // namespace

void writeVistelMesh(const moxx::Mesh& mesh, const std::string& key, bool base64, VistelWriter& writer, bool withKey,
                     VistelGeometryStats* stats) {
    if (withKey)
        vistel::writeKey(writer, key);
    writeVistelMeshEntry(mesh, base64, writer);
    // Counted after the entry is written, so a mesh rejected with an exception is not recorded
    // here.
    if (stats != nullptr)
        countVistelMesh(mesh, mesh.getName(), *stats);
}

void countVistelMesh(const moxx::Mesh& mesh, const std::wstring& name, VistelGeometryStats& stats) {
    // Entries are found by the mesh's address. Counting the same mesh again overwrites the name
    // and polygon count instead of adding to them.
    VistelGeometryStats::Entry* entry = stats.entryOf(&mesh).first;
    entry->name = name;
    entry->polygonCount = static_cast<std::int32_t>(mesh.getFaceCount());
}

void writeVistelMeshEntry(const moxx::Mesh& mesh, bool base64, VistelWriter& writer) {
    writer.StartObject();
    vistel::writeStandardHeader(writer);
    writer.StartObject();

    const bool hasUVSets = mesh.getUVSetsCount() > 0;
    // These lists gather the corners of the current group and are emptied when it is written.
    std::vector<std::uint32_t> positions;
    std::vector<std::uint32_t> normals;
    std::vector<std::uint32_t> uvs;
    bool groupHasUVs = false;
    const std::size_t faceCount = mesh.getFaceCount();
    vistel::writeKey(writer, "faces");
    writer.StartArray();
    for (std::size_t f = 0; f < faceCount; ++f) {
        const std::uint32_t corners = mesh.getFaceVertexCount(f);
        const std::uint32_t* vertexIndices = mesh.getFaceVertexIndices(f);
        positions.insert(positions.end(), vertexIndices, vertexIndices + corners);
        const std::uint32_t* normalIndices = mesh.getFaceVertexNormalIndices(f);
        if (normalIndices != nullptr && mesh.getFaceVertexNormalCount(f) > 0)
            normals.insert(normals.end(), normalIndices, normalIndices + mesh.getFaceVertexNormalCount(f));
        if (hasUVSets) {
            const std::uint32_t* uvIndices = mesh.getFaceUVIndices(f, 0);
            const std::uint32_t uvCount = uvIndices != nullptr ? mesh.getFaceUVCount(f, 0) : 0;
            if (uvCount > 0) {
                uvs.insert(uvs.end(), uvIndices, uvIndices + uvCount);
                groupHasUVs = true;
            } else {
                // A face without coordinates of set 0 gets index 0 at every corner, so that "uv0"
                // stays as long as "position" in a group that mixes such faces.
                uvs.insert(uvs.end(), corners, 0u);
            }
        }
        // Only neighbouring faces are compared, so face order decides the groups: materials 0, 0,
        // 1, 0 give three groups, not two. The test on f + 1 comes first, which keeps the lookup
        // within the mesh and makes the last face close its group.
        if (f + 1 < faceCount && mesh.getFaceMaterialIndex(f + 1) == mesh.getFaceMaterialIndex(f))
            continue;
        // The group is written as triangles, so its corner count must be divisible by three; a
        // group of one quad has 4 and throws. "faces" is already open in the writer by then, so
        // the caller can't go on with that document.
        if (positions.size() % 3 != 0)
            throw moxx::StatusException(mox::STATUS_ILLEGAL_GEOMETRY);
        writer.StartObject();
        vistel::writeKey(writer, "type");
        vistel::writeString(writer, "triangle");
        vistel::writeKey(writer, "indices");
        writer.StartObject();
        writeIndexList(writer, "position", positions, base64);
        writeIndexList(writer, "normal", normals, base64);
        // "uv0" is left out when no face of the group has coordinates; the list then holds nothing
        // but filler zeros.
        if (groupHasUVs)
            writeIndexList(writer, "uv0", uvs, base64);
        writer.EndObject();
        writer.EndObject();
        positions.clear();
        normals.clear();
        uvs.clear();
        // Must be reset with the lists, or a later group without coordinates would still get a
        // "uv0".
        groupHasUVs = false;
    }
    writer.EndArray();

    vistel::writeKey(writer, "vertexAttr");
    writer.StartObject();
    // Written once for the whole mesh: the groups' indices come unchanged from the mesh and count
    // from the start of these arrays.
    writeVertexAttribute(writer, "position", mesh.getVertexCoords(), 3, base64);
    writeVertexAttribute(writer, "normal", mesh.getVertexNormalsCoords(), 3, base64);
    if (hasUVSets && !mesh.getUVCoords(0).empty())
        writeVertexAttribute(writer, "uv0", mesh.getUVCoords(0), 2, base64);
    writer.EndObject();

    writer.EndObject();
    writer.EndObject();
}
