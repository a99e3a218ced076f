#pragma once

#include "mox/API.h"

#include <cstddef>
#include <memory>
#include <ostream>
#include <string>

namespace moxx {

class Attributable;
class GenerateContext;
class BoundingBox;
class Geometry;
class Material;
class Mesh;
class Reports;
class ShapeIterator;
class Texture;
class TrimPlane;

// Readable text dumps of the runtime's content objects for developers of the runtime and of
// extension libraries. Numbers go through plain stream insertion, so the stream's own settings
// (by default 6 significant digits) decide their form.
namespace DebugUtils {

// One line per key in key order; keys of a type without a text form are left out and logged at
// debug level.
MOX_CORE_API void dump(std::wostream& out, const Attributable& attributes);
MOX_CORE_API void dump(std::wostream& out, const Mesh& mesh);
// The dump of every mesh, in order.
MOX_CORE_API void dump(std::wostream& out, const Geometry& geometry);
// The texture's URI text, or "<invalid>"; no line end.
MOX_CORE_API void dump(std::wostream& out, const Texture& texture);
MOX_CORE_API void dump(std::wostream& out, const Material& material);
// The flags as 1 or 0, the edge's two end points, then the plane's mesh (nothing for a view
// without mesh).
MOX_CORE_API void dump(std::wostream& out, const TrimPlane& plane);

// "[ (minX, maxX) (minY, maxY) (minZ, maxZ) ]", grouped per axis; no line end.
MOX_CORE_API std::ostream& operator<<(std::ostream& out, const BoundingBox& box);
MOX_CORE_API std::wostream& operator<<(std::wostream& out, const BoundingBox& box);
// "reports {\n", one line per non-empty list (bools, floats, strings), then "}".
MOX_CORE_API std::wostream& operator<<(std::wostream& out, const std::shared_ptr<Reports>& reports);

// Writes the shapes that the iterator hands out as a Graphviz digraph: one edge from parent to
// child and one node labelled with the id and the shape's reports per shape. The file name is
// written as UTF-8; an existing file is replaced. A file that cannot be opened or written gets
// nothing and nothing is reported; failures of the iterator propagate.
MOX_CORE_API void dump(ShapeIterator& shapes, const std::wstring& fileName);
// The same for the shape tree of one initial shape of the request, walked depth first; the first
// walk makes the context derive the tree. Bad indices and foreign contexts fail as the
// depth-first iterator does.
MOX_CORE_API void dump(GenerateContext& context, std::size_t initialShapeIndex, const std::wstring& fileName);

// A box geometry spanning the box: one mesh "BoundingBoxMesh", the asset named after name
// ("BoundingBoxAsset" when empty).
MOX_CORE_API std::shared_ptr<Geometry> toGeometry(const BoundingBox& box, const std::wstring& name);

} // namespace DebugUtils

} // namespace moxx
