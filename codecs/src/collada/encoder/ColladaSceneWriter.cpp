/*
 * Writes a document's geometries, then the visual scene that places them, and logs mesh statistics
 * when asked to. Control runs from groups to instances to meshes, with a node for each mesh and
 * outer nodes where a group or a multi-mesh instance needs one. Nodes refer to geometries through
 * the ids that writeGeometries returned, so that call has to come first. Elements go straight to
 * the shared stream writer, which makes the order of calls the order in the document. The scene
 * writer also counts mesh uses, which geometryStatistics later turns into the report.
 */
#include "collada/encoder/ColladaEncoder.h"
#include "collada/encoder/ColladaGeometryWriter.h"
#include "collada/encoder/ColladaXmlText.h"
#include "common/EncoderOptions.h"
#include "mox/AttributeMap.h"
#include "mox/Callbacks.h"
#include "moxx/Geometry.h"
#include "moxx/MOXUtils.h"
#include "moxx/Material.h"
#include "moxx/Mesh.h"
#include "moxx/Reports.h"
#include "util/common/StringUtils.h"

#include "collada/encoder/ColladaIdList.h"
#include "collada/encoder/ColladaLibraries.h"
#include <COLLADABUURI.h>
#include <COLLADABUUtils.h>
#include <COLLADASWInstanceGeometry.h>
#include <COLLADASWInstanceMaterial.h>
#include <COLLADASWNode.h>
#include <COLLADASWScene.h>
#include <COLLADASWStreamWriter.h>

#include <optional>

namespace {

using util::StringUtils::toUTF8;
namespace o = common::options;

// The stream writer keeps a pointer to an element's name until the element is closed.
const std::string EXTRA = "extra";
const std::string TECHNIQUE = "technique";
const std::string REPORTS = "reports";
const std::string BOOLS = "bools";
const std::string FLOATS = "floats";
const std::string STRINGS = "strings";
const std::string REP = "rep";
const std::string PLACEHOLDER = "placeholder";
const std::string VISUAL_SCENE_ID = "VisualSceneNode";
const std::string MATERIAL_SYMBOL = "Material";

COLLADABU::URI fragmentURI(const std::string& id) {
    return COLLADABU::URI(COLLADABU::Utils::EMPTY_STRING, id);
}

// Works on bytes, not characters, so a letter that takes two bytes in UTF-8 becomes two
// underscores. Printable ASCII other than the ampersand stays, spaces included.
std::string legalizeSceneName(std::string name) {
    for (char& c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte > 0x7E || c == '&')
            c = '_';
    }
    return name;
}

struct SceneStatistics {
    collada::MeshStatistics meshes;
    // Per mesh index: material name -> uses, and the number of mesh nodes.
    std::map<std::size_t, std::map<std::wstring, std::uint32_t>> materialUses;
    std::map<std::size_t, std::uint32_t> occurrences;
};

class SceneWriter {
public:
    SceneWriter(ColladaEncodeState& s, const std::map<const moxx::Mesh*, std::string>& geometryIds,
                SceneStatistics& statistics)
        : s(s), sw(s.streamWriter), geometryIds(geometryIds), statistics(statistics) {}

    void write() {
        // With base name "Lot" and a document counter of 2, the memory budget setting gives
        // "scene_Lot_2". By start shape, the first group's name is the suffix, and without groups
        // only the underscore is added.
        std::string name = "scene_" + toUTF8(s.baseName);
        if (s.fileGranularity == o::MEMORY_BUDGET)
            name += "_" + std::to_string(s.documentCounter);
        else if (s.fileGranularity == o::START_SHAPE)
            name += "_" + (s.groups.empty() ? std::string() : s.groups.front().name);
        collada::VisualSceneLibrary library(sw);
        library.openVisualScene(VISUAL_SCENE_ID, collada::nameAttribute(legalizeSceneName(name)));
        collada::ColladaIdList topLevel;
        for (const InstanceGroup& group : s.groups)
            writeGroup(group, topLevel);
        sw->openElement(EXTRA);
        sw->appendAttribute(COLLADASW::CSWC::CSW_ATTRIBUTE_TYPE, std::string("parameters"));
        sw->openElement(TECHNIQUE);
        sw->appendAttribute(COLLADASW::CSWC::CSW_ATTRIBUTE_PROFILE, std::string("lumo"));
        sw->openElement(PLACEHOLDER);
        sw->closeElement();
        sw->closeElement();
        sw->closeElement();
        library.closeVisualScene();
        library.closeLibrary();
        // The scene element refers to the visual scene by its id and is a sibling of the library,
        // so the library has to be closed before it.
        COLLADASW::Scene scene(sw, fragmentURI(VISUAL_SCENE_ID));
        scene.add();
    }

private:
    // Called for the outermost node of each branch only: the group node if there is one, else the
    // instance node, else the mesh node. Scaling at a second level would multiply the factor. A
    // factor of zero or less writes no scale.
    void addRootScale(const COLLADASW::Node& node) const {
        if (s.globalScalingFactor > 0.0)
            node.addScale(s.globalScalingFactor, s.globalScalingFactor, s.globalScalingFactor);
    }

