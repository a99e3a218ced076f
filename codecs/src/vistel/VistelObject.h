#pragma once

#include "moxx/BoundingBox.h"
#include "vistel/VistelJson.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace mox {
class SimpleOutputCallbacks;
}
namespace moxx {
class GenerateContext;
class Geometry;
class InitialShape;
class Material;
class Mesh;
class Shape;
} // namespace moxx

// Names handed out once each: a name already given gets the delimiter and the next free counter;
// trailing digits behind the delimiter are dropped first, so "brick_3" joins the "brick" family.
class UniqueNameRegistry {
public:
    UniqueNameRegistry();
    std::wstring makeUnique(const std::wstring& name, const std::wstring& delimiter);

private:
    std::unordered_map<std::wstring, std::uint64_t> names;
};

// What the scene's geometry report counts, one entry per mesh in the order meshes are first met.
class VistelGeometryStats {
public:
    struct Entry {
        std::wstring name;
        std::int32_t polygonCount = 0;
        std::int32_t instanceOccurrences = 0;
        std::map<std::wstring, std::int32_t> materialUses;
    };

    // The mesh's entry and whether it was just made.
    std::pair<Entry*, bool> entryOf(const moxx::Mesh* mesh);
    const std::vector<Entry>& entries() const { return rows; }

private:
    std::unordered_map<const moxx::Mesh*, std::size_t> index;
    std::vector<Entry> rows;
};

// The geometry report's "Material" cell of a mesh: "id(uses)," for each material id in order.
std::wstring materialUsesText(const VistelGeometryStats::Entry& entry);

// Meshes by identity, in the order they were first added: the geometry sections stay the same
// from run to run (an order by address would not).
// Each with the name it is written under, which a mesh fetched ahead does not carry itself.
class MeshSet {
public:
    void insert(const std::shared_ptr<moxx::Mesh>& mesh, const std::wstring& name) {
        if (known.insert(mesh.get()).second) {
            ordered.push_back(mesh);
            orderedNames.push_back(name);
        }
    }
    const std::vector<std::shared_ptr<moxx::Mesh>>& items() const { return ordered; }
    const std::vector<std::wstring>& names() const { return orderedNames; }

private:
    std::unordered_set<const moxx::Mesh*> known;
    std::vector<std::shared_ptr<moxx::Mesh>> ordered;
    std::vector<std::wstring> orderedNames;
};

// What the host says of an object's place: asked in the order its entry needs it, so that the
// entry's text can then be made away from the host.
struct VistelPlacement {
    std::vector<double> extentLatLon[2];
    std::vector<double> locationLatLon;
    double elevation = 0.0;
};

// The record of one encoded initial shape: its prepared instances, placement, layer, name and the
// reports of its shape tree.
class VistelObject {
public:
    VistelObject(moxx::GenerateContext& context, std::size_t initialShapeIndex, std::int32_t elevationMode);
    virtual ~VistelObject() = default;

    void assignName(const std::wstring& prefix, UniqueNameRegistry& registry);
    void addReports(const moxx::Shape& shape);
    const moxx::BoundingBox& computeExtent();

    // The object entry: nothing without geometry; with the key flag the unique name first.
    void writeJSON(VistelWriter& writer, mox::SimpleOutputCallbacks& callbacks, std::int32_t metadataMode, bool withKey,
                   VistelGeometryStats* stats);
    // The three steps of writeJSON for an object with geometry: the host's answers and the warnings
    // (in order, on the caller's thread), then the entry's text, which touches nothing shared.
    VistelPlacement askPlacement(mox::SimpleOutputCallbacks& callbacks);
    void warnAboutAttributes(std::int32_t metadataMode) const;
    void writeEntry(VistelWriter& writer, const VistelPlacement& placement, std::int32_t metadataMode) const;
    void countUses(VistelGeometryStats& stats) const;
    // "\"name\" : " and the entry.
    std::string writeRecord(mox::SimpleOutputCallbacks& callbacks, std::int32_t metadataMode);

    std::wstring prefix;
    std::wstring name;
    std::size_t initialShapeIndex;
    const moxx::InitialShape* initialShape;
    std::string elevationMode;
    std::vector<double> offset;
    std::wstring layer;
    std::vector<double> location;
    std::vector<std::shared_ptr<moxx::Geometry>> geometries;
    // The written name of each mesh of each geometry; the mesh's own where there is none.
    std::vector<std::vector<std::wstring>> meshNames;
    std::vector<std::vector<std::shared_ptr<moxx::Material>>> materials;
    std::vector<std::vector<double>> transformations;
    moxx::BoundingBox extent;
    std::map<std::string, std::vector<double>> floatReports;
    std::map<std::string, std::vector<std::string>> stringReports;
    std::map<std::string, std::vector<bool>> boolReports;

private:
    void writeReports(VistelWriter& writer) const;
    std::wstring initialShapeName() const;
};

// "attributes": the initial shape's "/enc/metaData/" attributes, in "/enc/metaDataOrder" order;
// an empty string is left out (warnAboutEmptyAttributes says so).
void writeVistelAttributes(VistelWriter& writer, const moxx::InitialShape& initialShape);
void warnAboutEmptyAttributes(const moxx::InitialShape& initialShape);

// One geometry entry; throws StatusException 48 for a face group that is not made of triangles.
void writeVistelMesh(const moxx::Mesh& mesh, const std::string& key, bool base64, VistelWriter& writer, bool withKey,
                     VistelGeometryStats* stats);
// The entry alone (touches nothing shared) and what the geometry report counts of it.
void writeVistelMeshEntry(const moxx::Mesh& mesh, bool base64, VistelWriter& writer);
void countVistelMesh(const moxx::Mesh& mesh, const std::wstring& name, VistelGeometryStats& stats);
