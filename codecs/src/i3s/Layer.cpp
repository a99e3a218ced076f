/*
 * Writes a layer as one main JSON document plus the files of its node tree, and a small metadata
 * file with the node count. The store supplies the tree, attributes and materials, and a pager
 * groups the tree's nodes into pages. Control runs from serialize through the base class into
 * writeJson, which fits boxes and numbers nodes before it writes anything that depends on them.
 */
#include "i3s/Layer.h"

#include "i3s/CoordinateSystem.h"
#include "i3s/I3sMesh.h"
#include "i3s/NodeBoxFitting.h"
#include "i3s/NodePager.h"
#include "i3s/Store.h"
#include "i3s/TreeNode.h"

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

namespace i3s {

namespace {

// Every layer builds its node tree with the weight-balanced R-tree.
constexpr std::int32_t RTREE_KIND = 2;

void writeSpatialReference(JsonWriter& json, std::uint64_t wkid) {
    json.Key("spatialReference");
    json.StartObject();
    json.Key("wkid");
    json.Uint64(wkid);
    json.Key("latestWkid");
    json.Uint64(wkid);
    json.EndObject();
}

// Vertex rows come before feature rows, the same order as the sections in GeometryLayout.
void writeGeometryDefinitions(JsonWriter& json) {
    json.Key("geometryDefinitions");
    json.StartArray();
    json.StartObject();
    json.Key("geometryBuffers");
    json.StartArray();
    json.StartObject();
    json.Key("offset");
    json.Int(8);
    for (const SchemaAttribute& row : vertexSchema())
        writeGeometryBufferAttribute(json, row, "per-vertex");
    for (const SchemaAttribute& row : featureSchema())
        writeGeometryBufferAttribute(json, row, "per-feature");
    json.EndObject();
    json.EndArray();
    json.EndObject();
    json.EndArray();
}

} // namespace

// The version is a new random UUID for each layer built, so equal input still gives differing
// output. The store receives this while the layer is under construction: the members before it are
// set, but encodeTasks is not yet.
Layer::Layer(std::string name, std::uint64_t index, std::uint32_t maxDepth, CoordinateSystem* coordinateSystem)
    : version(boost::uuids::to_string(boost::uuids::random_generator()())), name(std::move(name)),
      index(index), capabilities{"View"}, store(std::make_shared<Store>(coordinateSystem, this, maxDepth, RTREE_KIND)) {
}

Layer::~Layer() = default;

// Both copies must agree: the box fitting in writeJson uses the layer's, while the store keeps its
// own.
void Layer::setEncodeTasks(moxx::EncodeTasks* tasks) {
    encodeTasks = tasks;
    store->encodeTasks = tasks;
}

void Layer::serialize(Writer& writer) {
    JsonElement::serialize(writer);
    rapidjson::StringBuffer buffer;
    JsonWriter json(buffer);
    json.StartObject();
    json.Key("nodeCount");
    json.Uint64(store->getTree().build()->countNodes());
    json.EndObject();
    const std::wstring path = getFolder() + L"metadata.json";
    // The explicit size leaves out the terminating null that GetString adds.
    writer.writeBinary(path, reinterpret_cast<const std::uint8_t*>(buffer.GetString()), buffer.GetSize(), false);
}

// The report list is unnamed because nothing is added to it, so the base class passes the writer
// an empty one.
void Layer::writeJson(JsonWriter& json, Writer& writer, ReportList&) {
    AttributeManager& attributes = store->getAttributeManager();
    json.StartObject();
    json.Key("id");
    json.Int(0);
    writeString(json, "href", "./layers/0");
    writeString(json, "layerType", "3DObject");
    writeSpatialReference(json, parseWkid(store->getCoordinateSystem()->getCode()));
    writeString(json, "version", version);
    writeString(json, "name", name);
    json.Key("capabilities");
    json.StartArray();
    for (const std::string& c : capabilities)
        json.String(c.c_str());
    json.EndArray();
    json.Key("fields");
    json.StartArray();
    attributes.writeFields(json);
    json.EndArray();
    json.Key("attributeStorageInfo");
    json.StartArray();
    attributes.writeStorageInfos(json);
    json.EndArray();
    // Without attributes the whole popupInfo member is left out. A title of "name" is written as
    // "{name}".
    if (attributes.hasAttributes()) {
        json.Key("popupInfo");
        json.StartObject();
        json.Key("fieldInfos");
        json.StartArray();
        attributes.writeFieldInfos(json);
        json.EndArray();
        json.Key("showAttachments");
        json.Bool(true);
        writeString(json, "title", "{" + attributes.makePopupTitle() + "}");
        json.EndObject();
    }
    // The value of this key comes from writeStoreJson, so nothing may be written to json in
    // between.
    json.Key("store");
    TreeNode* root = store->getTree().build();
    fitNodeBoxes(*root, encodeTasks);
    NodePager pager(root);
    pager.assignNodePages();
    for (const NodePage& page : pager.getPages())
        for (std::size_t i = 0; i < page.nodes.size(); ++i)
            page.nodes[i]->pageIndex = page.index * NodePager::PAGE_CAPACITY + i;
    store->writeStoreJson(json, writer);
    json.Key("materialDefinitions");
    json.StartArray();
    for (const LayerMaterialKey& key : store->getMaterialRegistry().listLayerMaterials())
        writeLayerMaterial(json, key);
    json.EndArray();
    json.Key("textureSetDefinitions");
    json.StartArray();
    writeTextureSetDefinition(json, "jpg", 0);
    writeTextureSetDefinition(json, "png", 0);
    writeTextureSetDefinition(json, "png", 3);
    writeTextureSetDefinition(json, "png", 6);
    writeTextureSetDefinition(json, "png", 9);
    json.EndArray();
    writeGeometryDefinitions(json);
    json.Key("nodePages");
    json.StartObject();
    json.Key("nodesPerPage");
    json.Uint64(NodePager::PAGE_CAPACITY);
    json.Key("rootIndex");
    json.Uint64(root->pageIndex);
    writeString(json, "lodSelectionMetricType", "maxScreenThreshold");
    json.EndObject();
    // Pages get the writer but not json, so this document can stay open meanwhile.
    for (const NodePage& page : pager.getPages())
        NodePageSerializer(page, *this).serialize(writer);
    json.Key("statisticsInfo");
    json.StartArray();
    attributes.writeStatisticsInfos(json, writer, getFolder());
    json.EndArray();
    json.EndObject();
}

} // namespace i3s