    // Anything but 16 values counts as no transformation, and an identity is left out to keep the
    // document short.
    static void addNodeMatrix(const COLLADASW::Node& node, const std::vector<double>& t) {
        if (t.size() != 16)
            return;
        bool identity = true;
        // In a 4 by 4 matrix the diagonal is at indices 0, 5, 10 and 15, the multiples of 5. The
        // comparison is exact, so a nearly identical matrix is still written.
        for (std::size_t i = 0; i < 16; ++i)
            identity = identity && t[i] == ((i % 5 == 0) ? 1.0 : 0.0);
        if (identity)
            return;
        // The input is stored column by column and addMatrix takes rows, so this transposes:
        // t[12], t[13] and t[14], the translation, end up in the last column as rows[0][3],
        // rows[1][3] and rows[2][3].
        double rows[4][4];
        for (std::size_t r = 0; r < 4; ++r)
            for (std::size_t c = 0; c < 4; ++c)
                rows[r][c] = t[c * 4 + r];
        node.addMatrix(rows);
    }

    // Type and name are set before start, which writes the opening tag with its attributes. The
    // name passes through the list of the level the node sits in; an empty name gives a node
    // without one.
    void startNode(COLLADASW::Node& node, collada::ColladaIdList& names, const std::string& name) const {
        node.setType(COLLADASW::Node::NODE);
        if (!name.empty())
            node.setNodeName(collada::nameAttribute(names.addId(name)));
        node.start();
    }

    // The group node stays open while its instances are written, which nests them in it. Without
    // shape groups the instances are written at the top level. The list of instance names starts
    // afresh with each group.
    void writeGroup(const InstanceGroup& group, collada::ColladaIdList& topLevel) {
        collada::ColladaIdList groupNames;
        std::optional<COLLADASW::Node> groupNode;
        if (s.createShapeGroups) {
            groupNode.emplace(sw);
            startNode(*groupNode, topLevel, group.name);
            addRootScale(*groupNode);
        }
        for (const ColladaInstance& instance : group.instances)
            writeInstance(instance, groupNames);
        if (groupNode)
            groupNode->end();
    }

