/*
 * Looks up the value that a layer element gives to one corner of a polygon. The normal and UV
 * queries choose an element and pass it to valueAt, which turns the corner into an entry number by
 * the mapping, sends that through the index array if the element has one, and reads the direct
 * array.
 */
#include "fbx/file/Mesh.h"

#include <algorithm>
#include <limits>

namespace fbx {

void LayerElement::directAt(std::size_t i, double* out) const {
    // The test comes before the multiplication, so even the largest size_t is a harmless entry
    // number that yields zeros.
    const bool inside = i < directCount();
    for (std::size_t k = 0; k < width; ++k)
        out[k] = inside ? direct[i * width + k] : 0.0;
}

std::int64_t LayerElement::indexAt(std::size_t i) const {
    return i < index.size() ? index[i] : 0;
}

std::vector<std::string> Mesh::uvSetNames() const {
    std::vector<std::string> names;
    names.reserve(uvElements.size());
    for (const LayerElement& e : uvElements)
        names.push_back(e.name);
    return names;
}

bool Mesh::valueAt(const LayerElement& e, std::size_t polygon, std::size_t corner, double* out, bool& unmapped) const {
    unmapped = false;
    if (polygon >= polygonCount() || corner >= polygonSize(polygon))
        return false;
    std::size_t i = 0;
    switch (e.mapping) {
    case LayerElement::BY_CONTROL_POINT: {
        const std::int64_t v = polygonVertex(polygon, corner);
        // A negative control point becomes a number outside every array. A direct element then
        // gives zeros, while an indexed one reads index 0 and so direct entry 0.
        i = v < 0 ? std::numeric_limits<std::size_t>::max() : static_cast<std::size_t>(v);
        break;
    }
    // With starts {0, 4, 7}, corner 2 of polygon 1 is entry 6.
    case LayerElement::BY_POLYGON_VERTEX: i = starts[polygon] + corner; break;
    case LayerElement::BY_POLYGON: i = polygon; break;
    case LayerElement::ALL_SAME: i = 0; break;
    default: return false;
    }
    if (e.reference == LayerElement::INDEX_TO_DIRECT) {
        const std::int64_t direct = e.indexAt(i);
        // Only -1 means unmapped; other negative indices succeed with zeros.
        if (direct == -1) {
            unmapped = true;
            return false;
        }
        i = direct < 0 ? std::numeric_limits<std::size_t>::max() : static_cast<std::size_t>(direct);
    }
    e.directAt(i, out);
    return true;
}

bool Mesh::polygonVertexNormal(std::size_t polygon, std::size_t corner, double out[3]) const {
    bool unmapped = false;
    // The unmapped flag is dropped here, so an index of -1 looks like a missing normal. The
    // element's width must not exceed the 3 values out can hold.
    return !normalElements.empty() && valueAt(normalElements[0], polygon, corner, out, unmapped);
}

bool Mesh::polygonVertexUV(std::size_t polygon, std::size_t corner, const std::string& uvSet, double out[2],
                           bool& unmapped) const {
    unmapped = false;
    // If several sets share a name, the first one answers.
    const auto e = std::find_if(uvElements.begin(), uvElements.end(),
                                [&](const LayerElement& element) { return element.name == uvSet; });
    return e != uvElements.end() && valueAt(*e, polygon, corner, out, unmapped);
}

} // namespace fbx
