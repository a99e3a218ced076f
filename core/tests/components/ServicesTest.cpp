// The component services of the processor (selection of one component, face components of the
// current shape with their normals, their area, whether any matches), the current rule name,
// component meshes of a shape, group successors, and the edge-use counts they rest on.
#include "ComponentFixtures.h"

#include "shape/Shape.h"
#include "testsupport/CapturingLogHandler.h"
#include "testsupport/RuleRunner.h"
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/EdgeCounts.h"
#include "values/CallFrame.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using namespace comptest;

const std::string RULES = "class T\npool rule:Lot$Building()V\n"
                          "method public static Lot$Building ()V\n  is-rule\n  code\n    return\n  end\nend\n";

// A processor running "Lot$Building" on a shape with the given geometry and scope size.
struct Running {
    Running(std::unique_ptr<Mesh> mesh, V3 size) : runner(RULES) {
        auto shape = std::make_unique<Shape>();
        shape->setGeometry(CoreGeometryRef(new CoreGeometry("g", std::move(mesh))));
        shape->scopeSize = size;
        shape->ruleIndex = runner.method("Lot$Building").cpIndex;
        runner.processor.predecessorShape = shape.get();
        runner.processor.shapeStack.push_back(std::move(shape));
        auto frame = std::make_unique<CallFrame>();
        frame->method = &runner.method("Lot$Building");
        runner.processor.frameStack.push_back(std::move(frame));
    }
    ~Running() {
        runner.processor.frameStack.clear();
        runner.processor.predecessorShape = nullptr;
        runner.processor.shapeStack.clear();
    }
    Processor& p() { return runner.processor; }
    Shape& shape() { return *runner.processor.shapeStack.back(); }

    testsupport::RuleRunner runner;
};

std::int32_t sel(Comp c) {
    return static_cast<std::int32_t>(c);
}

TEST(ComponentServices, CurrentRuleName) {
    Running r(quad(), V3(1, 0, 1));
    EXPECT_EQ(r.p().getCurrentRuleName(), "Lot$Building()V");
    const Shape* predecessor = r.p().predecessorShape;
    r.p().predecessorShape = nullptr;
    EXPECT_EQ(r.p().getCurrentRuleName(), "");
    r.p().predecessorShape = predecessor;
}

TEST(ComponentServices, AreaAndAnyMatchOfFaceComponents) {
    // 4 x 4 with a 2 x 2 hole, placed in a scope of the same size.
    Running holed(quadWithHole(), V3(4, 0, 4));
    EXPECT_DOUBLE_EQ(holed.p().componentArea(sel(Comp::top)), 12.0);
    EXPECT_DOUBLE_EQ(holed.p().componentArea(sel(Comp::all)), 12.0);
    EXPECT_DOUBLE_EQ(holed.p().componentArea(sel(Comp::bottom)), 0.0);
    EXPECT_TRUE(holed.p().anyComponentMatches(sel(Comp::top)));
    EXPECT_FALSE(holed.p().anyComponentMatches(sel(Comp::side)));

    // The scope size scales the copies: a unit cube in a 2 x 3 x 4 scope.
    Running box(cube8(), V3(2, 3, 4));
    EXPECT_DOUBLE_EQ(box.p().componentArea(sel(Comp::top)), 8.0);
    EXPECT_DOUBLE_EQ(box.p().componentArea(sel(Comp::side)), 2 * (6.0 + 12.0));

    // Polylines count only where non-face meshes are asked for: any-match yes, area no.
    auto lines = std::make_unique<Mesh>("lines", Mesh::VertexList{{0, 0, 0}, {1, 0, 0}},
                                        Mesh::PolygonList{Mesh::Polygon(0u, 1u, V3(0, 1, 0))}, Mesh::PolygonList{},
                                        util::Material(util::Shader::getEmptyShader()));
    Running edges(std::move(lines), V3(1, 0, 0));
    EXPECT_TRUE(edges.p().anyComponentMatches(sel(Comp::all)));
    EXPECT_DOUBLE_EQ(edges.p().componentArea(sel(Comp::all)), 0.0);
}