    void writeInstance(const ColladaInstance& instance, collada::ColladaIdList& groupNames) {
        if (!instance.geometry)
            return;
        const auto& meshes = instance.geometry->getMeshes();
        std::optional<COLLADASW::Node> instanceNode;
        std::optional<collada::ColladaIdList> instanceNames;
        // Two or more meshes share an outer node that carries the shape name and the
        // transformation once, and their names get a list of their own. A single mesh needs no
        // outer node: its own node takes the transformation and is named in the group's list.
        if (meshes.size() >= 2) {
            instanceNode.emplace(sw);
            startNode(*instanceNode, groupNames, toUTF8(instance.shapeName));
            // The scale goes before the matrix because COLLADA applies a node's transformations in
            // document order as a product: with a factor of 0.01, a translation of 100 in the
            // matrix then becomes 1.
            if (!s.createShapeGroups)
                addRootScale(*instanceNode);
            addNodeMatrix(*instanceNode, instance.transformation);
            instanceNames.emplace();
        }
        collada::ColladaIdList& names = instanceNames ? *instanceNames : groupNames;
        for (std::size_t k = 0; k < meshes.size(); ++k) {
            const moxx::Mesh& mesh = *meshes[k];
            const std::shared_ptr<moxx::Material> material =
                k < instance.materials.size() ? instance.materials[k] : std::shared_ptr<moxx::Material>();
            const std::wstring materialName = material ? material->name() : std::wstring();
            // In instanced mode a negative prototypeIndex selects the material name, and other
            // instances keep the mesh's name.
            const bool byMaterial = s.meshGranularity == o::PER_MATERIAL ||
                                    (s.meshGranularity == o::INSTANCED && instance.prototypeIndex < 0);
            COLLADASW::Node node(sw);
            startNode(node, names, toUTF8(byMaterial ? materialName : mesh.getName()));
            if (!instanceNode) {
                if (!s.createShapeGroups)
                    addRootScale(node);
                addNodeMatrix(node, instance.transformation);
            }
            writeInstanceGeometry(mesh, material);
            if (instance.reports)
                writeReportsExtra(*instance.reports);
            node.end();
            count(mesh, materialName);
        }
        if (instanceNode)
            instanceNode->end();
    }

    void writeInstanceGeometry(const moxx::Mesh& mesh, const std::shared_ptr<moxx::Material>& material) {
        COLLADASW::InstanceGeometry geometry(sw);
        // Throws std::out_of_range for a mesh without a geometry id, so every mesh reached here
        // must have been through writeGeometries.
        geometry.setUrl(fragmentURI(geometryIds.at(&mesh)));
        // Looks up the instance's material only if materials are included. When there is none or
        // it is not listed, the first listed material is bound instead, and with no materials at
        // all the reference has an empty id.
        auto ids = s.includeMaterials && material ? s.materialIds.find(material) : s.materialIds.end();
        if (ids == s.materialIds.end())
            ids = s.materialIds.begin();
        COLLADASW::InstanceMaterial bound(MATERIAL_SYMBOL,
                                          fragmentURI(ids != s.materialIds.end() ? ids->second.first : std::string()));
        // Set numbers run without gaps over the UV sets that have coordinates, while the semantic
        // name follows the original index: if sets 0 and 2 are filled, they are bound as 0 and 1
        // under the names for 0 and 2.
        int set = 0;
        for (std::size_t j = 0; j < collada::boundUVSetCount(s, mesh); ++j)
            if (!mesh.getUVCoords(j).empty())
                bound.push_back(
                    COLLADASW::BindVertexInput(toUTF8(o::uvSetName(static_cast<unsigned int>(j))), "TEXCOORD", set++));
        geometry.getBindMaterial().getInstanceMaterialList().push_back(bound);
        geometry.add();
    }

    void writeReportsExtra(const moxx::Reports& reports) {
        if (reports.bools.empty() && reports.floats.empty() && reports.strings.empty())
            return;
        sw->openElement(EXTRA);
        sw->openElement(TECHNIQUE);
        sw->appendAttribute(COLLADASW::CSWC::CSW_ATTRIBUTE_PROFILE, std::string("Townforge"));
        sw->openElement(REPORTS);
        // The value is an attribute of the element just opened, so appendValue has to run between
        // opening and closing it.
        auto rep = [&](const moxx::Reports::Key& key, auto&& appendValue) {
            sw->openElement(REP);
            sw->appendAttribute("key", collada::xmlText(key ? toUTF8(*key) : std::string()));
            appendValue();
            sw->closeElement();
        };
        sw->openElement(BOOLS);
        for (const auto& [key, value] : reports.bools)
            rep(key, [&, v = value] { sw->appendAttribute("val", std::string(v ? "true" : "false")); });
        sw->closeElement();
        sw->openElement(FLOATS);
        for (const auto& [key, value] : reports.floats)
            rep(key, [&, v = value] { sw->appendAttribute("val", v); });
        sw->closeElement();
        sw->openElement(STRINGS);
        for (const auto& [key, value] : reports.strings)
            rep(key, [&, v = value] { sw->appendAttribute("val", collada::xmlText(v ? toUTF8(*v) : std::string())); });
        sw->closeElement();
        sw->closeElement();
        sw->closeElement();
        sw->closeElement();
    }

