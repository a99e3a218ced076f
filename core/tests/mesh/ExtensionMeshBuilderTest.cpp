/*
 * Checks the path from a mesh builder to a finished mesh: what is repaired, what is refused and
 * how the result is laid out. Setters collect data without judging it, and createShared or
 * createSharedAndReset then repairs missing materials and tiny normals, reports that in an
 * optional text, and throws on a broken rule. Most tests start from one valid triangle without a
 * material and change a single thing, so an expected message or count can be traced to that
 * change. The last test goes below the builder and measures the memory of a payload directly.
 */
#include "core/moxx/geometry/MeshPayload.h"
#include "moxx/MaterialBuilder.h"
#include "moxx/Mesh.h"
#include "moxx/MeshBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>

namespace {

using Doubles = std::vector<double>;
using Indices = std::vector<std::uint32_t>;

// Three vertices and one face (0, 1, 2).
moxx::MeshBuilder triangle() {
    // Deliberately has no material, so a builder made here triggers the default material repair
    // unless the test adds one. The second argument of addFace lists the face's holes, and the
    // face needs nothing else to be valid.
    moxx::MeshBuilder b;
    b.addVertexCoords(Doubles{0, 0, 0, 1, 0, 0, 0, 1, 0});
    b.addFace({0, 1, 2}, {}, 0, {}, {});
    return b;
}

std::shared_ptr<moxx::Material> material() {
    return moxx::MaterialBuilder().createSharedAndReset();
}

TEST(ExtensionMeshBuilder, DefaultMaterialCleanup) {
    moxx::MeshBuilder b = triangle();
    std::wstring report;
    std::shared_ptr<moxx::Mesh> mesh = b.createShared(&report);
    EXPECT_EQ(report, L"MOXX mesh cleanup: mesh has no material, adding default material");
    ASSERT_EQ(mesh->getMaterials().size(), 1u);
    EXPECT_NE(mesh->getMaterials()[0], nullptr);
    EXPECT_EQ(mesh->getFaceMaterialIndex(0), 0u);
    // The repair stays in the builder: a second mesh reports nothing.
    report.clear();
    // The same builder is used on purpose: the default material was added to the builder's own
    // data, not just to the first mesh, so there is nothing left to repair or report.
    b.createShared(&report);
    EXPECT_TRUE(report.empty());
}

TEST(ExtensionMeshBuilder, ZeroNormalCleanupFollowsTheMaterialText) {
    moxx::MeshBuilder b = triangle();
    // The length is 0.01, but the value tested and printed is its square, 0.0001, which is below
    // 1e-3. Both repairs happen in one call, and their texts are joined in this order with no
    // separator between them.
    const double normal[3] = {0, 0, 0.01};
    b.addNormalCoords(normal);
    b.setFaceNormalIndices(0, {0, 0, 0});
    std::wstring report;
    std::shared_ptr<moxx::Mesh> mesh = b.createShared(&report);
    EXPECT_EQ(report, L"MOXX mesh cleanup: mesh has no material, adding default material"
                      L"MOXX mesh cleanup: detected zero length vertex normal (0, 0, 0.01, length (0.0001 must be "
                      L"> 1e-3), dropping vertex normals from mesh.\n");
    // Dropping the normals has to clear the face's normal indices as well, otherwise they would
    // point into an empty list.
    EXPECT_TRUE(mesh->getVertexNormalsCoords().empty());
    EXPECT_EQ(mesh->getFaceVertexNormalIndices(0), nullptr);
    EXPECT_EQ(mesh->getFaceVertexNormalCount(0), 0u);

    moxx::MeshBuilder longer = triangle();
    longer.addMaterial(material());
    // The counterpart just above the limit: 0.04 squared is 0.0016, more than 1e-3, so the normal
    // stays. A plain length test against 1e-3 would have kept the 0.01 normal too. The material is
    // added first so that the report can be empty.
    const double kept[3] = {0, 0, 0.04};
    longer.addNormalCoords(kept);
    longer.setFaceNormalIndices(0, {0, 0, 0});
    report.clear();
    mesh = longer.createShared(&report);
    EXPECT_TRUE(report.empty());
    EXPECT_EQ(mesh->getFaceVertexNormalIndices(0)[2], 0u);
}

TEST(ExtensionMeshBuilder, Violations) {
    struct Case {
        const char* text;
        // Selects the exception type: true expects std::invalid_argument, false expects
        // std::range_error. Neither derives from the other, so a wrong type lands in the other
        // handler and fails there.
        bool invalidArgument;
        std::function<void(moxx::MeshBuilder&)> setup;
    } cases[] = {
        {"mesh must contain one face at least", false,
         [](moxx::MeshBuilder& b) {
             b = moxx::MeshBuilder();
             // The name makes the builder non-empty. Without it createShared would hand back a
             // mesh with no faces instead of throwing.
             b.setName(L"no faces");
         }},
        {"vertex array length must be multiple of 3", false, [](moxx::MeshBuilder& b) { b.addVertexCoords({1.0}); }},
        {"vertex normal array length must be multiple of 3", false,
         [](moxx::MeshBuilder& b) { b.addNormalCoords({1.0}); }},
        {"UV array length must be multiple of 2", false, [](moxx::MeshBuilder& b) { b.addUVCoords(1, {1.0}); }},
        {"Texture region array length must be multiple of 4", false,
         [](moxx::MeshBuilder& b) { b.addTextureRegionCoords(0, {1.0}); }},
        {"coordinates must be finite numbers within the float range", false,
         [](moxx::MeshBuilder& b) { b.addVertexCoords({std::nan(""), 0.0, 0.0}); }},
        {"coordinates must be finite numbers within the float range", false,
         [](moxx::MeshBuilder& b) { b.addNormalCoords({0.0, 0.0, -HUGE_VAL}); }},
        {"coordinates must be finite numbers within the float range", false,
         [](moxx::MeshBuilder& b) { b.addUVCoords(0, {1e308, 0.0}); }},
        {"faces with zero vertex indices are not allowed", true, [](moxx::MeshBuilder& b) { b.addFace(); }},
        {"maximum vertex index must not be equal or greater than number of vertices", false,
         [](moxx::MeshBuilder& b) {
             // Three vertices allow indices 0 to 2, so 3 is the first one out of range.
             b.setFaceVertexIndices(0, {0, 1, 3});
         }},
        {"vertex normal index count mismatch!", true,
         [](moxx::MeshBuilder& b) {
             // A valid normal is supplied so that only the count is wrong: two indices for a face
             // with three vertices.
             b.addNormalCoords({0.0, 0.0, 1.0});
             b.setFaceNormalIndices(0, {0, 0});
         }},
        {"maximum vertex normal index must not be equal or greater than number of vertex normals", false,
         [](moxx::MeshBuilder& b) {
             b.addNormalCoords({0.0, 0.0, 1.0});
             b.setFaceNormalIndices(0, {0, 0, 1});
         }},
        {"UV index set count must not be greater than UV set count", false,
         [](moxx::MeshBuilder& b) {
             // The triangle has no UV set, so an index list for set 0 already makes one set more
             // on the face than on the mesh.
             b.setFaceUVIndices(0, 0, {0, 0, 0});
         }},
        {"uv set 1 index count mismatch!", true,
         [](moxx::MeshBuilder& b) {
             // Adding to set 1 creates set 0 as well. The face's list for set 0 stays empty, which
             // is allowed, so the error names set 1, where two indices meet three vertices.
             b.addUVCoords(1, {0.0, 0.0});
             b.setFaceUVIndices(0, 1, {0, 0});
         }},
        {"maximum UV index must not be equal or greater than number of UVs", false,
         [](moxx::MeshBuilder& b) {
             b.addUVCoords(0, {0.0, 0.0});
             b.setFaceUVIndices(0, 0, {0, 0, 1});
         }},
        {"Texture region index uv set count must not be greater than UV set count", false,
         [](moxx::MeshBuilder& b) { b.setFaceTextureRegionIndex(0, 0, 0); }},
        {"maximum texture region index must not be equal or greater than number of UVs", false,
         [](moxx::MeshBuilder& b) {
             b.addUVCoords(0, {0.0, 0.0});
             // Creating UV set 0 gave it one default region at index 0, so index 1 is the first
             // missing one.
             b.setFaceTextureRegionIndex(0, 0, 1);
         }},
        {"face material index must not be greater or equal material count", false,
         [](moxx::MeshBuilder& b) {
             b.addMaterial(material());
             b.setFaceMaterialIndex(0, 1);
         }},
        {"hole index must not be equal or greater than number of faces", false,
         [](moxx::MeshBuilder& b) { b.addFaceHoleIndex(0, 1); }},
        {"face must not be its own hole", false, [](moxx::MeshBuilder& b) { b.addFaceHoleIndex(0, 0); }},
        {"hole face must not belong to more than one face", false,
         [](moxx::MeshBuilder& b) {
             // Face 1 names face 2 as its hole before face 2 exists. That works because references
             // are checked when the mesh is created. The last call then makes face 0 claim the
             // same hole.
             b.addFace({0, 1, 2}, {2}, 0, {}, {});
             b.addFace({0, 1, 2}, {}, 0, {}, {});
             b.addFaceHoleIndex(0, 2);
         }},
    };
    for (const Case& c : cases) {
        moxx::MeshBuilder b = triangle();
        // Runs outside the try block, so a setter that threw early would fail the test: violations
        // must surface in createShared.
        c.setup(b);
        const std::string expected = std::string("MOXX mesh violation: ") + c.text;
        try {
            b.createShared();
            ADD_FAILURE() << c.text;
        } catch (const std::invalid_argument& e) {
            EXPECT_TRUE(c.invalidArgument) << c.text;
            EXPECT_EQ(e.what(), expected);
        } catch (const std::range_error& e) {
            EXPECT_FALSE(c.invalidArgument) << c.text;
            EXPECT_EQ(e.what(), expected);
        }
    }
}

TEST(ExtensionMeshBuilder, UVSetsAreCreatedWithTheWholeSquareRegion) {
    moxx::MeshBuilder b = triangle();
    const double uv[2] = {0.5, 0.5};
    // The return value is the index of the first entry added. The new set has no coordinates yet,
    // so it is 0 here, while the region below gets 1 because the default region already occupies
    // index 0.
    EXPECT_EQ(b.addUVCoords(2, uv), 0u);
    moxx::MeshBuilder regions;
    const double region[4] = {0.1, 0.1, 0.2, 0.2};
    EXPECT_EQ(regions.addTextureRegionCoords(0, region), 1u);

    b.addMaterial(material());
    // Three indices are needed because a non-empty UV list must have one entry for each vertex of
    // the face.
    for (int i = 0; i < 3; ++i)
        b.addFaceUVIndex(0, 2, 0);
    std::shared_ptr<moxx::Mesh> mesh = b.createShared();
    ASSERT_EQ(mesh->getUVSetsCount(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(mesh->getTextureRegions(k), (Doubles{0, 0, 1, 1}));
        EXPECT_EQ(mesh->getFaceTextureRegionIndex(0, k), 0u);
    }
    // Set 0 was created only to fill the gap below set 2, so the face has no UVs there and gets a
    // null pointer. Callers have to check the count before reading.
    EXPECT_EQ(mesh->getFaceUVCount(0, 0), 0u);
    EXPECT_EQ(mesh->getFaceUVIndices(0, 0), nullptr);
    EXPECT_EQ(mesh->getFaceUVCount(0, 2), 3u);
    EXPECT_EQ(mesh->getUVCoords(2), (Doubles{0.5, 0.5}));

    // A UV index in set 3 grows the face to four lists (three empty) and four region entries.
    moxx::MeshBuilder four = triangle();
    four.addUVCoords(3, {0.0, 0.0});
    for (int i = 0; i < 3; ++i)
        four.addFaceUVIndex(0, 3, 0);
    mesh = four.createShared();
    EXPECT_EQ(mesh->getFaceUVCounts(3), (Indices{3}));
    EXPECT_EQ(mesh->getFaceUVCounts(1), (Indices{0}));
    EXPECT_EQ(mesh->getFaceTextureRegionIndices(0), (Indices{0}));
}

TEST(ExtensionMeshBuilder, EveryUVSetAccessorRefusesAMissingSet) {
    moxx::MeshBuilder none = triangle();
    moxx::MeshBuilder one = triangle();
    one.addUVCoords(0, {0.0, 0.0});
    for (auto& [builder, sets] : {std::pair{&none, 0u}, std::pair{&one, 1u}}) {
        std::shared_ptr<moxx::Mesh> mesh = builder->createShared();
        EXPECT_EQ(mesh->getUVSetsCount(), sets);
        // With sets numbered from 0, the set count itself is the first missing index: 0 for the
        // builder without sets, 1 for the one with a single set.
        const std::size_t bad = sets;
        const std::function<void()> calls[] = {[&] { mesh->getUVCoords(bad); },
                                               [&] { mesh->getTextureRegions(bad); },
                                               [&] { mesh->getFaceUVCounts(bad); },
                                               [&] { mesh->getFaceUVCount(0, bad); },
                                               [&] { mesh->getFaceUVIndices(0, bad); },
                                               [&] { mesh->getFaceTextureRegionIndices(bad); },
                                               [&] { mesh->getFaceTextureRegionIndex(0, bad); }};
        for (const auto& call : calls) {
            try {
                call();
                ADD_FAILURE() << "set " << bad;
            } catch (const std::range_error& e) {
                EXPECT_STREQ(e.what(), "illegal uvset");
            }
        }
        // A set that exists but that the face does not use is no error, unlike a missing set.
        if (sets == 1) {
            EXPECT_NO_THROW(mesh->getFaceUVIndices(0, 0));
        }
    }
}

TEST(ExtensionMeshBuilder, EmptyBuildersAndReset) {
    moxx::MeshBuilder untouched;
    EXPECT_TRUE(untouched.isEmpty());
    // createShared lets a completely empty builder through and gives a mesh without faces, whereas
    // createSharedAndReset refuses the same builder.
    EXPECT_EQ(untouched.createShared()->getFaceCount(), 0u);
    try {
        untouched.createSharedAndReset();
        FAIL();
    } catch (const std::range_error& e) {
        EXPECT_STREQ(e.what(), "MOXX mesh violation: mesh must contain one face at least");
    }

    // Faces without coordinates are checked by createShared too.
    moxx::MeshBuilder facesOnly;
    facesOnly.addFace({0, 1, 2}, {}, 0, {}, {});
    EXPECT_THROW(facesOnly.createShared(), std::range_error);

    moxx::MeshBuilder b = triangle();
    EXPECT_FALSE(b.isEmpty());
    b.createShared();
    EXPECT_FALSE(b.isEmpty());
    std::shared_ptr<moxx::Mesh> mesh = b.createSharedAndReset();
    EXPECT_TRUE(b.isEmpty());
    EXPECT_EQ(mesh->getFaceCount(), 1u);

    moxx::MeshBuilder named;
    named.setName(L"n");
    EXPECT_FALSE(named.isEmpty());
    named.setName(L"");
    EXPECT_TRUE(named.isEmpty());
    // Even an empty coordinate list creates the set, and that alone is enough to make the builder
    // non-empty.
    named.addUVCoords(0, Doubles{});
    EXPECT_FALSE(named.isEmpty()); // set 0 holds its default region

    // A violation leaves the builder as it was, repairs included.
    moxx::MeshBuilder failing = triangle();
    // Ten coordinates are no longer a multiple of three. The reset must happen only after a
    // successful build, so the data is still there after the throw.
    failing.addVertexCoords({1.0});
    EXPECT_THROW(failing.createSharedAndReset(), std::range_error);
    EXPECT_FALSE(failing.isEmpty());
}

TEST(ExtensionMeshBuilder, LayoutHolesAndBoundingBox) {
    moxx::MeshBuilder b;
    // Vertices 0 to 3 form the outer square, 4 to 6 the triangular hole, and 7 is used by no face.
    // The hole's face runs in the opposite direction to the square.
    b.addVertexCoords(Doubles{0, 0, 0, 4, 0, 0, 4, 4, 0, 0, 4, 0, 1, 1, 0, 2, 1, 0, 1, 2, 0, 50, 50, 50});
    b.addFace({0, 1, 2, 3}, {1}, 0, {}, {});
    b.addFace({4, 6, 5}, {}, 0, {}, {});
    b.addMaterial(material());
    std::shared_ptr<moxx::Mesh> mesh = b.createShared();
    EXPECT_EQ(mesh->getFaceCount(), 2u);
    EXPECT_EQ(mesh->getFaceVertexCounts(), (Indices{4, 3}));
    EXPECT_EQ(mesh->getFaceVertexIndices(1)[0], 4u);
    EXPECT_EQ(mesh->getHolesCount(), 1u);
    EXPECT_EQ(mesh->getFaceHolesCount(0), 1u);
    EXPECT_EQ(mesh->getFaceHolesCount(1), 0u);
    EXPECT_EQ(*mesh->getFaceHolesIndices(0), 1u);
    EXPECT_EQ(mesh->getFaceHolesIndices(1), nullptr);
    // Looks up the hole relation backwards: face 1 lies in face 0, and -1 marks a face that is
    // nobody's hole, so the result must stay signed.
    EXPECT_EQ(mesh->getFaceEncirclingFace(1), 0);
    EXPECT_EQ(mesh->getFaceEncirclingFace(0), -1);
    EXPECT_EQ(mesh->getFaceVertexNormalIndices(0), nullptr);
    // The unreferenced vertex (50, 50, 50) is not in the box.
    EXPECT_EQ(mesh->getBoundingBox().getMinMax(), (Doubles{0, 0, 0, 4, 4, 0}));
}

TEST(ExtensionMeshBuilder, TransformAndTakeOver) {
    moxx::MeshBuilder b = triangle();
    b.addMaterial(material());
    b.addNormalCoords({1.0, 1.0, 0.0});
    b.setFaceNormalIndices(0, {0, 0, 0});
    b.addUVCoords(0, {0.25, 0.75});
    b.setFaceUVIndices(0, 0, {0, 0, 0});
    b.setName(L"tri");
    Doubles scaleAndMove(16, 0.0);
    // Doubles x and then moves it by 1: (1, 0, 0) goes to (3, 0, 0).
    scaleAndMove[0] = 2;
    scaleAndMove[5] = scaleAndMove[10] = scaleAndMove[15] = 1;
    scaleAndMove[12] = 1;

    std::shared_ptr<moxx::Mesh> moved = moxx::MeshBuilder(b, scaleAndMove).createShared();
    EXPECT_EQ(moved->getVertexCoords(), (Doubles{1, 0, 0, 3, 0, 0, 1, 1, 0}));
    const Doubles& n = moved->getVertexNormalsCoords();
    // Normals follow the inverse transpose, not the matrix itself: (1, 1, 0) becomes (0.5, 1, 0),
    // which is (1, 2, 0) / sqrt(5) at unit length. The translation has no influence.
    EXPECT_NEAR(n[0], 1 / std::sqrt(5.0), 1e-12);
    EXPECT_NEAR(n[1], 2 / std::sqrt(5.0), 1e-12);

    // A builder over a mesh makes the same mesh again.
    std::shared_ptr<moxx::Mesh> original = b.createShared();
    std::shared_ptr<moxx::Mesh> again = moxx::MeshBuilder(*original).createShared();
    EXPECT_EQ(again->getName(), L"tri");
    EXPECT_EQ(again->getVertexCoords(), original->getVertexCoords());
    EXPECT_EQ(again->getFaceUVCounts(0), original->getFaceUVCounts(0));
    EXPECT_EQ(again->getUVCoords(0), original->getUVCoords(0));
    EXPECT_EQ(again->getMaterials(), original->getMaterials());
    EXPECT_EQ(again->getFaceVertexNormalIndices(0)[1], 0u);
    // Transforming while taking over a finished mesh must agree with transforming while copying a
    // builder.
    std::shared_ptr<moxx::Mesh> movedAgain = moxx::MeshBuilder(*original, scaleAndMove).createShared();
    EXPECT_EQ(movedAgain->getVertexCoords(), moved->getVertexCoords());
}

TEST(ExtensionMesh, UsedMemoryCountsCapacities) {
    EXPECT_EQ(moxx::MeshImpl(nullptr).getUsedMem(), 16u);
    auto payload = [](std::size_t spare) {
        auto p = new moxx::Mesh::Payload();
        p->coords[0] = {1, 2, 3};
        // Changes only the capacity, never the three stored values, so the two payloads differ by
        // 100 unused doubles. Counting sizes instead would make both meshes look equal.
        p->coords[0].reserve(3 + spare);
        return p;
    };
    const moxx::MeshImpl tight(payload(0)), loose(payload(100));
    EXPECT_EQ(loose.getUsedMem(), tight.getUsedMem() + 100 * sizeof(double));
}

} // namespace
