/*
 * Turns a parsed record tree into a readable scene. The scene takes over the document and the
 * object graph built on it. Settings, textures, materials and meshes are then read in turn, before
 * the node tree, which looks the materials and meshes up by object id. A last pass gives meshes
 * their nodes. An array of the wrong type in a mesh ends the import with false and a reason, while
 * other odd input is replaced by a default or skipped.
 */
#include "fbx/file/Scene.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_set>

namespace fbx {

namespace {

// Deepest node below the root the tree keeps.
constexpr std::size_t MAX_NODE_DEPTH = 1024;

// Accepts null, so a lookup of a child record can be passed in directly: a missing record and a
// record without properties both give null.
const Property* firstProperty(const Record* r) {
    return r != nullptr && !r->properties.empty() ? &r->properties[0] : nullptr;
}

// A missing child and a first property that is not text both read as an empty string, which
// callers treat as "not given".
std::string childText(const Record& r, std::string_view name) {
    const Property* p = firstProperty(r.child(name));
    return p != nullptr && p->isText() ? p->text : std::string();
}

// Several spellings mean the same mapping. Unknown or missing text gives NONE rather than an
// error, so the element is still kept.
int mappingOf(const std::string& text) {
    if (text == "ByControlPoint" || text == "ByVertice" || text == "ByVertex")
        return LayerElement::BY_CONTROL_POINT;
    if (text == "ByPolygonVertex")
        return LayerElement::BY_POLYGON_VERTEX;
    if (text == "ByPolygon")
        return LayerElement::BY_POLYGON;
    if (text == "ByEdge")
        return LayerElement::BY_EDGE;
    if (text == "AllSame")
        return LayerElement::ALL_SAME;
    return LayerElement::NONE;
}

// Anything but the two indexed spellings, missing text included, counts as DIRECT.
int referenceOf(const std::string& text) {
    return text == "IndexToDirect" || text == "Index" ? LayerElement::INDEX_TO_DIRECT : LayerElement::DIRECT;
}

// Splits at both kinds of slash, since the path may come from another platform: "C:\tex\wood.png"
// gives "wood.png". Names that would stand for a folder instead of a file in it (empty, "." and
// "..") become "embedded".
std::string lastNameComponent(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..")
        return "embedded";
    return name;
}

} // namespace

// Reads the graph into the scene's nodes, meshes, materials and textures.
class SceneImport {
public:
    // The only entry point. The importer is a temporary that holds references to the caller's
    // folder and reason, so it must not outlive this call.
    static bool import(Document document, const std::string& extractionFolder, Scene& scene, std::string& reason) {
        // The document moves into the scene before the graph is built, because the graph must be
        // made from the scene's own document and not from the argument, which is empty of content
        // afterwards.
        scene.document = std::make_unique<Document>(std::move(document));
        scene.graph = std::make_unique<ObjectGraph>(*scene.document);
        return SceneImport(scene, extractionFolder, reason).run();
    }

private:
    SceneImport(Scene& scene, const std::string& extractionFolder, std::string& reason)
        : scene(scene), graph(*scene.graph), folder(extractionFolder), reason(reason) {}

    // The order matters: makeNode fetches materials with at() and meshes through meshesById, so
    // both must be complete before buildTree. When a mesh fails, the scene keeps what was read up
    // to then and gets no nodes.
    bool run() {
        readSettings();
        readTextures();
        readMaterials();
        for (const Object& o : graph.objects())
            if (o.className == "Geometry" && o.subclass == "Mesh" && !readMesh(o))
                return false;
        buildTree();
        // Several models may share one mesh. Its node becomes the first parent, in graph order,
        // that made it into the tree; parents that are no models, or models not reached from the
        // root, are not in nodesById and are passed over.
        for (const std::unique_ptr<Mesh>& mesh : scene.allMeshes)
            for (const Object* parent : graph.parents(mesh->id))
                if (const auto node = nodesById.find(parent->id); node != nodesById.end()) {
                    mesh->node = node->second;
                    break;
                }
        return true;
    }

