/*
 * Sets up a processor whose current shape carries a chosen material and geometry, so that tests
 * can call material functions on it directly. The runner member owns the processor and must
 * outlive what p() returns.
 */
#pragma once

#include "shape/Shape.h"
#include "testsupport/RuleRunner.h"
#include "util/materials/BuiltinMaterial.h"
#include "util/materials/Shader.h"
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/Mesh.h"

#include <memory>

namespace materialtest {

inline std::uint64_t key(std::uint64_t row) {
    return util::coreShaderKeyIndexTable[row];
}

// No attribute is flagged as set here, so whatever a changed-only listing shows comes from the
// test's own setter calls.
inline util::Material plain() {
    return util::Material(util::Shader::getEmptyShader());
}

inline const char* const EMPTY_RULE = "class R\ncompiler-version 1.16\npool rule:Start()V\nmethod Start ()V\n"
                                      "  is-rule\n  code\n    return\n  end\nend\n";

// A processor whose current shape holds `own` over one triangle whose mesh has `meshMaterial`,
// or over a geometry without meshes when that is null.
struct MaterialShape {
    testsupport::RuleRunner runner{EMPTY_RULE};
    MaterialShape(const util::Material& own, const util::Material* meshMaterial) {
        // The shape is finished before it is pushed: the move hands it to the stack and leaves
        // this pointer null, so geometry and material must be assigned first.
        auto shape = std::make_unique<Shape>(runner.shape, false);
        CoreGeometry::MeshList meshes;
        if (meshMaterial != nullptr)
            meshes.push_back(std::make_unique<util::Mesh>(util::Mesh::VertexList{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}},
                                                          util::Mesh::Polygon(util::Mesh::IndexList{0, 1, 2}),
                                                          *meshMaterial));
        shape->setGeometry(CoreGeometryRef(new CoreGeometry("g", std::move(meshes))));
        shape->material = own;
        runner.processor.shapeStack.push_back(std::move(shape));
    }
    Processor& p() { return runner.processor; }
};

} // namespace materialtest
