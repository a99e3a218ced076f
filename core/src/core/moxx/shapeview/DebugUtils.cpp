/*
 * Writes attributes, meshes, materials, trim planes, boxes and reports as readable text, and a
 * walk over shapes as a Graphviz digraph. The dump overloads build on each other: a geometry dumps
 * its meshes, a material dumps itself as plain attributes before adding its textures, and a trim
 * plane ends with its mesh. The graph dump prints the reports of a shape through the stream
 * operator defined here and escapes that text for the node label. toGeometry instead turns a
 * bounding box into a cube geometry.
 */
#include "moxx/DebugUtils.h"

#include "core/moxx/geometry/GeometryImpl.h"
#include "moxx/Attributable.h"
#include "moxx/BoundingBox.h"
#include "moxx/Geometry.h"
#include "moxx/LogFormatter.h"
#include "moxx/Material.h"
#include "moxx/Mesh.h"
#include "moxx/Reports.h"
#include "moxx/Shader.h"
#include "moxx/Shape.h"
#include "moxx/ShapeIterator.h"
#include "moxx/Texture.h"
#include "moxx/TrimPlane.h"
#include "moxx/URI.h"
#include "util/mesh/BasicCubeMesh.h"
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/CoreGeometryRef.h"
#include "util/common/StringUtils.h"

#include <cstdint>
#include <fstream>
#include <sstream>
#include <vector>

namespace moxx::DebugUtils {

namespace {

// "(n) [ ]" or "(n) [ a, b, c ]".
void writeCoords(std::wostream& out, const std::vector<double>& values) {
    // The count is that of single numbers, not of points: two points with three coordinates each
    // start with "(6)".
    out << L"(" << values.size() << L") ";
    if (values.empty()) {
        out << L"[ ]";
        return;
    }
    out << L"[ ";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            out << L", ";
        out << values[i];
    }
    out << L" ]";
}

// Completes a line that the caller began with the key. writeOne does the printing itself, so it
// must write to the same stream as out. The ints 1 and 2 give " : PT_INT_ARRAY[2] = [ 1 2 ]", an
// empty array gives "[0] = [ ]".
template <typename Values, typename WriteOne>
void writeArray(std::wostream& out, const wchar_t* typeName, const Values& values, WriteOne writeOne) {
    out << L" : " << typeName << L"[" << values.size() << L"] = [ ";
    for (const auto& v : values) {
        writeOne(v);
        out << L" ";
    }
    out << L"]\n";
}

// One body serves narrow and wide streams because the literals are passed in. Values are paired
// per axis, not per corner: a box from (0, 1, 2) to (3, 4, 5) prints as "[ (0, 3) (1, 4) (2, 5)
// ]". Both vectors need three elements, otherwise at() throws after part of the text is out.
template <typename Stream, typename Char>
Stream& writeBox(Stream& out, const BoundingBox& box, const Char* open, const Char* separator, const Char* between,
                 const Char* close) {
    const std::vector<double>& min = box.getMin();
    const std::vector<double>& max = box.getMax();
    out << open;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        if (axis > 0)
            out << between;
        out << min.at(axis) << separator << max.at(axis);
    }
    out << close;
    return out;
}

// Graphviz label text: quotes and backslashes escaped, line ends as the label line break "\n".
std::wstring toLabel(const std::wstring& text) {
    std::wstring label;
    label.reserve(text.size());
    for (wchar_t c : text) {
        // A quote would end the label early and a lone backslash would start an escape, so a"b
        // becomes a\"b.
        if (c == L'"' || c == L'\\') {
            label += L'\\';
            label += c;
        } else if (c == L'\n') {
            label += L"\\n";
        } else {
            label += c;
        }
    }
    return label;
}

} // namespace

