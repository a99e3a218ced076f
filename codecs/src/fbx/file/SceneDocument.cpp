/*
 * Builds the FBX record tree of a scene in memory, for either the binary or the ASCII format;
 * encoding it to bytes is not done here. Small helpers make typed properties and Properties70
 * entries, and DocumentBuilder joins them into the top-level records. Collecting the objects also
 * fills the counts per type and the list of connections, so those two sections can only be made
 * afterwards. The builder either copies the mesh arrays from a scene it leaves alone, or moves and
 * frees them mesh by mesh through a piece runner.
 */
#include "fbx/file/SceneDocument.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace fbx::out {

namespace {

// The value stays 64 bits wide in the record and only the code 'I' marks it as int32, so a caller
// must keep it in that range.
Property integer32(std::int64_t v) {
    Property p;
    p.type = 'I';
    p.integer = v;
    return p;
}

Property integer64(std::int64_t v) {
    Property p;
    p.type = 'L';
    p.integer = v;
    return p;
}

Property number(double v) {
    Property p;
    p.type = 'D';
    p.number = v;
    return p;
}

Property text(const std::string& v) {
    Property p;
    p.type = 'S';
    p.text = v;
    return p;
}

// Single booleans share the integer field with the other whole-number types and are stored as
// exactly 0 or 1.
Property flag(bool v) {
    Property p;
    p.type = 'C';
    p.integer = v ? 1 : 0;
    return p;
}

// The string is a byte container here: it keeps its own length, so zero bytes inside the data
// survive.
Property raw(std::string bytes) {
    Property p;
    p.type = 'R';
    p.text = std::move(bytes);
    return p;
}

// Taken by value, so a caller that moves its vector in hands over the memory, while one that
// passes a named vector pays for a copy.
Property doubles(std::vector<double> values) {
    Property p;
    p.type = 'd';
    p.numbers = std::move(values);
    return p;
}

// Widening each int32 to the int64 of Property::integers needs a new array, so unlike doubles()
// this copies even when the source is about to be dropped.
Property ints(const std::vector<std::int32_t>& values) {
    Property p;
    p.type = 'i';
    p.integers.assign(values.begin(), values.end());
    return p;
}

// A list of one property, moved in: a braced list would copy it, and a long array with it.
std::vector<Property> only(Property property) {
    std::vector<Property> properties;
    properties.push_back(std::move(property));
    return properties;
}

Record record(std::string name, std::vector<Property> properties = {}, std::vector<Record> children = {}) {
    Record r;
    r.name = std::move(name);
    r.properties = std::move(properties);
    r.children = std::move(children);
    return r;
}

// "P" entries of a Properties70 list: name, type, label, flags, values.
Record propertyEntry(const std::string& name, const std::string& type, const std::string& label,
                     const std::string& flags, std::vector<Property> values) {
    // The four texts always come first and the values follow. For example, intEntry("UpAxis", 1)
    // gives the properties "UpAxis", "int", "Integer", "" and the int32 1. An empty value list
    // leaves just the four texts, as for SourceObject.
    std::vector<Property> all{text(name), text(type), text(label), text(flags)};
    std::move(values.begin(), values.end(), std::back_inserter(all));
    return record("P", std::move(all));
}

Record intEntry(const std::string& name, std::int64_t v) {
    return propertyEntry(name, "int", "Integer", "", {integer32(v)});
}

Record doubleEntry(const std::string& name, double v) {
    return propertyEntry(name, "double", "Number", "", {number(v)});
}

Record numberEntry(const std::string& name, double v) {
    return propertyEntry(name, "Number", "", "A", {number(v)});
}

Record colorEntry(const std::string& name, const Vec3& c) {
    return propertyEntry(name, "Color", "", "A", {number(c[0]), number(c[1]), number(c[2])});
}

Record vectorEntry(const std::string& name, const Vec3& v) {
    return propertyEntry(name, "Vector", "", "A", {number(v[0]), number(v[1]), number(v[2])});
}

// A local transform entry uses its own name as its type text too, so "Lcl Rotation" is written
// twice before the label.
Record lclEntry(const std::string& name, const Vec3& v) {
    return propertyEntry(name, name, "", "A", {number(v[0]), number(v[1]), number(v[2])});
}

Record stringEntry(const std::string& name, const std::string& v) {
    return propertyEntry(name, "KString", "", "", {text(v)});
}

Record enumEntry(const std::string& name, std::int64_t v) {
    return propertyEntry(name, "enum", "", "", {integer32(v)});
}

// Written as an int32 of 0 or 1 under the type text "bool", not as the 'C' property that flag()
// makes.
Record boolEntry(const std::string& name, bool v) {
    return propertyEntry(name, "bool", "", "", {integer32(v ? 1 : 0)});
}

// The lambda takes an unsigned char because tolower is undefined for negative values, which a
// plain char above 127 can have.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Accepts both kinds of separator whatever the platform: "a/b\c.png" gives "c.png". A path without
// a separator comes back whole, and one that ends in a separator gives an empty string.
std::string lastNameComponent(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

class DocumentBuilder {
public:
    // Copying mode: taking stays false and runner null, which is fine because the runner is used
    // only when taking. The scene and the options are held by reference and must outlive the
    // builder.
    DocumentBuilder(const Scene& scene, const DocumentOptions& options) : scene(scene), options(options) {}
    // Takes the meshes' arrays out of taken, which is scene.
    DocumentBuilder(Scene& taken, const DocumentOptions& options, const PieceRunner& runner)
        : scene(taken), options(options), taking(true), runner(&runner) {}

    // Call it once per builder: the counts add up in the members and the connections are moved out
    // at the end.
    Document build() {
        Document d;
        d.binary = options.binary;
        d.version = 7400;
        d.records.push_back(headerExtension());
        if (options.binary) {
            // The file id and creation time the standard footer goes with.
            static const char FILE_ID[] = "\x28\xb3\x2a\xeb\xb6\x24\xcc\xc2\xbf\xc8\xb0\x2a\xa9\x2b\xfc\xf1";
            // The length is passed explicitly so that the bytes are copied by count and not as
            // text that stops at the first zero.
            d.records.push_back(record("FileId", {raw(std::string(FILE_ID, 16))}));
            d.records.push_back(record("CreationTime", {text("1970-01-01 10:00:00:000")}));
            d.records.push_back(record("Creator", {text(CREATOR)}));
        }
        d.records.push_back(globalSettings());
        d.records.push_back(documents());
        d.records.push_back(record("References"));
        // The objects are collected before the definitions are made, though they are appended
        // after them. collectObjects fills counts and connections, and with the two steps swapped
        // the definitions would list GlobalSettings alone with a total of 1.
        Record objects = record("Objects");
        collectObjects(objects.children);
        d.records.push_back(definitions());
        d.records.push_back(std::move(objects));
        d.records.push_back(record("Connections", {}, std::move(connections)));
        d.records.push_back(record("Takes", {}, {record("Current", {text("")})}));
        return d;
    }

private:
    static constexpr const char* CREATOR = "Mox FBX writer";

    // Joins name and class the way each format does. A node "Cube" becomes "Model::Cube" in ASCII,
    // but in binary the name comes first, then the bytes 0 and 1, then "Model". The separator
    // needs its length of 2, since it starts with a zero byte and would otherwise be read as an
    // empty string.
    std::string objectName(const std::string& className, const std::string& name) const {
        if (options.binary)
            return name + std::string("\0\x01", 2) + className;
        return className + "::" + name;
    }

    Record headerExtension() const {
        const int* t = options.timeStamp;
        std::vector<Record> stamp{record("Version", {integer32(1000)})};
        static const char* const FIELDS[] = {"Year", "Month", "Day", "Hour", "Minute", "Second", "Millisecond"};
        // timeStamp must hold seven integers in the order of FIELDS, from the year down to the
        // millisecond.
        for (int i = 0; i < 7; ++i)
            stamp.push_back(record(FIELDS[i], {integer32(t[i])}));
        const DocumentInfo& info = scene.sceneInfo();
        std::vector<Record> meta{record("Version", {integer32(100)})};
        // Blank title, subject and author get no record at all, and the application entries below
        // follow the same rule; MetaData and Properties70 are still written when nothing is left
        // in them.
        if (!info.title.empty())
            meta.push_back(record("Title", {text(info.title)}));
        if (!info.subject.empty())
            meta.push_back(record("Subject", {text(info.subject)}));
        if (!info.author.empty())
            meta.push_back(record("Author", {text(info.author)}));
        std::vector<Record> entries;
        if (!info.originalApplicationVendor.empty())
            entries.push_back(stringEntry("Original|ApplicationVendor", info.originalApplicationVendor));
        if (!info.originalApplicationName.empty())
            entries.push_back(stringEntry("Original|ApplicationName", info.originalApplicationName));
        if (!info.originalApplicationVersion.empty())
            entries.push_back(stringEntry("Original|ApplicationVersion", info.originalApplicationVersion));
        Record sceneInfo =
            record("SceneInfo", {text(objectName("SceneInfo", "GlobalInfo")), text("UserData")},
                   {record("Type", {text("UserData")}), record("Version", {integer32(100)}),
                    record("MetaData", {}, std::move(meta)), record("Properties70", {}, std::move(entries))});
        return record("FBXHeaderExtension", {},
                      {record("FBXHeaderVersion", {integer32(1003)}), record("FBXVersion", {integer32(7400)}),
                       record("CreationTimeStamp", {}, std::move(stamp)), record("Creator", {text(CREATOR)}),
                       std::move(sceneInfo)});
    }

    // The axes are fixed at Y up, Z front and X to the side, all positive, and no coordinates are
    // turned to match, so the scene has to be in that system already. The unit alone comes from
    // the scene, and it is written as the original unit too.
    Record globalSettings() const {
        const double unit = scene.systemUnit();
        return record("GlobalSettings", {},
                      {record("Version", {integer32(1000)}),
                       record("Properties70", {},
                              {intEntry("UpAxis", 1), intEntry("UpAxisSign", 1), intEntry("FrontAxis", 2),
                               intEntry("FrontAxisSign", 1), intEntry("CoordAxis", 0), intEntry("CoordAxisSign", 1),
                               intEntry("OriginalUpAxis", 1), intEntry("OriginalUpAxisSign", 1),
                               doubleEntry("UnitScaleFactor", unit), doubleEntry("OriginalUnitScaleFactor", unit)})});
    }

    Record documents() const {
        // The first stack is the active one; a scene without stacks writes an empty name.
        const std::string active = scene.animStacks().empty() ? "" : scene.animStacks().front()->name();
        return record("Documents", {},
                      {record("Count", {integer32(1)}),
                       record("Document", {integer64(DOCUMENT_ID), text(scene.name()), text("Scene")},
                              {record("Properties70", {},
                                      {propertyEntry("SourceObject", "object", "", "", {}),
                                       stringEntry("ActiveAnimStackName", active)}),
                               record("RootNode", {integer64(0)})})});
    }

    static constexpr std::int64_t DOCUMENT_ID = 1000000;

    // Each call adds one object to its type. The first template name given for a type is kept with
    // its defaults and later ones are ignored: a Lambert material followed by a Phong one gives
    // Material a count of 2 with the template FbxSurfaceLambert. It changes shared state without a
    // lock, so it must not be called from a piece.
    void count(const std::string& type, const std::string& templateName = {}, std::vector<Record> defaults = {}) {
        auto& entry = counts[type];
        ++entry.count;
        if (!templateName.empty() && entry.templateName.empty()) {
            entry.templateName = templateName;
            entry.defaults = std::move(defaults);
        }
    }

    Record definitions() const {
        // Starts at 1 for the GlobalSettings entry, which is never passed to count(). Two nodes,
        // two meshes and one material then give 1 + 2 + 2 + 1 = 6.
        std::int32_t total = 1;
        // The Count record is left without a value here because the total is known only after the
        // loop, which fills it in as types[1]; keep it second in this list.
        std::vector<Record> types{record("Version", {integer32(100)}), record("Count", {}),
                                  record("ObjectType", {text("GlobalSettings")}, {record("Count", {integer32(1)})})};
        // Walking ORDER instead of the map fixes the order of the entries, which would otherwise
        // be alphabetical. Types that were never counted are left out.
        for (const char* type : ORDER) {
            const auto found = counts.find(type);
            if (found == counts.end())
                continue;
            total += found->second.count;
            Record entry = record("ObjectType", {text(type)}, {record("Count", {integer32(found->second.count)})});
            if (!found->second.templateName.empty())
                entry.children.push_back(record("PropertyTemplate", {text(found->second.templateName)},
                                                {record("Properties70", {}, found->second.defaults)}));
            types.push_back(std::move(entry));
        }
        types[1].properties.push_back(integer32(total));
        return record("Definitions", {}, std::move(types));
    }

    // The child comes before the parent, and the order of the calls is the order of the records.
    // Ids are unsigned in the scene but are written as int64.
    void connect(std::uint64_t child, std::uint64_t parent) {
        connections.push_back(record("C", {text("OO"), integer64(static_cast<std::int64_t>(child)),
                                           integer64(static_cast<std::int64_t>(parent))}));
    }

    // Like connect(), but it ties the child to one named property of the parent, such as a texture
    // to a colour channel of its material.
    void connectProperty(std::uint64_t child, std::uint64_t parent, const std::string& property) {
        connections.push_back(record("C", {text("OP"), integer64(static_cast<std::int64_t>(child)),
                                           integer64(static_cast<std::int64_t>(parent)), text(property)}));
    }

    static std::int64_t idOf(const Object& o) { return static_cast<std::int64_t>(o.uniqueId()); }

    void collectObjects(std::vector<Record>& out) {
        const std::vector<std::unique_ptr<Mesh>>& meshes = scene.meshes();
        // Counted here on the calling thread, not in geometry(), because the runner may run
        // several pieces at once and counts has no lock.
        for (std::size_t k = 0; k < meshes.size(); ++k)
            count("Geometry", "FbxMesh");
        if (taking) {
            // One slot per mesh, made in advance: each piece writes only its own slot, so the
            // vector never grows while pieces run, and the geometries keep the scene's order
            // whatever order the pieces finish in.
            std::vector<Record> geometries(meshes.size());
            // runPieces returns only after all pieces have run, so the lambda may capture these
            // locals by reference and the slots are complete when they are moved out below.
            runPieces(*runner, meshes.size(), [&](std::size_t k) { geometries[k] = geometry(*meshes[k]); });
            std::move(geometries.begin(), geometries.end(), std::back_inserter(out));
        } else {
            for (const auto& mesh : meshes)
                out.push_back(geometry(*mesh));
        }
        // The root itself gets no Model record; it appears only as the parent id in the
        // connections of its children.
        walkNodes(scene.rootNode(), out);
        if (options.materials)
            for (const auto& material : scene.materials())
                out.push_back(surfaceMaterial(*material));
        if (options.textures) {
            for (const auto& texture : scene.fileTextures())
                fileTexture(*texture, out);
            for (const auto& texture : scene.layeredTextures())
                out.push_back(layeredTexture(*texture));
        }
        // Links are written only when both materials and textures are, so that no connection names
        // an object left out of the document.
        if (options.materials)
            for (const auto& material : scene.materials())
                for (const SurfaceMaterial::TextureLink& link : material->textures())
                    if (options.textures)
                        connectProperty(link.texture->uniqueId(), material->uniqueId(),
                                        SurfaceMaterial::channelProperty(link.channel));
        for (const auto& stack : scene.animStacks()) {
            count("AnimationStack", "FbxAnimStack");
            out.push_back(record("AnimationStack",
                                 {integer64(idOf(*stack)), text(objectName("AnimStack", stack->name())), text("")},
                                 {record("Properties70")}));
        }
        for (const auto& layer : scene.animLayers()) {
            count("AnimationLayer", "FbxAnimLayer");
            out.push_back(record("AnimationLayer",
                                 {integer64(idOf(*layer)), text(objectName("AnimLayer", layer->name())), text("")}));
        }
        // A separate pass after all stacks and layers are written; each layer is the child and its
        // stack the parent.
        for (const auto& stack : scene.animStacks())
            for (const AnimLayer* layer : stack->members())
                connect(layer->uniqueId(), stack->uniqueId());
    }

    // Goes depth first, writing a node before its descendants and recursing once per level of the
    // tree. A mesh shared by two nodes has a single Geometry record and gets one connection for
    // each node.
    void walkNodes(const Node& parent, std::vector<Record>& out) {
        for (const Node* node : parent.children()) {
            out.push_back(model(*node));
            connect(node->uniqueId(), parent.uniqueId());
            if (node->mesh() != nullptr)
                connect(node->mesh()->uniqueId(), node->uniqueId());
            if (options.materials)
                for (const SurfaceMaterial* material : node->materials())
                    connect(material->uniqueId(), node->uniqueId());
            // Materials are connected in the node's own order, because FBX material indices count
            // a node's materials in the order of their connections.
            walkNodes(*node, out);
        }
    }

    // The three default entries are built for every node, but count() keeps them only from the
    // first one.
    Record model(const Node& node) {
        count("Model", "FbxNode",
              {lclEntry("Lcl Translation", {0, 0, 0}), lclEntry("Lcl Rotation", {0, 0, 0}),
               lclEntry("Lcl Scaling", {1, 1, 1})});
        const bool mesh = node.mesh() != nullptr;
        // A node without a mesh is written as "Null" with the attribute index -1; one with a mesh
        // points at attribute 0. Shading is false only for HARD_SHADING.
        return record(
            "Model", {integer64(idOf(node)), text(objectName("Model", node.name())), text(mesh ? "Mesh" : "Null")},
            {record("Version", {integer32(232)}),
             record("Properties70", {},
                    {intEntry("DefaultAttributeIndex", mesh ? 0 : -1), lclEntry("Lcl Translation", node.lclTranslation),
                     lclEntry("Lcl Rotation", node.lclRotation), lclEntry("Lcl Scaling", node.lclScaling)}),
             record("Shading", {flag(node.shadingMode() != Node::HARD_SHADING)}),
             record("Culling", {text("CullingOff")})});
    }

    static const char* mappingText(LayerElement::Mapping m) {
        switch (m) {
        case LayerElement::BY_CONTROL_POINT: return "ByControlPoint";
        case LayerElement::BY_POLYGON_VERTEX: return "ByPolygonVertex";
        case LayerElement::BY_POLYGON: return "ByPolygon";
        case LayerElement::ALL_SAME: return "AllSame";
        }
        // Reached only by a value outside the four enumerators. Leaving out a default case lets
        // compilers warn when a mapping is added and not handled above.
        return "ByPolygonVertex";
    }

    // Makes one layer element record. A null directName or indexName means that this kind of
    // element has no such list. The element is changed only when taking, and then its arrays are
    // spent afterwards, so each element may be passed only once.
    Record element(const std::string& kind, std::size_t index, std::int32_t version, LayerElement& e,
                   const char* directName, const char* indexName, bool flags) const {
        std::vector<Record> children{record("Version", {integer32(version)}), record("Name", {text(e.name)}),
                                     record("MappingInformationType", {text(mappingText(e.mapping))}),
                                     record("ReferenceInformationType",
                                            {text(e.reference == LayerElement::DIRECT ? "Direct" : "IndexToDirect")})};
        if (directName != nullptr) {
            Property direct;
            // Flag lists are held as doubles in the scene but written as a 'b' array, where every
            // value other than 0 becomes 1.
            if (flags) {
                direct.type = 'b';
                direct.integers.reserve(e.direct.size());
                for (const double v : e.direct)
                    direct.integers.push_back(v != 0.0 ? 1 : 0);
            } else {
                // When taking, the values move into the record without a copy; otherwise the scene
                // keeps its own. The stream made ahead, if there is one, travels with the property
                // and has to match these values.
                direct = taking ? doubles(std::move(e.direct)) : doubles(e.direct);
                direct.packed = e.directPacked;
            }
            children.push_back(record(directName, only(std::move(direct))));
        }
        // Indices are written when the element refers through them, or when it has no direct list
        // and they are its only data. Materials are the second case: their indices are written
        // whatever the reference mode is, while directly mapped normals get no NormalsIndex.
        if (indexName != nullptr && (e.reference == LayerElement::INDEX_TO_DIRECT || directName == nullptr)) {
            Property index = ints(e.index);
            index.packed = e.indexPacked;
            children.push_back(record(indexName, only(std::move(index))));
        }
        // What is taken goes in the piece that took it, not with the scene on the request's thread.
        if (taking)
            std::vector<std::int32_t>().swap(e.index);
        return record(kind, {integer32(static_cast<std::int64_t>(index))}, std::move(children));
    }

    // Of a mesh of the scene: changed only when taking.
    Record geometry(Mesh& mesh) const {
        // Runs inside a piece when taking, so it works on its own mesh and only reads the builder;
        // counts and connections must not be touched from here.
        Property vertices = taking ? doubles(std::move(mesh.controlPoints())) : doubles(mesh.controlPoints());
        vertices.packed = mesh.pointsPacked;
        std::vector<Record> children{record("Properties70"), record("GeometryVersion", {integer32(124)})};
        children.push_back(record("Vertices", only(std::move(vertices))));
        Property indices = ints(mesh.polygonCorners());
        // The last corner of each polygon is stored as -i - 1 to mark its end, which stays
        // negative even for index 0. A quad with corners 0 1 2 3 and end offset 4 becomes 0 1 2
        // -4. Offsets are one past the last corner and polygons must not be empty: a repeated
        // offset would flip the same corner twice and lose the mark, and an offset of 0 would
        // reach before the array.
        for (const std::size_t end : mesh.polygonEndOffsets())
            indices.integers[end - 1] = -indices.integers[end - 1] - 1;
        // The stream stands for this property's elements, so it has to be made from the indices
        // with the polygon ends already marked.
        indices.packed = mesh.cornersPacked;
        children.push_back(record("PolygonVertexIndex", only(std::move(indices))));
        // Must stay below the loop over the end offsets, which is the last use of the polygons
        // here.
        if (taking)
            mesh.releasePolygons();
        std::vector<Record> layers;
        for (std::size_t i = 0; i < mesh.allLayers().size(); ++i) {
            Layer& layer = *mesh.allLayers()[i];
            std::vector<Record> used{record("Version", {integer32(100)})};
            // Adds a reference to the Layer record being built. Element records are numbered by
            // their layer as well, so TypedIndex i always meets the element written with index i.
            // If only layer 1 has UVs, there is one LayerElementUV, numbered 1.
            const auto use = [&](const char* type) {
                used.push_back(record(
                    "LayerElement", {},
                    {record("Type", {text(type)}), record("TypedIndex", {integer32(static_cast<std::int64_t>(i))})}));
            };
            if (layer.normals) {
                children.push_back(
                    element("LayerElementNormal", i, 102, *layer.normals, "Normals", "NormalsIndex", false));
                use("LayerElementNormal");
            }
            if (layer.uvs) {
                children.push_back(element("LayerElementUV", i, 101, *layer.uvs, "UV", "UVIndex", false));
                use("LayerElementUV");
            }
            // Passing no direct name leaves just the index list, written as "Materials"; the
            // materials themselves are tied to the node by connections.
            if (layer.materials) {
                children.push_back(
                    element("LayerElementMaterial", i, 101, *layer.materials, nullptr, "Materials", false));
                use("LayerElementMaterial");
            }
            // Holes are the one element written as flags, and they have no index list.
            if (layer.holes) {
                children.push_back(element("LayerElementHole", i, 100, *layer.holes, "Hole", nullptr, true));
                use("LayerElementHole");
            }
            // A layer without elements is still written, with only its version, so that layer
            // numbers match the scene. The records are held back until the loop ends, which puts
            // the elements of all layers before the first Layer.
            layers.push_back(record("Layer", {integer32(static_cast<std::int64_t>(i))}, std::move(used)));
        }
        std::move(layers.begin(), layers.end(), std::back_inserter(children));
        return record("Geometry", {integer64(idOf(mesh)), text(objectName("Geometry", mesh.name())), text("Mesh")},
                      std::move(children));
    }

    // The shading model text comes from the material and is written in lower case, both as an
    // entry and as a record of its own; kind() decides only the template and the extra Phong
    // entries.
    Record surfaceMaterial(const SurfaceMaterial& m) {
        const bool phong = m.kind() == SurfaceMaterial::PHONG;
        count("Material", phong ? "FbxSurfacePhong" : "FbxSurfaceLambert");
        std::vector<Record> entries{stringEntry("ShadingModel", lower(m.shadingModel)),
                                    colorEntry("AmbientColor", m.ambient),
                                    colorEntry("DiffuseColor", m.diffuse),
                                    numberEntry("BumpFactor", m.bumpFactor),
                                    colorEntry("TransparentColor", m.transparentColor),
                                    numberEntry("TransparencyFactor", m.transparencyFactor)};
        if (phong) {
            entries.push_back(colorEntry("SpecularColor", m.specular));
            entries.push_back(numberEntry("ShininessExponent", m.shininess));
            entries.push_back(colorEntry("ReflectionColor", m.reflection));
            entries.push_back(numberEntry("ReflectionFactor", m.reflectionFactor));
        }
        return record("Material", {integer64(idOf(m)), text(objectName("Material", m.name())), text("")},
                      {record("Version", {integer32(102)}), record("ShadingModel", {text(lower(m.shadingModel))}),
                       record("MultiLayer", {integer32(0)}), record("Properties70", {}, std::move(entries))});
    }

    // Writes the Texture record in any case, and a Video record with the file's bytes only when
    // media are embedded and the file can be opened. Both carry the same media name, which pairs
    // them besides the connection.
    void fileTexture(const FileTexture& t, std::vector<Record>& out) {
        count("Texture", "FbxFileTexture");
        const std::string media = objectName("Video", t.name());
        out.push_back(
            record("Texture", {integer64(idOf(t)), text(objectName("Texture", t.name())), text("")},
                   {record("Type", {text("TextureVideoClip")}), record("Version", {integer32(202)}),
                    record("TextureName", {text(objectName("Texture", t.name()))}),
                    record("Properties70", {},
                           {enumEntry("TextureTypeUse", t.textureUse), enumEntry("CurrentMappingType", t.mappingType),
                            enumEntry("UseMaterial", t.materialUse), boolEntry("UVSwap", t.swapUV),
                            enumEntry("AlphaSource", t.alphaSource), vectorEntry("Translation", t.translation),
                            vectorEntry("Rotation", t.rotation), vectorEntry("Scaling", t.scaling),
                            stringEntry("UVSet", t.uvSet)}),
                    record("Media", {text(media)}), record("FileName", {text(t.fileName())}),
                    record("RelativeFilename", {text(t.relativeFileName())}),
                    record("ModelUVTranslation", {number(0), number(0)}),
                    record("ModelUVScaling", {number(1), number(1)}), record("Texture_Alpha_Source", {text("None")}),
                    record("Cropping", {integer32(0), integer32(0), integer32(0), integer32(0)})}));
        if (!options.embedMedia)
            return;
        std::ifstream in(t.fileName(), std::ios::binary);
        // A file that cannot be opened is passed over without an error: the texture keeps its
        // names and no Video is counted or connected.
        if (!in)
            return;
        std::ostringstream bytes;
        // An empty file sets the fail bit of bytes, but str() still returns an empty string, so a
        // Video with empty content is written.
        bytes << in.rdbuf();
        count("Video", "FbxVideo");
        // The offset is 2^40, so the texture with id 5 gets the video id 1099511627781. The result
        // depends on the texture's id alone, and distinct textures get distinct videos.
        const std::uint64_t videoId = t.uniqueId() + VIDEO_ID_OFFSET;
        out.push_back(
            record("Video", {integer64(static_cast<std::int64_t>(videoId)), text(media), text("Clip")},
                   {record("Type", {text("Clip")}),
                    record("Properties70", {}, {propertyEntry("Path", "KString", "XRefUrl", "", {text(t.fileName())})}),
                    record("UseMipMap", {integer32(0)}), record("Filename", {text(t.fileName())}),
                    record("RelativeFilename", {text(lastNameComponent(t.fileName()))}),
                    record("Content", {raw(bytes.str())})}));
        connect(videoId, t.uniqueId());
    }

    // Video ids sit above every id a scene hands out.
    static constexpr std::uint64_t VIDEO_ID_OFFSET = 1ull << 40;

    // Each blend mode gets an alpha of 1, so the two lists always have the same length. The layers
    // are tied to the texture by connections alone, and the order of those is the only trace of
    // the layer order in the document.
    Record layeredTexture(const LayeredTexture& t) {
        count("Texture", "FbxLayeredTexture");
        std::vector<Property> modes;
        std::vector<Property> alphas;
        for (const LayeredTexture::BlendMode mode : t.blendModes()) {
            modes.push_back(integer32(mode));
            alphas.push_back(number(1.0));
        }
        for (const FileTexture* layer : t.layers())
            connect(layer->uniqueId(), t.uniqueId());
        return record("LayeredTexture", {integer64(idOf(t)), text(objectName("LayeredTexture", t.name())), text("")},
                      {record("LayeredTexture", {integer32(101)}), record("Properties70"),
                       record("BlendModes", std::move(modes)), record("Alphas", std::move(alphas))});
    }

    // A type given to count() must also be listed here, or definitions() leaves it out of both its
    // entries and its total.
    static constexpr const char* ORDER[] = {"Model", "Geometry",       "Material",      "Texture",
                                            "Video", "AnimationStack", "AnimationLayer"};

    // The tally of one object type; templateName stays empty, and no PropertyTemplate is written,
    // until a call to count() brings a name.
    struct TypeCount {
        std::int32_t count = 0;
        std::string templateName;
        std::vector<Record> defaults;
    };

    // Being const does not protect the meshes: meshes() hands out unique pointers to mutable ones,
    // so it is the taking flag that keeps copying mode from changing them.
    const Scene& scene;
    const DocumentOptions& options;
    // True only through the constructor that also sets runner, so the pointer is never null where
    // it is followed.
    const bool taking = false;
    const PieceRunner* runner = nullptr;
    std::map<std::string, TypeCount> counts;
    std::vector<Record> connections;
};

} // namespace

// The scene stays as it was and can be written again, at the price of a second copy of its arrays
// while both live.
Document buildDocument(const Scene& scene, const DocumentOptions& options) {
    return DocumentBuilder(scene, options).build();
}

// Afterwards the scene's meshes have lost their points, polygons and layer element arrays, so it
// cannot be built from again. An empty runner makes the geometries one after the other on the
// calling thread.
Document buildDocumentTaking(Scene& scene, const DocumentOptions& options, const PieceRunner& runner) {
    return DocumentBuilder(scene, options, runner).build();
}

} // namespace fbx::out