    // Meshes are counted under the index writeGeometries gave them, and one without an index is
    // passed over. A mesh without a material counts under the empty name.
    void count(const moxx::Mesh& mesh, const std::wstring& materialName) {
        if (!s.writeLog)
            return;
        const auto index = statistics.meshes.indexOf.find(&mesh);
        if (index == statistics.meshes.indexOf.end())
            return;
        ++statistics.materialUses[index->second][materialName];
        ++statistics.occurrences[index->second];
    }

    ColladaEncodeState& s;
    COLLADASW::StreamWriter* sw;
    // Borrowed from the caller, like the state and the statistics, so the writer must not outlive
    // them.
    const std::map<const moxx::Mesh*, std::string>& geometryIds;
    SceneStatistics& statistics;
};

// Builds parallel arrays in which entry i describes the same mesh throughout. The polygon total
// takes each mesh once, however often it is placed.
moxx::MOXUtils::ObjectPtr<const mox::AttributeMap> geometryStatistics(const ColladaEncodeState& s,
                                                                      const SceneStatistics& statistics) {
    moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder> b(mox::AttributeMapBuilder::create());
    std::int32_t totalPolygons = 0;
    std::vector<std::wstring> names;
    std::vector<std::int32_t> polygons;
    std::vector<std::int32_t> occurrences;
    std::vector<std::wstring> materials;
    const std::vector<const moxx::Mesh*>& meshes = statistics.meshes.meshes;
    for (std::size_t i = 0; i < meshes.size(); ++i) {
        const auto faces = static_cast<std::int32_t>(meshes[i]->getFaceCount());
        totalPolygons += faces;
        names.push_back(meshes[i]->getName());
        polygons.push_back(faces);
        const auto uses = statistics.materialUses.find(i);
        std::wstring text;
        if (uses != statistics.materialUses.end()) {
            // Instanced mode lists each material with its uses, as in "Brick(3),Glass(1),", with
            // the comma after the last one too. Other modes give just the first name in the map's
            // sort order.
            if (s.meshGranularity == o::INSTANCED) {
                for (const auto& [name, n] : uses->second)
                    text += name + L"(" + std::to_wstring(n) + L"),";
            } else if (!uses->second.empty()) {
                text = uses->second.begin()->first;
            }
        }
        materials.push_back(text);
        const auto n = statistics.occurrences.find(i);
        occurrences.push_back(n != statistics.occurrences.end() ? static_cast<std::int32_t>(n->second) : 0);
    }
    // The pointers lead into the strings of the vector passed in, so that vector must stay alive
    // and unchanged until the builder has been given them.
    auto pointers = [](const std::vector<std::wstring>& texts) {
        std::vector<const wchar_t*> out;
        for (const auto& text : texts)
            out.push_back(text.c_str());
        return out;
    };
    b->setInt(L"Total Polygons", totalPolygons);
    b->setInt(L"Total Meshes", static_cast<std::int32_t>(meshes.size()));
    const auto namePointers = pointers(names);
    b->setStringArray(L"Name", namePointers.data(), namePointers.size());
    b->setIntArray(L"Polygons", polygons.data(), polygons.size());
    if (s.meshGranularity == o::INSTANCED)
        b->setIntArray(L"Instance Occurrences", occurrences.data(), occurrences.size());
    const auto materialPointers = pointers(materials);
    b->setStringArray(L"Material", materialPointers.data(), materialPointers.size());
    return moxx::MOXUtils::ObjectPtr<const mox::AttributeMap>(b->createAttributeMap());
}

} // namespace

void ColladaEncoder::writeGeometryAndScene(ColladaEncodeState& s, mox::SimpleOutputCallbacks& callbacks) {
    SceneStatistics statistics;
    // Also fills the mesh index that count and geometryStatistics depend on.
    const auto geometryIds = collada::writeGeometries(s, statistics.meshes);
    SceneWriter(s, geometryIds, statistics).write();
    if (s.writeLog)
        callbacks.logStats(s.outputHandle, s.writtenInitialShapes.empty() ? nullptr : s.writtenInitialShapes.data(),
                           s.writtenInitialShapes.size(), mox::CT_GEOMETRY, geometryStatistics(s, statistics).get());
}
