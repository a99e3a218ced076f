#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fbx {

class Node;

// One layer element of a mesh: how its values map onto the mesh and its direct and index arrays.
struct LayerElement {
    enum Mapping { NONE = 0, BY_CONTROL_POINT = 1, BY_POLYGON_VERTEX = 2, BY_POLYGON = 3, BY_EDGE = 4, ALL_SAME = 5 };
    enum Reference { DIRECT = 0, INDEX_TO_DIRECT = 2 };

    int mapping = NONE;
    int reference = DIRECT;
    std::string name;           // the UV set name of UV elements
    std::size_t width = 1;      // values per direct entry: 3 normals, 2 UVs, 1 holes
    std::vector<double> direct; // width values per entry
    std::vector<std::int64_t> index;

    std::size_t directCount() const { return direct.size() / width; }
    // Entry i of the direct array into out (width values); zeros outside the array.
    void directAt(std::size_t i, double* out) const;
    // Entry i of the index array; 0 outside it.
    std::int64_t indexAt(std::size_t i) const;
};

class Mesh {
public:
    std::uint64_t uniqueId() const { return id; }
    const std::string& name() const { return meshName; }

    // Control points as x, y, z triples.
    std::size_t controlPointCount() const { return points.size() / 3; }
    const std::vector<double>& controlPoints() const { return points; }
    std::size_t polygonCount() const { return starts.empty() ? 0 : starts.size() - 1; }
    std::size_t polygonSize(std::size_t polygon) const { return starts[polygon + 1] - starts[polygon]; }
    // The control point of a polygon's corner, as written (it may lie outside the control points).
    std::int64_t polygonVertex(std::size_t polygon, std::size_t corner) const {
        return corners[starts[polygon] + corner];
    }
    // The first node the mesh is attached to, or null.
    const Node* firstNode() const { return node; }

    const std::vector<LayerElement>& normals() const { return normalElements; }
    const std::vector<LayerElement>& uvs() const { return uvElements; }
    const std::vector<LayerElement>& materials() const { return materialElements; }
    const std::vector<LayerElement>& holes() const { return holeElements; }
    std::vector<std::string> uvSetNames() const;

    // A corner's value of the first normal element / of the UV element of that set name. False
    // when the element is missing or its mapping gives no value per corner; an index of -1 in an
    // index-to-direct UV element is "unmapped" (false, unmapped set).
    bool polygonVertexNormal(std::size_t polygon, std::size_t corner, double out[3]) const;
    bool polygonVertexUV(std::size_t polygon, std::size_t corner, const std::string& uvSet, double out[2],
                         bool& unmapped) const;

private:
    friend class SceneImport;
    bool valueAt(const LayerElement& e, std::size_t polygon, std::size_t corner, double* out, bool& unmapped) const;

    std::uint64_t id = 0;
    std::string meshName;
    std::vector<double> points;
    std::vector<std::int64_t> corners;
    std::vector<std::size_t> starts; // polygon j has the corners starts[j] .. starts[j + 1]
    const Node* node = nullptr;
    std::vector<LayerElement> normalElements, uvElements, materialElements, holeElements;
};

} // namespace fbx