    // Stores plain pointers only. They hold as long as the scene keeps its graph and document,
    // which it owns.
    template <typename T> void bind(T& o, const Object& object) {
        o.scene = &scene;
        o.graph = &graph;
        o.object = &object;
    }

    void readSettings() {
        const Record* settings = scene.document->find("GlobalSettings");
        const Record* list = settings != nullptr ? settings->child("Properties70") : nullptr;
        // Gives the first number of a setting, or the fallback when the list, the setting or its
        // value is missing.
        const auto number = [&](std::string_view name, double fallback) {
            const Record* p = findPropertyIn(list, name);
            const std::vector<double> values = p != nullptr ? propertyNumbers(*p) : std::vector<double>{};
            return values.empty() ? fallback : values[0];
        };
        const double unit = number("UnitScaleFactor", 1.0);
        // Zero, negative, infinite and NaN units fall back to 1, so the scale can be divided by.
        scene.unitScale = std::isfinite(unit) && unit > 0.0 ? unit : 1.0;
        static constexpr const char* NAMES[3][2] = {
            {"UpAxis", "UpAxisSign"}, {"FrontAxis", "FrontAxisSign"}, {"CoordAxis", "CoordAxisSign"}};
        // An invalid or repeated set counts as the default set.
        int axes[3][2] = {};
        bool valid = true;
        for (int i = 0; i < 3 && valid; ++i) {
            // A value the file leaves out is taken from the scene's present axes, so a partly
            // given set is checked together with the defaults for the rest.
            const double axis = number(NAMES[i][0], scene.axes[i][0]);
            const double sign = number(NAMES[i][1], scene.axes[i][1]);
            // The comparison is made on doubles, so 1.5 or NaN fails here instead of being rounded
            // into an axis. The first failure ends the loop.
            valid = (axis == 0 || axis == 1 || axis == 2) && (sign == 1 || sign == -1);
            if (valid) { // only then does the value fit an int
                axes[i][0] = static_cast<int>(axis);
                axes[i][1] = static_cast<int>(sign);
            }
        }
        // The three axes must differ pairwise: up 1, front 2, coord 0 passes, while up 1, front 1,
        // coord 0 leaves the scene's axes untouched.
        valid = valid && axes[0][0] != axes[1][0] && axes[0][0] != axes[2][0] && axes[1][0] != axes[2][0];
        if (valid)
            std::copy(&axes[0][0], &axes[0][0] + 6, &scene.axes[0][0]);
    }

    void readTextures() {
        for (const Object& o : graph.objects()) {
            if (o.className == "Texture") {
                auto t = std::make_unique<FileTexture>();
                bind(*t, o);
                t->file = childText(*o.record, "FileName");
                if (t->file.empty())
                    t->file = childText(*o.record, "RelativeFilename");
                // The first Video child that carries content decides the name. Without one, the
                // texture keeps the path written in its own record. With the folder "/tmp/x" and
                // the media name "C:\tex\wood.png" the result is "/tmp/x/wood.png".
                for (const Object* video : graph.children(o.id))
                    if (video->className == "Video" && hasContent(*video->record)) {
                        std::string media = childText(*video->record, "FileName");
                        if (media.empty())
                            media = childText(*video->record, "RelativeFilename");
                        // Embedded media are never written; the name only says where they would be.
                        t->file = folder + "/" + lastNameComponent(media.empty() ? t->file : media);
                        break;
                    }
                scene.allFileTextures.emplace(o.id, std::move(t));
            } else if (o.className == "LayeredTexture") {
                auto t = std::make_unique<LayeredTexture>();
                bind(*t, o);
                // Here inputs takes the blend mode numbers, one entry per value. The modes may be
                // written as one array or as separate scalar properties, and both end up in one
                // list in file order.
                if (const Record* modes = o.record->child("BlendModes"))
                    for (const Property& p : modes->properties) {
                        if (p.isArray())
                            for (std::int64_t v : p.integers)
                                t->inputs.push_back(static_cast<int>(v));
                        else if (p.isInteger() || p.isNumber())
                            t->inputs.push_back(static_cast<int>(p.asInteger()));
                    }
                scene.allLayeredTextures.emplace(o.id, std::move(t));
            }
        }
    }

