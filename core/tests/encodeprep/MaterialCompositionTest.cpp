// What the preparator does to the material of every mesh it collects (textures the mesh cannot
// map, the encoder's material transformer) and the mesh properties it determines.
#include "PreparatorFixture.h"

#include "mox/AttributeMap.h"
#include "moxx/MOXUtils.h"
#include "moxx/Material.h"
#include "moxx/MaterialBuilder.h"
#include "moxx/Mesh.h"
#include "moxx/Texture.h"
#include "moxx/URI.h"
#include "util/materials/SimpleTexture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace encodeprep;
using Flags = moxx::EncodePreparator::PreparationFlags;
using Record = moxx::EncodePreparator::FinalizedInstance;

namespace {

util::Material withColourMap(const std::wstring& name) {
    util::Material m = namedMaterial(name);
    const util::CoreShaderKeyIndices& k = util::getCoreShaderKeyIndices(m.ownValues());
    m.setTextureArrayItem(k.diffuseMap, 0,
                          std::make_shared<const util::SimpleTexture>(L"colour", 1, 1, 1, new std::uint8_t[1]{7}),
                          L"colour.png");
    return m;
}

std::size_t onlyFaceCount(const Record& r) {
    return r.getGeometry()->getMeshes().at(0)->getFaceCount();
}

// The URI of the colour map's texture: the texture's own name, empty for the empty texture.
std::wstring colourMapURI(const Record& r) {
    const auto& maps = r.getMaterials().at(0)->getTextureArray(L"diffuseMap");
    return maps.empty() || !maps[0] ? L"" : maps[0]->getURI()->getWideString();
}

// Writes the initial shape attribute "tint" as the red of the diffuse colour and records the
// material names it was handed.
class TintTransformer final : public moxx::MaterialTransformer {
public:
    void transform(const mox::AttributeMap* attributes, const std::shared_ptr<moxx::Material>& material,
                   moxx::MaterialBuilder& builder) const override {
        seen.push_back(material->getString(L"name"));
        const double tint = attributes != nullptr ? attributes->getFloat(L"tint") : 0.0;
        builder.setFloatArray(L"diffuseColor", {tint, 0.0, 0.0});
    }
    mutable std::vector<std::wstring> seen;
};

moxx::MOXUtils::ObjectPtr<const mox::AttributeMap> tintMap(double tint) {
    moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder> builder(mox::AttributeMapBuilder::create());
    builder->setFloat(L"tint", tint);
    return moxx::MOXUtils::ObjectPtr<const mox::AttributeMap>(builder->createAttributeMap());
}

} // namespace

TEST(EncodePreparatorMaterials, TexturesWithoutCoordinatesAreDroppedOnlyWhenAsked) {
    for (const bool drop : {true, false}) {
        InitialShapeScene scene;
        Preparator p(drop);
        // No texture coordinates at all, and coordinates in set 0.
        p.handle->add(nullptr, scene.shape(quadStrip(1, withColourMap(L"bare")), 1), nullptr, {});
        auto mapped = quadStrip(1, withColourMap(L"mapped"));
        for (const auto& v : mapped->vertices)
            mapped->uvSets[0].push_back({v.x, v.z});
        mapped->faces[0].uvIndices.edit(0) = mapped->faces[0].vertexIndices;
        p.handle->add(nullptr, scene.shape(std::move(mapped), 2), nullptr, {});
        const std::vector<Record> out = p.fetch(Flags().mergeByMaterial(false));
        ASSERT_EQ(out.size(), 2u);
        for (const Record& r : out) {
            const bool bare = r.getMaterials()[0]->getString(L"name") == L"bare";
            EXPECT_EQ(colourMapURI(r), bare && drop ? L"" : L"colour") << drop;
        }
    }
}

// One composed material on meshes with and without coordinates, in turns: each mesh keeps or
// loses the map by its own coordinates, not by the mesh that came first.
TEST(EncodePreparatorMaterials, OneMaterialLosesItsTexturesOnlyOnTheMeshesWithoutCoordinates) {
    InitialShapeScene scene;
    Preparator p(true);
    const util::Material wall = withColourMap(L"wall");
    const auto mesh = [&](bool mapped) {
        auto strip = quadStrip(1, wall);
        if (mapped) {
            for (const auto& v : strip->vertices)
                strip->uvSets[0].push_back({v.x, v.z});
            strip->faces[0].uvIndices.edit(0) = strip->faces[0].vertexIndices;
        }
        return strip;
    };
    for (std::int32_t id = 1; id <= 4; ++id)
        p.handle->add(nullptr, scene.shape(mesh(id % 2 == 0), id), nullptr, {});
    const std::vector<Record> out = p.fetch(Flags().mergeByMaterial(false));
    ASSERT_EQ(out.size(), 4u);
    for (const Record& r : out)
        EXPECT_EQ(colourMapURI(r), r.getShapeId() % 2 == 0 ? L"colour" : L"") << r.getShapeId();
}