TEST(ComponentServices, NormalsOnlyWhereTheSelectorNeedsThem) {
    Running r(quad(), V3(1, 0, 1));
    r.shape().pivotOrientation = V3(90, 0, 0);                                                  // scope +y is object +z
    r.runner.context->initialShapeRotationMatrix = util::Matrix<float>::makeRotation(0, 90, 0); // object +z is world +x
    struct Case {
        Comp selector;
        bool objectSet, worldSet;
    } cases[] = {{Comp::top, false, false},
                 {Comp::object_front, true, false},
                 {Comp::street_front, true, false},
                 {Comp::world_east, false, true}};
    for (const Case& c : cases) {
        ComponentMeshList meshes;
        ComponentList faces;
        r.p().collectFaceComponents(sel(c.selector), faces, meshes, false);
        ASSERT_EQ(faces.size(), 1u);
        const SingleComponent& f = single(faces, 0);
        EXPECT_EQ(f.objectNormal == V3(), !c.objectSet) << sel(c.selector);
        EXPECT_EQ(f.worldNormal == V3(), !c.worldSet) << sel(c.selector);
        if (c.objectSet) {
            EXPECT_NEAR(f.objectNormal.z, 1.f, 1e-6f);
        }
        if (c.worldSet) {
            EXPECT_NEAR(f.worldNormal.x, 1.f, 1e-6f);
        }
    }
    EXPECT_TRUE(r.p().anyComponentMatches(sel(Comp::object_front)));
    EXPECT_FALSE(r.p().anyComponentMatches(sel(Comp::object_top)));
    EXPECT_TRUE(r.p().anyComponentMatches(sel(Comp::world_east)));
    EXPECT_FALSE(r.p().anyComponentMatches(sel(Comp::world_south)));

    // Without geometry elements the outputs are left as they are.
    Running empty(std::make_unique<Mesh>("empty"), V3(1, 1, 1));
    ComponentMeshList meshes;
    meshes.push_back(std::make_unique<Mesh>("kept"));
    ComponentList faces;
    empty.p().collectFaceComponents(sel(Comp::all), faces, meshes, true);
    EXPECT_EQ(meshes.size(), 1u);
    EXPECT_TRUE(faces.empty());
}

TEST(ComponentServices, SelectComponentMergesOrMakesSuccessors) {
    // A quad with a repeated corner: its face edge 2 has length 0.
    Running r(faceMesh({{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}}, {face({0, 1, 2, 2, 3})}), V3(1, 0, 1));
    testsupport::CapturingLogHandler log;
    ComponentMeshList meshes;
    r.shape().getComponentMeshes(meshes);
    ComponentList components, merged;
    extractFaceEdgeComponents(*meshes[0], components, false);
    ASSERT_EQ(components.size(), 5u);
    std::vector<std::unique_ptr<Shape>> successors;

    EXPECT_TRUE(r.p().selectComponent(r.shape(), components, 0, true, merged, successors, 12, nullptr));
    EXPECT_EQ(components[0], nullptr);
    EXPECT_EQ(merged.size(), 1u);
    EXPECT_FALSE(r.p().selectComponent(r.shape(), components, 0, true, merged, successors, 12, nullptr));

    EXPECT_TRUE(r.p().selectComponent(r.shape(), components, 1, false, merged, successors, 7, nullptr));
    ASSERT_EQ(successors.size(), 1u);
    EXPECT_EQ(successors[0]->compSel, 7);
    EXPECT_FLOAT_EQ(successors[0]->scopeSize.x, 1.f);
    EXPECT_EQ(components[1], nullptr);
    EXPECT_TRUE(log.messages().empty());

    // The zero-length edge is refused: no successor, the warning, the slot emptied.
    EXPECT_FALSE(r.p().selectComponent(r.shape(), components, 2, false, merged, successors, 0, nullptr));
    EXPECT_EQ(successors.size(), 1u);
    EXPECT_EQ(components[2], nullptr);
    const std::vector<std::wstring> messages = log.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(L"Rule 'Lot$Building()V' InitialShape '<?>': illegal component geometry, no shape "
                               L"created."),
              std::wstring::npos);
    components.clear();
    merged.clear();
}

TEST(ComponentServices, ComponentMeshesOfAShape) {
    Running r(cube8(), V3(2, 3, 4));
    r.shape().geometry->meshes.push_back(std::make_unique<Mesh>("empty"));
    ComponentMeshList meshes;
    meshes.push_back(std::make_unique<Mesh>("stale"));
    r.shape().getComponentMeshes(meshes);
    ASSERT_EQ(meshes.size(), 2u); // the empty mesh is copied too
    const util::AABB<float>& box = meshes[0]->getBoundingBox();
    EXPECT_EQ(box.min, V3(0, 0, 0));
    EXPECT_EQ(box.max, V3(2, 3, 4));
    // Copies: the shape's own meshes are not touched.
    EXPECT_NE(meshes[0].get(), r.shape().geometry->meshes[0].get());
    EXPECT_EQ(r.shape().geometry->meshes[0]->getBoundingBox().max, V3(1, 1, 1));

    Running empty(std::make_unique<Mesh>("empty"), V3(1, 1, 1));
    empty.shape().getComponentMeshes(meshes);
    EXPECT_TRUE(meshes.empty());
}

