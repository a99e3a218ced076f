#pragma once

// Layers, stores and tree nodes filled with small meshes for the scene layer's tree tests.

#include "EncoderSupport.h"

#include "i3s/CoordinateSystem.h"
#include "i3s/I3sMesh.h"
#include "i3s/Layer.h"
#include "i3s/MaterialDefinition.h"
#include "i3s/MergeableNodeContent.h"
#include "i3s/Store.h"
#include "i3s/TreeNode.h"

#include "testsupport/AcceptingCallbacks.h"

#include <memory>
#include <tuple>
#include <vector>

namespace i3stest {

// Triangles side by side along x, each with its own three corners, normals up, UVs optional.
inline codecstest::MeshSpec triangles(int count, double x0, bool uvs) {
    codecstest::MeshSpec spec{L"t", {}, {}, {}, {}, {}, {}};
    for (int i = 0; i < count; ++i) {
        const double x = x0 + 2 * i;
        const auto base = static_cast<std::uint32_t>(spec.positions.size() / 3);
        spec.positions.insert(spec.positions.end(), {x, 1, 0, x + 1, 1, 0, x, 1, -1});
        spec.faces.push_back({base, base + 1, base + 2});
        spec.normals.insert(spec.normals.end(), {0, 1, 0});
        spec.normalIndices.push_back(
            {static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i)});
        if (uvs) {
            spec.uvs.insert(spec.uvs.end(), {0, 0, 1, 0, 0, 1});
            spec.uvIndices.push_back({0, 1, 2});
        }
    }
    return spec;
}

// One feature of a leaf: its id, triangle count and the x of its first triangle. Its element
// id is ten times the feature id.
struct FeatureSpec {
    std::uint64_t id;
    int triangles;
    double x;
    bool uvs = false;
};

// Content of a ground-plane square (y from 0 to 1) that answers with its size and the given
// bundles; uniting records the other content.
class FakeContent final : public i3s::IMergeableNodeContent {
public:
    FakeContent(double x, double z, std::uint64_t size, std::vector<i3s::NodeMeshBundle> bundles = {}, double width = 1)
        : size(size), bundles(std::move(bundles)) {
        box.add(x, 0, z);
        box.add(x + width, 1, z + width);
    }
    void unite(const std::shared_ptr<i3s::IMergeableNodeContent>& other) override { united.push_back(other.get()); }
    std::vector<i3s::NodeMeshBundle> getMeshes() override { return bundles; }
    const i3s::AttributeManager::ReportTypes& getReportTypes() const override { return types; }
    std::uint64_t getSizeEstimate() const override { return size; }
    const moxx::BoundingBox& getBoundingBox() const override { return box; }

    std::vector<const i3s::IMergeableNodeContent*> united;

private:
    std::uint64_t size;
    moxx::BoundingBox box;
    i3s::AttributeManager::ReportTypes types;
    std::vector<i3s::NodeMeshBundle> bundles;
};

// A layer (local scene, EPSG:32631) whose store makes the nodes; the test starts the library
// once, before its first fixture.
struct LayerFixture {
    explicit LayerFixture(std::uint32_t maxDepth = 10) : layer("L", 0, maxDepth, &cs) {}

    i3s::Store& store() { return layer.getStore(); }

    // The node mesh bundle of the features, all in one material.
    i3s::NodeMeshBundle bundle(const std::vector<FeatureSpec>& features,
                               const std::shared_ptr<moxx::Material>& material) {
        i3s::FeatureInputs inputs;
        for (const FeatureSpec& f : features)
            inputs.push_back(
                {f.id, {{{codecstest::mesh(triangles(f.triangles, f.x, f.uvs), material)}, {material}, f.id * 10}}});
        auto mesh = std::make_shared<i3s::I3sMesh>(inputs, std::set<std::uint64_t>{0}, &cs);
        const std::vector<std::shared_ptr<moxx::Reports>> reports(inputs.size());
        auto storage = store().getAttributeManager().createStorage(reports, mesh->getFeatureIds());
        return {mesh, storage, std::make_shared<i3s::MaterialDefinition>(inputs, false)};
    }
    // A node filled with the features, all in one material.
    std::unique_ptr<i3s::TreeNode> leaf(const std::vector<FeatureSpec>& features,
                                        const std::shared_ptr<moxx::Material>& material) {
        const i3s::NodeMeshBundle b = bundle(features, material);
        auto node = std::make_unique<i3s::TreeNode>(&store());
        node->setContent(b.mesh, b.material, b.attributes);
        return node;
    }
    std::unique_ptr<i3s::TreeNode> leaf(const std::vector<FeatureSpec>& features) { return leaf(features, plain); }

    struct NoCalls final : testsupport::AcceptingCallbacks<mox::Callbacks> {
    } callbacks;
    i3s::I3SCoordSys cs{&callbacks, true, L"32631", L"EPSG"};
    i3s::Layer layer;
    std::shared_ptr<moxx::Material> plain = codecstest::material(L"plain");
};

} // namespace i3stest