TEST(EncodePreparatorMaterials, TheTransformerSeesTheComposedMaterialAndEachShapesAttributes) {
    InitialShapeScene scene;
    TintTransformer transformer;
    Preparator p(true, &transformer);
    const auto red = tintMap(1.0), dark = tintMap(0.25);
    // The shape material (its name) is applied over the mesh's before the transformer runs.
    const auto shape = [&](std::int32_t id) {
        auto view = scene.shape(quadStrip(1, namedMaterial(L"mesh")), id);
        scene.records.back()->material = namedMaterial(L"brick");
        return view;
    };
    p.handle->add(nullptr, shape(1), red.get(), {});
    p.handle->add(nullptr, shape(2), dark.get(), {});
    p.handle->add(nullptr, shape(3), red.get(), {});
    EXPECT_EQ(transformer.seen, (std::vector<std::wstring>{L"brick", L"brick", L"brick"}));

    // Equal composed materials merge; the two tints are two groups.
    const std::vector<Record> out = p.fetch(Flags());
    ASSERT_EQ(out.size(), 2u);
    std::vector<double> reds;
    for (const Record& r : out) {
        EXPECT_EQ(r.getMaterials()[0]->getString(L"name").rfind(L"brick", 0), 0u);
        reds.push_back(r.getMaterials()[0]->getFloatArray(L"diffuseColor").at(0));
        EXPECT_EQ(onlyFaceCount(r), reds.back() == 1.0 ? 2u : 1u);
    }
    std::sort(reds.begin(), reds.end());
    EXPECT_EQ(reds, (std::vector<double>{0.25, 1.0}));
}

TEST(EncodePreparatorMaterials, MeshPropertiesTellConcaveAndBentFaces) {
    InitialShapeScene scene;
    Preparator p;
    // An L-shaped face in the x-z plane, and a quad with one corner lifted by 1.
    const util::Mesh::VertexList l = {{0.f, 0.f, 0.f}, {0.f, 0.f, 2.f}, {1.f, 0.f, 2.f},
                                      {1.f, 0.f, 1.f}, {2.f, 0.f, 1.f}, {2.f, 0.f, 0.f}};
    const util::Mesh::VertexList bent = {{0.f, 0.f, 0.f}, {0.f, 0.f, 1.f}, {1.f, 1.f, 1.f}, {1.f, 0.f, 0.f}};
    for (const auto* vertices : {&l, &bent}) {
        util::Mesh::IndexList corners;
        for (std::uint32_t i = 0; i < vertices->size(); ++i)
            corners.push_back(i);
        util::Mesh::PolygonList faces = {util::Mesh::Polygon(corners)};
        auto mesh = std::make_unique<util::Mesh>("face", *vertices, util::Mesh::VertexList{}, util::Mesh::UVSetList{},
                                                 faces, namedMaterial(vertices == &l ? L"l" : L"bent"));
        mesh->updateFaceNormals();
        p.handle->add(nullptr, scene.shape(std::move(mesh), 1), nullptr, {});
    }
    p.handle->add(nullptr, scene.shape(quadStrip(2, namedMaterial(L"flat")), 2), nullptr, {});
    const std::vector<Record> out = p.fetch(Flags().determineMeshProperties(true));
    ASSERT_EQ(out.size(), 3u);
    for (const Record& r : out) {
        const std::wstring name = r.getMaterials()[0]->getString(L"name");
        EXPECT_EQ(r.allMeshFacesConvex(0), name != L"l") << name;
        EXPECT_EQ(r.allMeshFacesPlanar(0), name != L"bent") << name;
    }
    // Without the flag nothing is determined.
    p.handle->add(nullptr, scene.shape(quadStrip(1, namedMaterial(L"flat")), 3), nullptr, {});
    EXPECT_FALSE(p.fetch(Flags()).at(0).allMeshFacesConvex(0));
}

// Leaves whose meshes share one material but whose shapes carry other values each keep their own
// combination, also when an earlier leaf's combination comes round again.
TEST(EncodePreparatorMaterials, LeavesSharingAMeshMaterialKeepTheirShapesValues) {
    InitialShapeScene scene;
    Preparator p;
    const std::vector<std::wstring> shapeNames = {L"red", L"blue", L"red", L"wall"};
    for (std::size_t i = 0; i < shapeNames.size(); ++i) {
        const auto view = scene.shape(quadStrip(1, namedMaterial(L"wall")), static_cast<std::int32_t>(i + 1));
        if (shapeNames[i] != L"wall")
            scene.records.back()->material = namedMaterial(shapeNames[i]);
        p.handle->add(nullptr, view, nullptr, {});
    }
    const auto records = p.fetch(Flags().mergeByMaterial(false));
    std::vector<std::wstring> written;
    for (const Record& r : records)
        written.push_back(r.getMaterials().at(0)->getString(L"name"));
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::wstring>{L"blue", L"red", L"red", L"wall"}));
}