void dump(std::wostream& out, const Attributable& attributes) {
    for (const std::wstring& key : attributes.getKeys()) {
        const std::uint8_t type = attributes.getType(key);
        switch (type) {
        case Attributable::PT_STRING: out << key << L" : PT_STRING = " << attributes.getString(key) << L"\n"; break;
        case Attributable::PT_FLOAT: out << key << L" : PT_FLOAT = " << attributes.getFloat(key) << L"\n"; break;
        case Attributable::PT_BOOL:
            out << key << L" : PT_BOOL = " << (attributes.getBool(key) ? L"true" : L"false") << L"\n";
            break;
        case Attributable::PT_INT: out << key << L" : PT_INT = " << attributes.getInt(key) << L"\n"; break;
        case Attributable::PT_STRING_ARRAY:
            out << key;
            writeArray(out, L"PT_STRING_ARRAY", attributes.getStringArray(key),
                       [&out](const std::wstring& v) { out << v; });
            break;
        case Attributable::PT_FLOAT_ARRAY:
            out << key;
            writeArray(out, L"PT_FLOAT_ARRAY", attributes.getFloatArray(key), [&out](double v) { out << v; });
            break;
        case Attributable::PT_BOOL_ARRAY:
            out << key;
            writeArray(out, L"PT_BOOL_ARRAY", attributes.getBoolArray(key),
                       [&out](std::uint8_t v) { out << (v ? L"true" : L"false"); });
            break;
        case Attributable::PT_INT_ARRAY:
            out << key;
            writeArray(out, L"PT_INT_ARRAY", attributes.getIntArray(key), [&out](std::int32_t v) { out << v; });
            break;
        default:
            // A type without a case leaves no trace in out, only this log line. The cast to int
            // makes the type print as a number instead of a character.
            LogDebug("DebugUtils::dump(): ignored atttribute '%s' with type %d") % key % static_cast<int>(type);
            break;
        }
    }
}

void dump(std::wostream& out, const Mesh& mesh) {
    out << L"Mesh '" << mesh.getName() << L"'" << L"\n";
    out << L"    faceCount    : " << mesh.getFaceCount() << L"\n";
    out << L"    vertexCoords : ";
    writeCoords(out, mesh.getVertexCoords());
    out << L"\n";
    out << L"    normalCoords : ";
    writeCoords(out, mesh.getVertexNormalsCoords());
    out << L"\n";
    for (std::size_t set = 0; set < mesh.getUVSetsCount(); ++set) {
        const std::vector<double>& uvs = mesh.getUVCoords(set);
        // Empty sets are skipped but the numbering stays that of the mesh, so uvCoords(0) may be
        // followed by uvCoords(2).
        if (uvs.empty())
            continue;
        out << L"    uvCoords(" << set << L") : ";
        writeCoords(out, uvs);
        out << L"\n";
    }
}

void dump(std::wostream& out, const Geometry& geometry) {
    for (const std::shared_ptr<Mesh>& mesh : geometry.getMeshes())
        dump(out, *mesh);
}

void dump(std::wostream& out, const Texture& texture) {
    if (texture.isValid())
        out << texture.getURI()->getWideString();
    else
        out << L"<invalid>";
}

void dump(std::wostream& out, const Material& material) {
    out << L"Material, name = '" << material.name() << L"'" << L"\n";
    // The cast selects the Attributable overload; without it this call would pick the Material
    // overload again and recurse without end.
    dump(out, static_cast<const Attributable&>(material));
    // The keys come from the shader, their types and values from the material. Only the two
    // texture types are written here, as the attribute dump above has no case for them.
    for (const std::wstring& key : material.getShader()->getKeys()) {
        const std::uint8_t type = material.getType(key);
        if (type == Material::PT_TEXTURE) {
            out << key << L" : PT_TEXTURE = ";
            // A null texture leaves the value blank, but the line is still ended below.
            if (const std::shared_ptr<Texture> texture = material.getTexture(key))
                dump(out, *texture);
            out << L"\n";
        } else if (type == Material::PT_TEXTURE_ARRAY) {
            out << key << L" : PT_TEXTURE_ARRAY = [ ";
            for (const std::shared_ptr<Texture>& texture : material.getTextureArray(key)) {
                if (texture)
                    dump(out, *texture);
                out << L" ";
            }
            out << L"]\n";
        }
    }
}

void dump(std::wostream& out, const TrimPlane& plane) {
    const std::vector<double>& edge = plane.getOrigEdgeCoords();
    out << L"TrimPlane, isHorizontal = " << (plane.isHorizontal() ? 1 : 0) << L", isVertical = "
        << (plane.isVertical() ? 1 : 0) << L", isLimited = " << (plane.isLimited() ? 1 : 0) << L", orig edge: (";
    // The edge is two points in six numbers, and index 3 opens the second one: 1 to 6 print as (1,
    // 2, 3) - (4, 5, 6). Fewer than six numbers make at() throw.
    for (std::size_t i = 0; i < 6; ++i) {
        if (i == 3)
            out << L") - (";
        else if (i > 0)
            out << L", ";
        out << edge.at(i);
    }
    out << L")" << L", mesh = ";
    // getMesh only hands out the view's one shared mesh; the view does not change.
    if (const std::shared_ptr<Mesh> mesh = const_cast<TrimPlane&>(plane).getMesh())
        dump(out, *mesh);
}

