/*
 * Writes the JSON of the nodes in two forms, a document per node and a compact entry for the node
 * pages, and the feature document together with its geometry. A node document describes parent,
 * children and siblings by reference, hands the node's own resources to the writer and descends to
 * the children once its object is closed. Names and links are made from page indices, so these
 * must be final before writing starts. Oriented boxes and textures are made when first needed.
 */
#include "i3s/BinaryTexture.h"
#include "i3s/CoordinateSystem.h"
#include "i3s/GeometryArena.h"
#include "i3s/I3sMesh.h"
#include "i3s/Layer.h"
#include "i3s/LevelOfDetail.h"
#include "i3s/MaterialDefinition.h"
#include "i3s/Store.h"
#include "i3s/TreeNode.h"

#include "common/JsonNumbers.h"
#include "mox/AttributeMap.h"
#include "moxx/MOXUtils.h"

#include <cmath>
#include <cstdio>

namespace i3s {

namespace {

// pi / 4: the node page publishes the threshold as the area of its disc.
constexpr double QUARTER_PI = 0.7853981633974483;

Vec3 toVec3(const util::Vector3<double>& v) {
    return {v.x, v.y, v.z};
}

// The radius of the sphere around the box: half sizes 3, 4 and 12 give 13.
double halfDiagonal(const util::OBB<double>& box) {
    return std::sqrt(box.halfSize.x * box.halfSize.x + box.halfSize.y * box.halfSize.y +
                     box.halfSize.z * box.halfSize.z);
}

// [{"href": href}], after the key when one is given.
void writeHref(JsonWriter& json, const char* key, const char* href) {
    if (key != nullptr)
        json.Key(key);
    json.StartArray();
    json.StartObject();
    writeString(json, "href", href);
    json.EndObject();
    json.EndArray();
}

} // namespace

std::set<std::uint64_t> TreeNode::subtreeFeatureIds() const {
    if (children.empty())
        return attributes ? store->getAttributeManager().collectFeatureIds(*attributes) : std::set<std::uint64_t>{};
    // A feature split over several children counts once: {1, 2} and {2, 3} give three ids. What an
    // inner node stores itself is not looked at. Nothing is cached, so each call walks the subtree
    // again.
    std::set<std::uint64_t> ids;
    for (const auto& child : children) {
        const std::set<std::uint64_t> childIds = child->subtreeFeatureIds();
        ids.insert(childIds.begin(), childIds.end());
    }
    return ids;
}

void TreeNode::writeOrientedBox(JsonWriter& json) {
    const util::OBB<double>& box = getOrientedBox();
    CoordinateSystem& cs = *store->getCoordinateSystem();
    json.StartObject();
    common::json::writeDoubleArray(json, "center", cs.toOutput(toVec3(box.center)));
    common::json::writeDoubleArray(json, "halfSize", toVec3(box.halfSize));
    // The local rotation is the left factor and the box's own the right one; the product does not
    // commute, so swapping them would turn the box differently. The rotation is looked up at the
    // centre in the tree's coordinates, not at the converted centre written above.
    const Quaternion r = quaternionFromAxes(toVec3(box.axis0), toVec3(box.axis1), toVec3(box.axis2));
    common::json::writeDoubleArray(json, "quaternion", hamilton(cs.getLocalRotation(toVec3(box.center)), r));
    json.EndObject();
}

// Adds members to an object the caller has open. The sphere shares the box's centre and reaches
// its corners.
void TreeNode::writeBoundingVolumes(JsonWriter& json) {
    const util::OBB<double>& box = getOrientedBox();
    CoordinateSystem& cs = *store->getCoordinateSystem();
    const Vec3 c = cs.toOutput(toVec3(box.center));
    const double r = cs.scaleRadius(c, halfDiagonal(box));
    common::json::writeDoubleArray(json, "mbs", std::array<double, 4>{c[0], c[1], c[2], r});
    json.Key("obb");
    writeOrientedBox(json);
}

void TreeNode::writeNodeReference(JsonWriter& json) {
    const std::string id = std::to_string(pageIndex);
    json.StartObject();
    writeString(json, "id", id);
    writeBoundingVolumes(json);
    // Relative to the folder of the node that holds the reference: from nodes/7/ the link "../12"
    // leads to nodes/12. It holds from nodes/root/ as well, which lies at the same depth.
    writeString(json, "href", "../" + id);
    writeString(json, "version", store->getLayer()->getVersion());
    json.Key("featureCount");
    json.Uint64(subtreeFeatureIds().size());
    json.EndObject();
}

void TreeNode::writeJson(JsonWriter& json, Writer& writer, ReportList& reports) {
    writeNodeDocument(json, writer, reports, false);
}

void TreeNode::writeNodeDocument(JsonWriter& json, Writer& writer, ReportList& reports, bool rootForm) {
    json.StartObject();
    writeString(json, "id", rootForm ? std::string("root") : std::to_string(pageIndex));
    json.Key("level");
    json.Uint64(level);
    writeString(json, "version", store->getLayer()->getVersion());
    writeBoundingVolumes(json);
    json.Key("parentNode");
    if (parent != nullptr)
        parent->writeNodeReference(json);
    else
        json.Null();
    json.Key("children");
    if (children.empty()) {
        json.Null();
    } else {
        json.StartArray();
        for (const auto& child : children)
            child->writeNodeReference(json);
        json.EndArray();
    }
    json.Key("neighbors");
    json.StartArray();
    // A node with four siblings writes four references, each with a feature count that walks that
    // sibling's subtree.
    if (parent != nullptr)
        for (const auto& sibling : parent->children)
            if (!sibling->isSameNode(this))
                sibling->writeNodeReference(json);
    json.EndArray();
    json.Key("sharedResource");
    // A node without a parent writes null here even if it has content; attributes, features and
    // textures below follow the same rule.
    if (sharedResource && parent != nullptr) {
        json.StartObject();
        writeString(json, "href", "./shared/");
        json.EndObject();
        sharedResource->serialize(writer);
    } else {
        json.Null();
    }
    json.Key("attributeData");
    json.StartArray();
    if (attributes && parent != nullptr)
        store->getAttributeManager().writeNodeAttributes(*attributes, json, writer, getFolder());
    json.EndArray();
    json.Key("featureData");
    // The feature document reads the material through the shared resource without a check, so a
    // node with feature data must have both; setContent() sets them together.
    if (featureData && parent != nullptr) {
        writeHref(json, nullptr, "./features/0");
        featureData->serialize(writer);
    } else {
        json.Null();
    }
    writeHref(json, "geometryData", "./geometries/0");
    json.Key("textureData");
    json.StartArray();
    if (parent != nullptr && sharedResource && sharedResource->material) {
        // The texture pointer is read right after this, so it has to be made first. A colour kind
        // of 0 leaves the array empty.
        sharedResource->material->ensureTexture();
        if (sharedResource->material->texture->getColorKind() != 0) {
            json.StartObject();
            writeString(json, "href", "./textures/0");
            json.EndObject();
        }
    }
    json.EndArray();
    if (parent != nullptr) {
        json.Key("lodSelection");
        json.StartArray();
        json.StartObject();
        writeString(json, "metricType", "maxScreenThreshold");
        json.Key("maxError");
        common::json::writeDouble(json, screenThreshold(*this));
        json.EndObject();
        json.EndArray();
    }
    json.EndObject();
    // The root's normal form already takes care of the children; going on here would write the
    // whole tree a second time.
    if (rootForm)
        return;
    for (const auto& child : children)
        child->serialize(writer);
    if (writer.reportsEnabled())
        makeReport(reports);
}

void TreeNode::makeReport(ReportList& reports) {
    moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder> b(mox::AttributeMapBuilder::create());
    if (featureData)
        b->setBool(L"Has Geometry", true);
    if (sharedResource && sharedResource->material)
        b->setInt(L"Texture Id", static_cast<std::int32_t>(sharedResource->material->id));
    if (!children.empty()) {
        // Each index is followed by a comma and a blank, the last one too: children 4 and 5 give
        // "4, 5, ".
        std::wstring text;
        for (const auto& child : children)
            text += std::to_wstring(child->pageIndex) + L", ";
        b->setString(L"Children", text.c_str());
    }
    const util::OBB<double>& box = getOrientedBox();
    CoordinateSystem& cs = *store->getCoordinateSystem();
    const Vec3 c = cs.toOutput(toVec3(box.center));
    std::wstring center;
    for (const double v : c) {
        wchar_t buffer[64];
        std::swprintf(buffer, 64, L"%f, ", v);
        center += buffer;
    }
    b->setString(L"Bounding Sphere Center", center.c_str());
    b->setFloat(L"Bounding Sphere Radius", cs.scaleRadius(toVec3(box.center), halfDiagonal(box)));
    b->setInt(L"Node Id", static_cast<std::int32_t>(pageIndex));
    ReportRecord record;
    record.contentType = 0;
    record.attributes = shareAttributeMap(b->createAttributeMap());
    reports.push_back(std::move(record));
}

void TreeNode::writeNodePageEntry(JsonWriter& json) {
    json.StartObject();
    json.Key("index");
    json.Uint64(pageIndex);
    json.Key("obb");
    writeOrientedBox(json);
    // A leaf leaves the key out, where the node document writes null.
    if (!children.empty()) {
        json.Key("children");
        json.StartArray();
        for (const auto& child : children)
            json.Uint64(child->pageIndex);
        json.EndArray();
    }
    json.Key("mesh");
    // Page index 0 has no mesh whatever it holds, and neither has a node that lacks geometry or a
    // material. The checks also guard the pointers used in the other branch.
    if (pageIndex == 0 || !featureData || !sharedResource || !sharedResource->material) {
        json.Null();
    } else {
        // Material, geometry and attributes share one resource number, the page index, which also
        // names the node's folder.
        const auto resource = pageIndex;
        I3sMesh& mesh = *featureData->mesh;
        json.StartObject();
        json.Key("material");
        json.StartObject();
        json.Key("definition");
        sharedResource->material->ensureTexture();
        json.Uint64(sharedResource->material->index);
        json.Key("resource");
        json.Uint64(resource);
        json.EndObject();
        json.Key("geometry");
        json.StartObject();
        json.Key("definition");
        json.Int(0);
        json.Key("resource");
        json.Uint64(resource);
        json.Key("vertexCount");
        // Faces share no vertices, so 200 faces count as 600.
        json.Uint64(3 * mesh.computeLayout().faceCount);
        json.Key("featureCount");
        json.Uint64(mesh.features.size());
        json.EndObject();
        json.Key("attribute");
        json.StartObject();
        json.Key("resource");
        json.Uint64(resource);
        json.EndObject();
        json.EndObject();
    }
    if (parent != nullptr) {
        // The node document gives the threshold as a diameter, this entry as the area of the disc:
        // a diameter of 100 gives about 7854. Both start from screenThreshold(), so they stay in
        // step.
        const double t = screenThreshold(*this);
        json.Key("lodThreshold");
        common::json::writeDouble(json, QUARTER_PI * t * t);
    }
    json.EndObject();
}

void FeatureData::writeJson(JsonWriter& json, Writer& writer, ReportList&) {
    Store& store = *owner->store;
    I3sMesh& m = *mesh;
    json.StartObject();
    json.Key("featureData");
    json.StartArray();
    // The ids and the face ranges are matched by position: ranges[k] belongs to ids[k], so both
    // lists must have the same order and length.
    const std::vector<std::uint64_t> ids = m.getFeatureIds();
    // One pass: a range looked up per feature walks every feature before it.
    const std::vector<std::array<std::uint32_t, 2>> ranges = m.getFaceRanges();
    for (std::size_t k = 0; k < ids.size(); ++k) {
        const std::uint64_t f = ids[k];
        const moxx::BoundingBox h = m.getFeatureBoundingBox(f);
        const moxx::BoundingBox w = m.toWorldBoundingBox(h);
        // The horizontal extent comes from the world box, the height from y of the mesh's own box.
        // World minimum (10, 20) and own minimum y of 3 give (10, 20, 3).
        const std::array<double, 3> lo{w.getMin()[0], w.getMin()[1], h.getMin()[1]};
        const std::array<double, 3> hi{w.getMax()[0], w.getMax()[1], h.getMax()[1]};
        json.StartObject();
        json.Key("id");
        json.Uint64(f);
        // The position is the middle of the box: (10, 20, 3) and (14, 26, 9) give (12, 23, 6).
        common::json::writeDoubleArray(
            json, "position", std::array<double, 3>{(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2});
        common::json::writeDoubleArray(json, "pivotOffset", std::array<double, 3>{0, 0, 0});
        common::json::writeDoubleArray(json, "mbb", std::array<double, 6>{lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]});
        writeString(json, "layer", store.getLayer()->getName());
        if (owner->attributes)
            store.getAttributeManager().writeFeatureAttributes(*owner->attributes, f, json);
        json.Key("geometries");
        json.StartArray();
        json.StartObject();
        json.Key("id");
        // The counter runs through the whole store, so ids do not repeat between nodes and depend
        // on the order of writing. It is a plain integer without a lock: feature documents of one
        // store must not be written on several threads at once.
        json.Uint64(store.nextGeometryId++);
        writeString(json, "type", "GeometryReference");
        json.Key("params");
        json.StartObject();
        // Names the geometry object with id 1 that follows the features in this document.
        writeString(json, "$ref", "/geometryData/1");
        const std::array<std::uint32_t, 2>& range = ranges[k];
        json.Key("faceRange");
        json.StartArray();
        json.Uint(range[0]);
        json.Uint(range[1]);
        json.EndArray();
        json.EndObject();
        json.EndObject();
        json.EndArray();
        json.EndObject();
    }
    json.EndArray();
    json.Key("geometryData");
    json.StartArray();
    json.StartObject();
    json.Key("id");
    json.Int(1);
    writeString(json, "type", "ArrayBufferView");
    json.Key("params");
    json.StartObject();
    m.writeGeometryDescription(json);
    json.EndObject();
    json.EndObject();
    // The geometry is written with the texture's atlas placements, so the texture has to be
    // complete before writeGeometry() runs. The geometry goes to the writer, not into this
    // document, which holds only its description.
    MaterialDefinition& material = *owner->sharedResource->material;
    material.ensureTexture();
    m.writeGeometry(writer, material.texture->getAtlasPlacements());
    // What the node read back of the spilled geometry is not needed again by this node.
    store.getGeometryArena()->dropResident();
    json.EndArray();
    json.EndObject();
}

} // namespace i3s
