#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Shape;
namespace moxx {
class InitialShape;
}

// The root shape on an initial shape's geometry, moved to its centroid (returned in offset): on a
// lot frame for one face, else on the geometry's scope. Clean-up messages are appended to
// warnings; with edgeIndexMap, the edge each cleaned edge came from.
std::unique_ptr<Shape> createRootShape(const moxx::InitialShape& initialShape, double offset[3], std::wstring& warnings,
                                       std::vector<std::uint32_t>* edgeIndexMap);
