/*
 * Builds COLLADAFW objects in code, hands them to OCDAEImportWriter and checks either the geometry
 * it builds or the text of its warnings. WriterRun owns one mesh, one visual scene and one writer:
 * a test adds faces with polygons, then calls run, which takes the writer through the collect pass
 * and the build pass and returns the geometry. The effect, image and spline tests set up a writer
 * of their own, set its pass by hand and compare collectWarnings with the full expected text.
 */
#include "ColladaSupport.h"

#include "collada/OCDAEImportWriter.h"
#include "moxx/GeometryBuilder.h"

#include <iostream> // the loader's headers use std::cerr without including it

#include <COLLADAFWEffect.h>
#include <COLLADAFWEffectCommon.h>
#include <COLLADAFWImage.h>
#include <COLLADAFWInstanceGeometry.h>
#include <COLLADAFWInstanceVisualScene.h>
#include <COLLADAFWMesh.h>
#include <COLLADAFWNode.h>
#include <COLLADAFWPolygons.h>
#include <COLLADAFWScene.h>
#include <COLLADAFWSpline.h>
#include <COLLADAFWVisualScene.h>

#include <gtest/gtest.h>

namespace {

using namespace codecstest;
namespace fw = COLLADAFW;

// Drives the writer with framework objects made here, for shapes the loader never delivers from
// a document.
struct WriterRun {
    // Must stay declared before mesh, which is initialised from it. The constructor gives the same
    // id to the node's instance, and that is what ties the instance to the mesh.
    const fw::UniqueId meshId{fw::COLLADA_TYPE::MESH, 1, 0};
    fw::Mesh mesh{meshId};
    fw::VisualScene scene{fw::UniqueId(fw::COLLADA_TYPE::VISUAL_SCENE, 1, 0)};
    collada::OCDAEImportWriter writer{L"assets/model.dae", nullptr, nullptr, "assets/model.dae"};

    WriterRun() {
        fw::FloatArray positions(fw::FloatArray::DEFAULT_ALLOC_FLAGS);
        // Seven points in the plane z = 0: 0 to 3 are the corners of a 4 by 4 square and 4 to 6 a
        // triangle inside it, so index lists can name an outer face and a hole within it.
        for (const float v : {0.f, 0.f, 0.f, 4.f, 0.f, 0.f, 4.f, 4.f, 0.f, 0.f, 4.f, 0.f, 1.f, 1.f, 0.f, 2.f, 1.f, 0.f,
                              2.f, 2.f, 0.f})
            positions.append(v);
        mesh.getPositions().appendValues(positions, "p", 3);
        auto* node = new fw::Node(fw::UniqueId(fw::COLLADA_TYPE::NODE, 1, 0));
        node->getInstanceGeometries().append(
            new fw::InstanceGeometry(fw::UniqueId(fw::COLLADA_TYPE::INSTANCE_GEOMETRY, 1, 0), meshId));
        scene.getRootNodes().append(node);
    }

    // Adds one primitive whose faces take their corners one after another from the flat index
    // list. A negative count marks a hole with that many corners, so -3 is a triangular hole. The
    // counts are not checked against the number of indices, which lets a test ask for more corners
    // than there are.
    void polygons(const std::vector<int>& counts, const std::vector<unsigned>& positions) {
        auto* primitive = new fw::Polygons(fw::UniqueId(fw::COLLADA_TYPE::POLYGONS, 1, 0));
        for (const int c : counts)
            primitive->getGroupedVerticesVertexCountArray().append(c);
        for (const unsigned p : positions)
            primitive->getPositionIndices().append(p);
        // Holes count as faces here: {-3, 4, -3} gives 3.
        primitive->setFaceCount(counts.size());
        mesh.getMeshPrimitives().append(primitive);
    }