    // A Content record alone is not enough: at least one of its properties must hold non-empty
    // text, otherwise the video only refers to a file.
    static bool hasContent(const Record& video) {
        const Record* content = video.child("Content");
        if (content == nullptr)
            return false;
        return std::any_of(content->properties.begin(), content->properties.end(),
                           [](const Property& p) { return p.isText() && !p.text.empty(); });
    }

    void readMaterials() {
        for (const Object& o : graph.objects()) {
            if (o.className != "Material")
                continue;
            auto m = std::make_unique<SurfaceMaterial>();
            bind(*m, o);
            std::string shading = childText(*o.record, "ShadingModel");
            // Shading names are compared without regard to case, so "Phong" and "phong" match. The
            // lambda takes unsigned char because tolower is undefined for negative values, which
            // plain char can give for non-ASCII bytes.
            std::transform(shading.begin(), shading.end(), shading.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            // Any other shading model, including a missing one, becomes PLAIN, so every Material
            // object gets an entry and makeNode can rely on finding it.
            m->materialKind = shading == "phong"     ? SurfaceMaterial::PHONG
                              : shading == "lambert" ? SurfaceMaterial::LAMBERT
                                                     : SurfaceMaterial::PLAIN;
            scene.allMaterials.emplace(o.id, std::move(m));
        }
    }

    // Always returns false so that callers can fail in one statement. The reason reads like "FBX:
    // Geometry 12 'Cube': Vertices is no number array".
    bool wrongKind(const Object& o, std::string_view array, std::string_view kind) {
        reason = "FBX: " + o.className + " " + std::to_string(o.id) + " '" + o.name + "': " + std::string(array) +
                 " is no " + std::string(kind) + " array";
        return false;
    }

    // Numbers of a child array (any numeric array); false when it is something else.
    bool numbers(const Object& o, const Record& parent, std::string_view name, std::vector<double>& out) {
        // A missing array is no error: out stays as it was and the result is true. A mesh without
        // Vertices is therefore imported with no points.
        const Property* p = firstProperty(parent.child(name));
        if (p == nullptr)
            return true;
        if (p->type == 'f' || p->type == 'd')
            out = p->numbers;
        else if (p->type == 'l' || p->type == 'i')
            out.assign(p->integers.begin(), p->integers.end());
        else
            return wrongKind(o, name, "number");
        return true;
    }

    // Works like numbers() for whole numbers. Floating-point arrays are refused, not rounded, and
    // boolean arrays pass only when the caller asks for them.
    bool integers(const Object& o, const Record& parent, std::string_view name, std::vector<std::int64_t>& out,
                  bool booleans = false) {
        const Property* p = firstProperty(parent.child(name));
        if (p == nullptr)
            return true;
        if (p->type == 'l' || p->type == 'i' || (booleans && p->type == 'b'))
            out = p->integers;
        else
            return wrongKind(o, name, booleans ? "boolean" : "integer");
        return true;
    }

    // Fills a mesh of its own and hands it to the scene only at the end, so a mesh that fails
    // halfway never shows up in allMeshes or meshesById.
    bool readMesh(const Object& o) {
        auto mesh = std::make_unique<Mesh>();
        mesh->id = o.id;
        mesh->meshName = o.name;
        const Record& r = *o.record;
        if (!numbers(o, r, "Vertices", mesh->points))
            return false;
        mesh->points.resize(mesh->points.size() / 3 * 3); // a remainder is no point
        std::vector<std::int64_t> indices;
        if (!integers(o, r, "PolygonVertexIndex", indices))
            return false;
        mesh->corners.reserve(indices.size());
        // Polygon i covers corners starts[i] up to, but not including, starts[i + 1], so starts
        // has one entry more than there are polygons. The indices 0, 1, 2, -4, 4, 5, -7 give
        // corners 0 to 6 and starts 0, 4, 7.
        mesh->starts.push_back(0);
        for (std::int64_t v : indices) {
            // A negative index closes its polygon; -(v + 1) cannot overflow for any 64-bit v.
            mesh->corners.push_back(v < 0 ? -(v + 1) : v);
            if (v < 0)
                mesh->starts.push_back(mesh->corners.size());
        }
        if (mesh->starts.back() != mesh->corners.size())
            mesh->starts.push_back(mesh->corners.size()); // an unterminated tail is a last polygon
        // Only the leading 0 is left when there are no corners. Clearing it makes an empty mesh
        // have empty starts.
        if (mesh->starts.size() == 1)
            mesh->starts.clear();

        // One row per layer element type: the record's name, its value and index arrays (null when
        // the type has none), the number of values per entry and the mesh's list to fill.
        struct Kind {
            const char* record;
            const char* direct;
            const char* index;
            std::size_t width;
            std::vector<LayerElement>* into;
        };
        // Materials are stored as indices without values of their own, and holes as flags without
        // indices.
        const Kind kinds[] = {{"LayerElementNormal", "Normals", "NormalsIndex", 3, &mesh->normalElements},
                              {"LayerElementUV", "UV", "UVIndex", 2, &mesh->uvElements},
                              {"LayerElementMaterial", nullptr, "Materials", 1, &mesh->materialElements},
                              {"LayerElementHole", "Hole", nullptr, 1, &mesh->holeElements}};
        for (const Kind& kind : kinds) {
            // Elements are ordered by the number in their first property, with 0 when it is
            // missing, and not by their place in the file. The stable sort keeps file order among
            // equal numbers.
            std::vector<std::pair<std::int64_t, const Record*>> written;
            for (const Record& child : r.children)
                if (child.name == kind.record) {
                    const Property* p = firstProperty(&child);
                    written.emplace_back(p != nullptr ? p->asInteger() : 0, &child);
                }
            std::stable_sort(written.begin(), written.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            for (const auto& [unused, element] : written) {
                LayerElement e;
                e.width = kind.width;
                e.name = childText(*element, "Name");
                e.mapping = mappingOf(childText(*element, "MappingInformationType"));
                e.reference = referenceOf(childText(*element, "ReferenceInformationType"));
                // Width 1 with a value array means flags, which may be written as booleans or
                // integers, so they are read as integers and then widened to double.
                if (kind.direct != nullptr && kind.width == 1) {
                    std::vector<std::int64_t> flags;
                    if (!integers(o, *element, kind.direct, flags, true))
                        return false;
                    e.direct.assign(flags.begin(), flags.end());
                } else if (kind.direct != nullptr) {
                    if (!numbers(o, *element, kind.direct, e.direct))
                        return false;
                    // Drops an incomplete last entry: five UV values with width 2 leave four.
                    e.direct.resize(e.direct.size() / e.width * e.width);
                }
                if (kind.index != nullptr && !integers(o, *element, kind.index, e.index))
                    return false;
                kind.into->push_back(std::move(e));
            }
        }
        scene.allMeshes.push_back(std::move(mesh));
        // The map points at the mesh on the heap, so later growth of allMeshes does not disturb
        // it.
        meshesById.emplace(o.id, scene.allMeshes.back().get());
        return true;
    }

    // The fallback is applied per component: a property with only two values keeps the fallback
    // for the third. Callers pass 1 for scalings and 0 for everything else.
    Vec3 modelVector(const Object& model, std::string_view name, double fallback) const {
        Vec3 out{fallback, fallback, fallback};
        if (const Record* p = graph.findProperty(model, name)) {
            const std::vector<double> values = propertyNumbers(*p);
            for (std::size_t i = 0; i < 3 && i < values.size(); ++i)
                out[i] = values[i];
        }
        return out;
    }

    int modelInteger(const Object& model, std::string_view name, int fallback) const {
        if (const Record* p = graph.findProperty(model, name)) {
            const std::vector<double> values = propertyNumbers(*p);
            // Clamped before the cast, since converting a double outside the range of int is
            // undefined. NaN and infinity give the fallback.
            if (!values.empty() && std::isfinite(values[0]))
                return static_cast<int>(std::clamp(values[0], -1e6, 1e6));
        }
        return fallback;
    }

    Matrix localTransform(const Object& model) const {
        // T * Roff * Rp * Rpre * R * Rpost^-1 * Rp^-1 * Soff * Sp * S * Sp^-1; pre- and
        // post-rotations are always XYZ.
        const Vec3 rp = modelVector(model, "RotationPivot", 0);
        const Vec3 sp = modelVector(model, "ScalingPivot", 0);
        const Matrix post = Matrix::rotation(modelVector(model, "PostRotation", 0));
        // Matrix products do not commute, so the factors must keep this order. Each pivot is moved
        // in and back out around its rotation or scaling; with no rotation and unit scaling the
        // pairs cancel out. RotationOrder applies to Lcl Rotation alone.
        return Matrix::translation(modelVector(model, "Lcl Translation", 0)) *
               Matrix::translation(modelVector(model, "RotationOffset", 0)) * Matrix::translation(rp) *
               Matrix::rotation(modelVector(model, "PreRotation", 0)) *
               Matrix::rotation(modelVector(model, "Lcl Rotation", 0), modelInteger(model, "RotationOrder", 0)) *
               post.rotationInverse() * Matrix::translation({-rp[0], -rp[1], -rp[2]}) *
               Matrix::translation(modelVector(model, "ScalingOffset", 0)) * Matrix::translation(sp) *
               Matrix::scaling(modelVector(model, "Lcl Scaling", 1)) * Matrix::translation({-sp[0], -sp[1], -sp[2]});
    }

    // Kept apart from the node's global matrix, so child nodes do not inherit it.
    Matrix geometricTransform(const Object& model) const {
        return Matrix::translation(modelVector(model, "GeometricTranslation", 0)) *
               Matrix::rotation(modelVector(model, "GeometricRotation", 0)) *
               Matrix::scaling(modelVector(model, "GeometricScaling", 1));
    }

    static bool nonUniform(const Matrix& m) {
        const Vec3 s = m.axisScales();
        const double largest = std::max({s[0], s[1], s[2]});
        const double smallest = std::min({s[0], s[1], s[2]});
        // The tolerance is relative to the largest scale: 1000 and 1000.0000001 count as equal, 1
        // and 1.1 do not. All-zero scales count as uniform because the comparison is strict.
        return largest - smallest > 1e-9 * largest;
    }

    // Each text is kept once, so a problem met at many nodes leaves one note.
    void note(const std::string& text) {
        if (std::find(scene.notes.begin(), scene.notes.end(), text) == scene.notes.end())
            scene.notes.push_back(text);
    }

    void buildTree() {
        // A Model's parent is its first connection to a Model or to the scene (id 0).
        std::unordered_map<std::uint64_t, std::vector<const Object*>> childrenOf;
        // Ids of the models that already have a parent. Later connections of the same model are
        // ignored, which keeps the result a tree.
        std::unordered_set<std::uint64_t> placed;
        for (const Connection& c : graph.allConnections()) {
            // Connections to a named property do not take part in the hierarchy.
            if (!c.property.empty())
                continue;
            const Object* child = graph.find(c.child);
            if (child == nullptr || child->className != "Model" || placed.count(c.child) != 0)
                continue;
            const Object* parent = graph.find(c.parent);
            if (c.parent != 0 && (parent == nullptr || parent->className != "Model"))
                continue;
            placed.insert(c.child);
            childrenOf[c.parent].push_back(child);
        }

        auto root = std::make_unique<Node>();
        root->scene = &scene;
        root->nodeName = "RootNode";
        scene.nodes.push_back(std::move(root));
        struct Pending {
            Node* parent;
            const Object* model;
            std::size_t depth;
        };
        // Depth first in connection order; a parent cycle never connects to the scene, so each
        // node is met once.
        std::vector<Pending> stack;
        // Children go on the stack in reverse so that the first one is popped first. With A and B
        // under the root and C under A, the nodes are made in the order A, C, B.
        const auto pushChildren = [&](Node* parent, std::uint64_t id, std::size_t depth) {
            const auto it = childrenOf.find(id);
            if (it == childrenOf.end())
                return;
            // The root's children have depth 1, so a node at depth 1024 is kept and its children
            // are dropped along with everything below them.
            if (depth > MAX_NODE_DEPTH) {
                note("FBX decoder: node hierarchy cut at depth " + std::to_string(MAX_NODE_DEPTH));
                return;
            }
            for (auto child = it->second.rbegin(); child != it->second.rend(); ++child)
                stack.push_back({parent, *child, depth});
        };
        pushChildren(scene.nodes.front().get(), 0, 1);
        while (!stack.empty()) {
            // Taken as a copy, because pushChildren may reallocate the stack while the entry is
            // still needed.
            const Pending p = stack.back();
            stack.pop_back();
            Node* node = makeNode(*p.model, *p.parent);
            p.parent->nodeChildren.push_back(node);
            pushChildren(node, p.model->id, p.depth + 1);
        }
    }

    // Needs the parent's global matrix to be final, which holds because buildTree makes a parent
    // before its children.
    Node* makeNode(const Object& model, const Node& parent) {
        auto node = std::make_unique<Node>();
        node->scene = &scene;
        node->nodeName = model.name;
        node->id = model.id;
        // The global matrix is parent times local whatever the inherit type. For types other than
        // 1, the note is left only when the parent's axes are scaled unequally.
        const int inherit = modelInteger(model, "InheritType", 1);
        if (inherit != 1 && nonUniform(parent.global))
            note("FBX decoder: inherit type " + std::to_string(inherit) + " converted as RSrs");
        node->global = parent.global * localTransform(model);
        node->geometric = geometricTransform(model);
        for (const Object* o : graph.children(model.id)) {
            if (o->className == "Geometry" || o->className == "NodeAttribute") {
                NodeAttribute a;
                a.typeName = o->subclass;
                if (o->className == "Geometry" && o->subclass == "Mesh") {
                    a.type = NodeAttribute::MESH;
                    const auto mesh = meshesById.find(o->id);
                    a.mesh = mesh != meshesById.end() ? mesh->second : nullptr;
                } else if (o->subclass == "LodGroup") {
                    a.type = NodeAttribute::LOD_GROUP;
                } else if (o->subclass == "Null") {
                    a.type = NodeAttribute::NULL_NODE;
                }
                node->nodeAttributes.push_back(std::move(a));
            } else if (o->className == "Material") {
                node->nodeMaterials.push_back(scene.allMaterials.at(o->id).get());
            }
        }
        // A model marked as Null may come without an attribute object. It gets one here, so
        // readers of the attributes see the same type either way.
        if (node->nodeAttributes.empty() && model.subclass == "Null")
            node->nodeAttributes.push_back({NodeAttribute::NULL_NODE, "Null", nullptr});
        Node* raw = node.get();
        nodesById.emplace(model.id, raw);
        // Nodes are held by pointer, so raw stays valid in nodesById, nodeChildren and the stack
        // as the list grows.
        scene.nodes.push_back(std::move(node));
        return raw;
    }

    Scene& scene;
    const ObjectGraph& graph;
    const std::string& folder;
    std::string& reason;
    std::unordered_map<std::uint64_t, Mesh*> meshesById;
    std::unordered_map<std::uint64_t, Node*> nodesById;
};

bool importScene(Document document, const std::string& extractionFolder, Scene& scene, std::string& reason) {
    return SceneImport::import(std::move(document), extractionFolder, scene, reason);
}

} // namespace fbx