std::ostream& operator<<(std::ostream& out, const BoundingBox& box) {
    return writeBox(out, box, "[ (", ", ", ") (", ") ]");
}

std::wostream& operator<<(std::wostream& out, const BoundingBox& box) {
    return writeBox(out, box, L"[ (", L", ", L") (", L") ]");
}

// A null pointer prints the same bare frame as reports without entries, and an empty list gets no
// line. Keys and string values are held by pointer and dereferenced here, so none of them may be
// null.
std::wostream& operator<<(std::wostream& out, const std::shared_ptr<Reports>& reports) {
    out << L"reports {\n";
    if (reports) {
        if (!reports->bools.empty()) {
            out << L"   bools  : [";
            for (const auto& [key, value] : reports->bools)
                out << L" (" << *key << L" = " << (value ? 1 : 0) << L") ";
            out << L"]\n";
        }
        if (!reports->floats.empty()) {
            out << L"   floats : [";
            for (const auto& [key, value] : reports->floats)
                out << L" (" << *key << L" = " << value << L") ";
            out << L"]\n";
        }
        if (!reports->strings.empty()) {
            out << L"   strings: [";
            for (const auto& [key, value] : reports->strings)
                out << L" (" << *key << L" = " << *value << L") ";
            out << L"]\n";
        }
    }
    out << L"}";
    return out;
}

// Uses up the iterator: the walk starts where it stands and goes on until getNext returns null.
// Each shape gives an edge from its parent and a node line with its label.
void dump(ShapeIterator& shapes, const std::wstring& fileName) {
    std::ofstream file(util::StringUtils::toUTF8(fileName), std::ios::out | std::ios::trunc);
    file << "digraph {\n";
    while (const std::shared_ptr<Shape> shape = shapes.getNext()) {
        // Both IDs go through the same cast, so an edge and its node line agree on the name; -1
        // would appear as 4294967295. A ShapeImpl without a parent reports parent 0, so a root
        // hangs below node 0.
        const std::uint32_t id = static_cast<std::uint32_t>(shape->getID());
        const std::uint32_t parent = static_cast<std::uint32_t>(shape->getParentID());
        file << parent << " -> " << id << ";\n";

        std::wostringstream text;
        // Streaming the shared pointer picks the Reports operator above, not the standard one,
        // which would print an address.
        text << std::make_shared<Reports>(shape->getBoolReports(), shape->getFloatReports(), shape->getStringReports());
        // The break after the ID is written already escaped, so only the report text goes through
        // toLabel. Without that step a quote in a report would end the label.
        file << id << " [label=\"" << id << "\\n" << util::StringUtils::toUTF8(toLabel(text.str())) << "\"];\n";
    }
    file << "}\n";
}

void dump(GenerateContext& context, std::size_t initialShapeIndex, const std::wstring& fileName) {
    const std::shared_ptr<DepthFirstIterator> shapes = DepthFirstIterator::create(context, initialShapeIndex);
    dump(*shapes, fileName);
}

// Size and position travel separately: the cube is scaled to the extents, and the box minimum is
// passed on as the offset. A box from (1, 2, 3) to (4, 6, 8) gives extents 3, 4, 5 and offset (1,
// 2, 3). An empty name falls back to a fixed asset name.
std::shared_ptr<Geometry> toGeometry(const BoundingBox& box, const std::wstring& name) {
    const std::string assetName = name.empty() ? std::string("BoundingBoxAsset") : util::StringUtils::toUTF8(name);
    const std::vector<double>& min = box.getMin();
    const std::vector<double>& max = box.getMax();
    // The difference is taken in double and narrowed afterwards, so a small box far from the
    // origin keeps its size.
    const float extent[3] = {float(max.at(0) - min.at(0)), float(max.at(1) - min.at(1)), float(max.at(2) - min.at(2))};
    // The unit cube's corners scaled per axis; its axis-aligned face normals stay as they are.
    util::Mesh::VertexList corners = util::unitCubeTemplate().vertices;
    for (auto& v : corners)
        for (int axis = 0; axis < 3; ++axis)
            v[axis] *= extent[axis];
    auto mesh = std::make_unique<util::Mesh>("BoundingBoxMesh", corners, util::unitCubeTemplate().faces);
    CoreGeometryRef core(new CoreGeometry(assetName, std::move(mesh)));
    const double offset[3] = {min.at(0), min.at(1), min.at(2)};
    return createGeometryFromCoreGeometry(core, std::vector<TextureRegionRecords>(1), offset, nullptr);
}

} // namespace moxx::DebugUtils