    // Call this after polygons, since the mesh is read here. The visual scene goes in during the
    // collect pass, before the geometry its node refers to; the root scene comes last and names
    // the visual scene by id.
    std::shared_ptr<moxx::Geometry> run() {
        writer.setPass(collada::ImportPass::COLLECT);
        EXPECT_TRUE(writer.writeVisualScene(&scene));
        writer.setPass(collada::ImportPass::BUILD);
        EXPECT_TRUE(writer.writeGeometry(&mesh));
        fw::Scene root(fw::UniqueId(fw::COLLADA_TYPE::SCENE, 1, 0));
        root.setInstanceVisualScene(new fw::InstanceVisualScene(
            fw::UniqueId(fw::COLLADA_TYPE::INSTANCE_VISUAL_SCENE, 1, 0), scene.getUniqueId()));
        EXPECT_TRUE(writer.writeScene(&root));
        return writer.buildGeometry()->createShared();
    }
};

// Writes each face as its corners in brackets, followed by h and the index of the surrounding face
// if it has one; a negative index means none. Each face ends in a space, so expected strings do
// too.
std::wstring holes(const moxx::Mesh& mesh) {
    std::wstring out;
    for (std::size_t f = 0; f < mesh.getFaceCount(); ++f)
        out += L"(" + list(mesh.getFaceVertexIndices(f), mesh.getFaceVertexCount(f)) + L")" +
               (mesh.getFaceEncirclingFace(f) >= 0 ? L"h" + std::to_wstring(mesh.getFaceEncirclingFace(f)) : L"") +
               L" ";
    return out;
}

TEST(ColladaWriter, AHoleBeforeAnyOuterFaceStaysAnOrdinaryFace) {
    Library library;
    WriterRun run;
    // The ten indices split into 4 5 6, then 0 1 2 3, then 4 5 6. The first hole has no outer face
    // before it and comes out plain; the last one belongs to the square, which is face 1, hence
    // h1.
    run.polygons({-3, 4, -3}, {4, 5, 6, 0, 1, 2, 3, 4, 5, 6});
    const auto geometry = run.run();
    ASSERT_EQ(geometry->getMeshes().size(), 1u);
    EXPECT_EQ(holes(*geometry->getMeshes()[0]), L"(4 5 6) (0 1 2 3) (4 5 6)h1 ");
}

TEST(ColladaWriter, AFaceRunningPastThePositionsEndsThePrimitive) {
    Library library;
    WriterRun run;
    // The triangle uses three of the six indices, which leaves three for a face that wants four.
    // That face is dropped while the triangle before it stays.
    run.polygons({3, 4}, {0, 1, 2, 0, 1, 2});
    const auto geometry = run.run();
    ASSERT_EQ(geometry->getMeshes().size(), 1u);
    EXPECT_EQ(holes(*geometry->getMeshes()[0]), L"(0 1 2) ");
}

// The loader refuses texture references it cannot resolve, so a sampler number beyond the
// profile's samplers only reaches the writer from code.
TEST(ColladaWriter, ASamplerOutOfRangeDropsTheEffectWithAWarning) {
    Library library;
    collada::OCDAEImportWriter writer{L"assets/model.dae", nullptr, nullptr, "assets/model.dae"};
    fw::Effect effect(fw::UniqueId(fw::COLLADA_TYPE::EFFECT, 7, 0));
    effect.setName("Fx");
    auto* profile = new fw::EffectCommon();
    fw::Texture texture(fw::UniqueId(fw::COLLADA_TYPE::TEXTURE, 1, 0));
    // The profile is given no samplers, so the number 3 points at nothing.
    texture.setSamplerId(3);
    texture.setTexcoord("UV");
    profile->getDiffuse() = fw::ColorOrTexture(texture);
    effect.getCommonEffects().append(profile);
    writer.setPass(collada::ImportPass::BUILD);
    // The call still reports success: the bad effect shows up in the warnings and does not stop
    // the import.
    EXPECT_TRUE(writer.writeEffect(&effect));
    EXPECT_EQ(writer.collectWarnings(),
              L"caught exception while processing effect 'Fx (id: " + collada::uniqueIdText(effect.getUniqueId()) +
                  L")': samplerID is out of range, COLLADA structure is invalid\n");
}

// Warnings the loader's objects raise directly: an image without a usable URI (kept all the
// same), and a geometry that is no mesh, whose once-only warning comes once for two of them.
TEST(ColladaWriter, ImageAndGeometryTypeWarnings) {
    Library library;
    collada::OCDAEImportWriter writer{L"assets/model.dae", nullptr, nullptr, "assets/model.dae"};
    fw::Image image(fw::UniqueId(fw::COLLADA_TYPE::IMAGE, 1, 0));
    image.setOriginalId("sky");
    writer.setPass(collada::ImportPass::COLLECT);
    EXPECT_TRUE(writer.writeImage(&image));
    writer.setPass(collada::ImportPass::BUILD);
    // The two splines have different ids, so the single warning cannot come from the same object
    // being seen twice.
    fw::Spline first(fw::UniqueId(fw::COLLADA_TYPE::SPLINE, 1, 0));
    fw::Spline second(fw::UniqueId(fw::COLLADA_TYPE::SPLINE, 2, 0));
    EXPECT_TRUE(writer.writeGeometry(&first));
    EXPECT_TRUE(writer.writeGeometry(&second));
    EXPECT_EQ(writer.collectWarnings(), L"COLLADA Reader: detected invalid image entry 'sky'\n"
                                        L"COLLADA Reader: ignored unsupported geometry type (e.g. lines)\n");
}

} // namespace
