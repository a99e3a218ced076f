/*
 * Builds a layer's node tree on demand, writes the store object from its root and then hands the
 * node documents to the writer. The extent comes from the root's box, so the tree is built before
 * the first key goes out. Releasing the tree replaces tree, arena and comparator together, in an
 * order that keeps the arena until what points into it is freed. The page document asks each of
 * its nodes for an entry.
 */
#include "i3s/Store.h"

#include "i3s/CoordinateSystem.h"
#include "i3s/GeometryArena.h"
#include "i3s/I3sMesh.h"
#include "i3s/Layer.h"
#include "i3s/NodePager.h"
#include "i3s/ReleaseOnWorker.h"
#include "i3s/TreeNode.h"

#include "common/JsonNumbers.h"
#include "util/common/StringUtils.h"

#include <boost/format.hpp>
#include <boost/lexical_cast.hpp>
#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <stdexcept>

namespace i3s {

namespace {

const char* const VERSION = "1.7";

void writeStrings(JsonWriter& json, const char* key, std::initializer_list<const char*> values) {
    json.Key(key);
    json.StartArray();
    for (const char* v : values)
        json.String(v);
    json.EndArray();
}

} // namespace

// Members are initialised in the order the class declares them, so the tree receives a store whose
// arena exists but whose attribute manager, material registry and comparator do not. A tree's
// constructor may keep the reference but must not use those three.
Store::Store(CoordinateSystem* coordinateSystem, Layer* layer, std::uint32_t maxDepth, std::int32_t treeKind)
    : maxDepth(maxDepth), treeKind(treeKind), id(boost::uuids::random_generator()()), layer(layer), coordinateSystem(coordinateSystem),
      geometryArena(std::make_shared<GeometryArena>()), tree(createStoreTree(*this, treeKind)),
      materialComparator(std::make_shared<common::TextureAtlas::MaterialComparator::SharedTextureLookups>()) {}

// Members go in reverse order of declaration, so the tree with its contents is freed before this
// store lets go of the arena.
Store::~Store() = default;

namespace {

// Parts the tree's contents are freed in, side by side on the workers.
constexpr std::size_t RELEASE_PARTS = 16;

} // namespace

std::vector<std::shared_ptr<void>> Store::releaseTree() {
    // Has to come first: further down the arena pointer is moved away and is null.
    std::vector<std::shared_ptr<void>> spill = geometryArena->takeSpillFiles();
    {
        // The contents' blocks point into the arena: each hold keeps it until its own part is
        // gone. The contents go in parts, the texture lookups beside them.
        struct WithArena {
            WithArena(std::shared_ptr<GeometryArena> arena, std::shared_ptr<void> part)
                : arena(std::move(arena)), part(std::move(part)) {}
            // Frees the part by hand, so the order does not hang on how the two fields are
            // declared.
            ~WithArena() { part.reset(); }
            std::shared_ptr<GeometryArena> arena;
            std::shared_ptr<void> part;
        };
        std::vector<std::shared_ptr<void>> held;
        for (std::shared_ptr<void>& part : tree->releaseContents(RELEASE_PARTS))
            held.push_back(std::make_shared<WithArena>(geometryArena, std::move(part)));
        // Takes the store's own pointers, so it must follow the loop that still copies the arena.
        // Both members are null from here until they are replaced below.
        held.push_back(
            std::make_shared<WithArena>(std::move(geometryArena), std::shared_ptr<StoreTree>(std::move(tree))));
        held.push_back(std::make_shared<common::TextureAtlas::MaterialComparator>(materialComparator));
        materialComparator = common::TextureAtlas::MaterialComparator(
            std::make_shared<common::TextureAtlas::MaterialComparator::SharedTextureLookups>());
        // Its destructor at the closing brace waits for the workers, so the old contents are gone
        // before a new arena and tree are made. Sixteen parts make 18 holds with the tree and the
        // comparator.
        const ReleaseOnWorker released(encodeTasks, std::move(held));
    }
    geometryArena = std::make_shared<GeometryArena>();
    tree = createStoreTree(*this, treeKind);
    return spill;
}

std::string crsUri(const CoordinateSystem& coordinateSystem) {
    const std::wstring uri = (boost::wformat(L"http://www.opengis.net/def/crs/%s/0/%s") %
                              coordinateSystem.getAuthority() % coordinateSystem.getCode())
                                 .str();
    return util::StringUtils::toUTF8(uri);
}

std::uint64_t parseWkid(const std::wstring& code) {
    // std::stoull would skip leading blanks and accept a sign, turning "-1" into
    // 18446744073709551615, so the first character is tested before it runs.
    if (code.empty() || code[0] < L'0' || code[0] > L'9')
        throw std::invalid_argument("wkid: '" + util::StringUtils::toUTF8(code) + "' is not a number");
    std::size_t used = 0;
    const unsigned long long value = std::stoull(code, &used);
    // "4326" uses all 4 characters and gives 4326; "4326x" uses 4 of 5 and gives 0.
    return used == code.size() ? value : 0;
}

void Store::writeStoreJson(JsonWriter& json, Writer& writer) {
    TreeNode& root = *tree->build();
    json.StartObject();
    writeString(json, "id", boost::lexical_cast<std::string>(id));
    writeString(json, "profile", "meshpyramids");
    json.Key("resourcePattern");
    json.StartArray();
    for (const char* r : {"3dNodeIndexDocument", "SharedResource", "Geometry", "Texture"})
        json.String(r);
    if (attributeManager.hasAttributes())
        json.String("Attributes");
    json.EndArray();
    writeString(json, "rootNode", "./nodes/root");
    writeString(json, "version", VERSION);
    // If the corners convert to (1, 9) and (4, 2), the extent is 1, 2, 4, 9: in ascending order
    // because the conversion turned the y direction round.
    const Vec3 a = coordinateSystem->toOutput({root.box.getMin()[0], root.box.getMin()[1], root.box.getMin()[2]});
    const Vec3 b = coordinateSystem->toOutput({root.box.getMax()[0], root.box.getMax()[1], root.box.getMax()[2]});
    // The y values of the two converted corners trade places; the corners are not sorted.
    common::json::writeDoubleArray(json, "extent", std::array<double, 4>{a[0], b[1], b[0], a[1]});
    const std::string crs = crsUri(*coordinateSystem);
    writeString(json, "indexCRS", crs);
    writeString(json, "vertexCRS", crs);
    writeString(json, "normalReferenceFrame", coordinateSystem->getNormalReferenceFrame());
    const std::string documents = std::string("application/vnd.vorn.i3s.json+gzip; version=") + VERSION;
    writeString(json, "nidEncoding", documents);
    writeString(json, "featureEncoding", documents);
    writeString(json, "geometryEncoding", std::string("application/octet-stream+gzip; version=") + VERSION);
    writeStrings(json, "textureEncoding", {"image/jpeg", "image/png", "image/vnd-ms.dds"});
    writeString(json, "lodType", "MeshPyramid");
    writeString(json, "lodModel", "node-switching");
    json.Key("defaultGeometrySchema");
    writeDefaultGeometrySchema(json);
    json.EndObject();

    // The normal form goes on to the children; the root form below does not, so the descendants
    // are written once although the root goes out twice.
    root.serialize(writer);
    rapidjson::StringBuffer buffer;
    JsonWriter rootJson(buffer);
    ReportList reports;
    root.writeNodeDocument(rootJson, writer, reports, true);
    writer.writeText(layer->getFolder() + L"nodes/root/3dNodeIndexDocument.json",
                     std::string(buffer.GetString(), buffer.GetSize()), reports);
}

std::wstring NodePageSerializer::getFolder() const {
    return layer.getFolder() + L"nodepages/";
}

std::wstring NodePageSerializer::getFileName() const {
    return std::to_wstring(page.index) + L".json";
}

void NodePageSerializer::writeJson(JsonWriter& json, Writer&, ReportList&) {
    json.StartObject();
    json.Key("nodes");
    json.StartArray();
    for (TreeNode* node : page.nodes)
        node->writeNodePageEntry(json);
    json.EndArray();
    json.EndObject();
}

} // namespace i3s
