#pragma once

#include "occlusion/Occluder.h"
#include "occlusion/OccluderMeshCache.h"
#include "util/mesh/BBoxOctree.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace util {
class Mesh;
}

// The final and labelled shapes of the model being derived, in its model coordinates, for the
// second derivation pass. Built by one thread between the passes and only read while
// derivations run, so it has no lock; the enabled flags change only between derivations.
class IntraOccluder : public Occluder {
public:
    struct ShapeEntry : OccluderShape {
        bool enabled = true;
        util::AABB<float> box;
    };

    IntraOccluder(const util::Vector3<float>& center, float halfSize);
    ~IntraOccluder() override;

    // Adds the shape's entry (replacing an earlier one of the id); nothing without meshes or when
    // a coordinate is not finite.
    void add(std::int32_t shapeId, const std::vector<const util::Mesh*>& meshes,
             const util::Matrix<float>& geometryTransform, const util::Matrix<float>& scopeTransform, double area,
             const OccluderLabel& label);
    // Switches the entries on the asking shape's exclusion list off or on; ids without an entry
    // are skipped.
    void switchEntries(std::int32_t askingShapeId, bool enabled);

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

    util::BBoxOctree<ShapeEntry*, float> shapeOctree;
    // Per asking shape of the second pass: the entries it must not see.
    std::map<std::int32_t, std::vector<std::uint64_t>> exclusions;
    std::map<std::int32_t, std::unique_ptr<ShapeEntry>> entries;
    OccluderMeshCache meshCache;

private:
    std::vector<OccluderCandidate> candidates(const util::AABB<float>& box, const std::wstring& label) const;
};
