#pragma once

// Forward declarations of the component classes, for headers (the processor's members) that pass
// component and mesh lists without needing the classes themselves.

#include <memory>
#include <vector>

namespace util {
class Mesh;
}

struct FaceTrimPlaneInputs;
struct PiecePlacement;
class Component;
class SingleComponent;
class GroupedComponent;

// The components of one operation in extraction order; a slot taken by the component split is
// left empty and every consumer skips empty slots.
using ComponentList = std::vector<std::unique_ptr<Component>>;
// The private scope-space copies of a shape's meshes that components point into.
using ComponentMeshList = std::vector<std::unique_ptr<util::Mesh>>;