TEST(ComponentServices, GroupSuccessors) {
    Running r(cube8(), V3(2, 3, 4));
    r.shape().scopeTranslation = V3(10, 0, 0);
    ComponentMeshList meshes;
    r.shape().getComponentMeshes(meshes);
    ComponentList faces;
    extractFaceComponents(*meshes[0], faces, false, false);
    GroupedComponent top;
    top.addMember(std::move(faces[3])); // y = 3 in scope space
    const std::uint32_t seedBefore = r.shape().random.state;
    std::unique_ptr<Shape> s = top.createShape(r.shape(), nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(top.members.empty());
    EXPECT_NE(r.shape().random.state, seedBefore); // a successor seed was drawn
    EXPECT_EQ(s->geometry->name, "from comp split");
    ASSERT_EQ(s->geometry->meshes.size(), 1u);
    EXPECT_EQ(s->geometry->meshes[0]->faces.size(), 1u);
    // Aligned to the face with z up: the scope lies in the face, its z extent is 0.
    EXPECT_EQ(s->scopeSize.z, 0.f);
    EXPECT_FLOAT_EQ(std::fabs(s->scopeSize.x * s->scopeSize.y), 8.f);

    // An empty group keeps the current scope and pivot instead of fitting an empty box.
    GroupedComponent none;
    std::unique_ptr<Shape> e = none.createShape(r.shape(), nullptr);
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(e->hasGeometryElements());
    EXPECT_EQ(e->scopeSize, r.shape().scopeSize);
    EXPECT_EQ(e->scopeTranslation, r.shape().scopeTranslation);
    EXPECT_EQ(e->pivotPosition, r.shape().pivotPosition);
}

TEST(EdgeUseCounts, HeldMapOutlivesInvalidation) {
    std::unique_ptr<Mesh> mesh = cube8();
    const std::shared_ptr<const util::EdgeUseMap> held = mesh->getEdgeUseCounts();
    EXPECT_EQ(held, mesh->getEdgeUseCounts()); // built once
    mesh->faces.pop_back();
    mesh->invalidateCaches();
    // The holder still reads the map it was given, unchanged.
    ASSERT_EQ(held->size(), 12u);
    for (const auto& [key, count] : *held)
        EXPECT_EQ(count, 2u);
    const std::shared_ptr<const util::EdgeUseMap> fresh = mesh->getEdgeUseCounts();
    EXPECT_NE(fresh, held);
    std::size_t open = 0;
    for (const auto& [key, count] : *fresh)
        open += count == 1;
    EXPECT_EQ(open, 4u);

    // Readers on other threads while the caches are dropped over and over (meaningful under the
    // sanitizers: a reader never touches a freed map).
    std::atomic<bool> stop{false};
    std::atomic<std::size_t> badReads{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            while (!stop) {
                const std::shared_ptr<const util::EdgeUseMap> counts = mesh->getEdgeUseCounts();
                if (counts->size() != 12u)
                    ++badReads;
            }
        });
    for (int i = 0; i < 2000; ++i)
        mesh->invalidateCaches();
    stop = true;
    for (std::thread& t : readers)
        t.join();
    EXPECT_EQ(badReads, 0u);
}

TEST(EdgeUseCounts, FaceHasOpenEdge) {
    const util::EdgeUseMap counts = util::countUndirectedEdges({face({0, 1, 2}), face({0, 2, 3})});
    EXPECT_TRUE(util::faceHasOpenEdge(counts, {0, 1, 2}));
    EXPECT_FALSE(util::faceHasOpenEdge(counts, {}));
    EXPECT_FALSE(util::faceHasOpenEdge(counts, {0, 2}));    // 0-2 twice, 2-0 twice
    EXPECT_FALSE(util::faceHasOpenEdge(counts, {7, 8, 9})); // pairs missing from the map do not count
    EXPECT_TRUE(util::faceHasOpenEdge(counts, {3, 0}));     // the closing pair 0-3 is used once
}

} // namespace
