#pragma once

#include "occlusion/Occluder.h"
#include "occlusion/OccluderMeshCache.h"
#include "util/mesh/BBoxOctree.h"

#include <cstdint>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

namespace util {
class Mesh;
}

// The models of other initial shapes, one entry per model under its occlusion handle. Boxes are
// absolute (model coordinates plus the model's origin), so models of different origins compare.
// Queries share the lock; adding and disposing models take it exclusively.
class InterOccluder final : public Occluder {
public:
    using ShapeEntry = OccluderShape;
    using ShapeOctree = util::BBoxOctree<ShapeEntry*, double>;

    struct ShapeTreeEntry {
        ShapeTreeEntry(const util::AABB<double>& box, const double origin[3], std::size_t shapeCount);

        util::AABB<double> box;
        double origin[3];
        std::vector<std::unique_ptr<ShapeEntry>> shapes;
        ShapeOctree shapeOctree;
        std::uint64_t handle = 0;
        std::string name;
    };

    // One shape of a model: its occluding meshes and entry values.
    struct Group {
        std::vector<const util::Mesh*> meshes;
        util::Matrix<float> geometryTransform;
        util::Matrix<float> scopeTransform;
        double area = 0.0;
        OccluderLabel label;
    };

    InterOccluder();
    ~InterOccluder() override;

    // Adds one model; its handle, or 0 when no group is left (groups whose box is not finite are
    // left out). A failure leaves nothing of the model behind.
    std::uint64_t add(const std::vector<Group>& groups, const double origin[3], const std::string& name);
    // Removes the models of the handles; 0 is skipped, unknown handles are logged.
    void dispose(const std::vector<std::uint64_t>& handles);
    // The set's XML text.
    std::string toXML() const;

    bool isInside(const util::TriangleMesh& query, const double origin[3], double tolerance, std::uint64_t ownHandle,
                  const std::wstring& label) const override;
    bool overlaps(const util::TriangleMesh& query, bool queryIsClosed, const double origin[3], double tolerance,
                  std::uint64_t ownHandle, const std::wstring& label) const override;
    bool touches(const util::TriangleMesh& query, const double origin[3], double maxDistance, std::uint64_t ownHandle,
                 const std::wstring& label) const override;
    double minimumDistance(const util::Matrix<float>& scopeTransform, const double origin[3], std::uint64_t ownHandle,
                           const std::wstring& label) const override;
    void collectAreas(std::vector<double>& out, std::uint64_t ownHandle, const std::wstring& label) const override;
    void collectExtremes(std::vector<double>& out, int axis, bool useMaximum, const double origin[3],
                         std::uint64_t ownHandle, const std::wstring& label) const override;
    std::uint64_t countShapes(std::uint64_t ownHandle, const std::wstring& label) const override;

    // Inspection for tests and the XML text.
    std::size_t getModelCount() const;
    const util::BBoxOctree<ShapeTreeEntry*, double>& getShapeTrees() const { return shapeTrees; }
    const ShapeTreeEntry* findEntry(std::uint64_t handle) const;
    std::size_t getMeshCacheSize() const { return meshCache.size(); }

private:
    // The candidates of a boolean query: label-matching shapes of other models whose boxes meet
    // the query box, placed relative to the asking model's origin. Caller holds the lock.
    std::vector<OccluderCandidate> candidates(const util::AABB<float>& box, const double origin[3],
                                              std::uint64_t ownHandle, const std::wstring& label) const;
    std::unique_ptr<ShapeTreeEntry> buildEntry(const std::vector<const Group*>& groups,
                                               const std::vector<util::AABB<double>>& boxes,
                                               const util::AABB<double>& all, const double origin[3]);

    util::BBoxOctree<ShapeTreeEntry*, double> shapeTrees;
    std::map<std::uint64_t, std::unique_ptr<ShapeTreeEntry>> entries;
    OccluderMeshCache meshCache;
    mutable std::shared_mutex lock;
};
