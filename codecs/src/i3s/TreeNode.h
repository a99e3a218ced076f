#pragma once

#include "i3s/AttributeManager.h"
#include "i3s/JsonElement.h"

#include "moxx/BoundingBox.h"
#include "util/mesh/OBB.h"

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

namespace i3s {

class FeatureData;
class I3sMesh;
class MaterialDefinition;
class SharedResource;
class Store;

// One node of a layer's node tree: its content, boxes and place in the tree. Its page index is
// its identifier and folder name.
class TreeNode : public JsonElement {
public:
    explicit TreeNode(Store* store);
    ~TreeNode() override;

    void writeJson(JsonWriter& json, Writer& writer, ReportList& reports) override;
    std::wstring getFolder() const override;
    std::wstring getFileName() const override { return L"3dNodeIndexDocument.json"; }
    virtual bool isSameNode(const TreeNode* node) const { return node == this; }

    void attachChild(std::unique_ptr<TreeNode> child);
    void setContent(const std::shared_ptr<I3sMesh>& mesh, const std::shared_ptr<MaterialDefinition>& material,
                    const std::shared_ptr<AttributeManager::AttributeStorage>& storage);
    std::uint64_t countNodes() const;
    const util::OBB<double>& getOrientedBox();
    // Fits the node's own box from its geometry and its children's boxes, which must be fitted.
    // Reads only this node and its children: nodes of one level can be fitted side by side.
    void fitOwnOrientedBox();

    // The node document; the root form ("id" "root") serialises no child and makes no report.
    void writeNodeDocument(JsonWriter& json, Writer& writer, ReportList& reports, bool rootForm);
    void writeNodeReference(JsonWriter& json);
    void writeBoundingVolumes(JsonWriter& json);
    void writeOrientedBox(JsonWriter& json);
    void writeNodePageEntry(JsonWriter& json);
    // The distinct feature ids of the subtree: a leaf's storage, else the union of the children.
    std::set<std::uint64_t> subtreeFeatureIds() const;

    Store* store;
    std::uint64_t pageIndex = 0;
    TreeNode* parent = nullptr;
    std::uint64_t level = 1;
    std::vector<std::unique_ptr<TreeNode>> children;
    std::shared_ptr<SharedResource> sharedResource;
    std::shared_ptr<FeatureData> featureData;
    std::shared_ptr<AttributeManager::AttributeStorage> attributes;
    moxx::BoundingBox box;
    double errorFloor = 0.0;
    bool orientedBoxValid = false;
    util::OBB<double> orientedBox;
    double texelSize = -1.0;
    // Its material keeps what its texture's walk found, for its parent to build on.
    bool keepsTextureWalk = false;

private:
    void growBoxes(const moxx::BoundingBox& other);
    void setLevels();
    void makeReport(ReportList& reports);
};

// The feature document of a node and the geometry it writes.
class FeatureData final : public JsonElement {
public:
    FeatureData(TreeNode* owner, std::shared_ptr<I3sMesh> mesh);
    ~FeatureData() override;

    void writeJson(JsonWriter& json, Writer& writer, ReportList& reports) override;
    std::wstring getFolder() const override;
    std::wstring getFileName() const override { return L"0.json"; }

    TreeNode* owner;
    std::shared_ptr<I3sMesh> mesh;
    bool reduced = false;
    double droppedDiameter = 0.0;
};

} // namespace i3s
