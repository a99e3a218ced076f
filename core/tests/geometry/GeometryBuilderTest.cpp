/*
 * Checks how a geometry builder gathers meshes, a URI and attributes and turns them into
 * geometries, either keeping its content for more creations or giving it up. The tests fill a
 * builder from small triangles or quads, create a geometry, then change or reuse the builder and
 * compare earlier results with later ones. Meshes are compared by pointer because builder and
 * geometries share them, attributes by value because a created geometry must not follow later
 * changes. A creation without a mesh has to throw and leave the builder's content in place.
 */
#include "GeometryTestSupport.h"

#include "attributes/AttributablePayload.h"
#include "core/moxx/geometry/GeometryImpl.h"
#include "moxx/GeometryBuilder.h"
#include "moxx/URI.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace {

using namespace geotest;

// Each call runs the mesh builder again, so a test that compares mesh pointers has to keep the
// mesh it added.
std::shared_ptr<moxx::Mesh> triangle() {
    return ExtMesh{.vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0}, .faces = {{.vertices = {0, 1, 2}}}}.make();
}

// A geometry of another implementation.
class ForeignGeometry final : public moxx::Geometry {
public:
    ForeignGeometry() : moxx::Geometry(moxx::URI::create()) {}
    const moxx::BoundingBox& getBoundingBox() const override { return box; }
    // The attribute reads are forwarded to a payload that is never filled, so the class satisfies
    // the abstract interface while behaving as a geometry without attributes.
    const std::vector<std::wstring>& getKeys() const override { return none.getKeys(); }
    bool hasKey(const std::wstring& k) const override { return none.hasKey(k); }
    std::uint8_t getType(const std::wstring& k) const override { return none.getType(k); }
    std::uint8_t getBool(const std::wstring& k) const override { return none.getBool(k); }
    std::int32_t getInt(const std::wstring& k) const override { return none.getInt(k); }
    double getFloat(const std::wstring& k) const override { return none.getFloat(k); }
    const std::wstring& getString(const std::wstring& k) const override { return none.getString(k); }
    const std::vector<std::uint8_t>& getBoolArray(const std::wstring& k) const override { return none.getBoolArray(k); }
    const std::vector<std::int32_t>& getIntArray(const std::wstring& k) const override { return none.getIntArray(k); }
    const std::vector<double>& getFloatArray(const std::wstring& k) const override { return none.getFloatArray(k); }
    const std::vector<std::wstring>& getStringArray(const std::wstring& k) const override {
        return none.getStringArray(k);
    }
    void* getBlindData(const std::wstring& k) const override { return none.getBlindData(k); }

private:
    // The getters return references into these members, so what they return is valid only as long
    // as the object lives.
    moxx::BoundingBox box;
    AttributablePayload none;
};

TEST(GeometryBuilder, MeshIndicesCountOnAcrossAddMeshes) {
    moxx::GeometryBuilder builder;
    EXPECT_EQ(builder.addMesh(triangle()), 0u);
    EXPECT_EQ(builder.addMesh(triangle()), 1u);
    EXPECT_EQ(builder.addMesh(triangle()), 2u);
    // The two meshes take indices 3 and 4, which is why the next single mesh gets 5 and the total
    // is 6.
    builder.addMeshes({triangle(), triangle()});
    EXPECT_EQ(builder.addMesh(triangle()), 5u);
    EXPECT_EQ(builder.createShared()->getMeshes().size(), 6u);
}

TEST(GeometryBuilder, CreateSharedCopiesTheAttributes) {
    moxx::GeometryBuilder builder;
    const auto mesh = triangle();
    builder.addMesh(mesh);
    builder.setURI(moxx::URI::create(L"memory://1/3"));
    builder.setFloat(L"height", 2.5);
    // The text is set beforehand so that a creation which cleared the report or appended to it
    // would show up.
    std::wstring report = L"untouched";
    const auto first = builder.createShared(&report);
    const auto second = builder.createShared(&report);
    EXPECT_EQ(report, L"untouched");
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(first->getMeshes()[0].get(), mesh.get()); // meshes are shared
    EXPECT_EQ(second->getMeshes()[0].get(), mesh.get());
    EXPECT_EQ(first->getURI()->getWideString(), L"memory://1/3");

    // Both geometries already exist here. If they shared the builder's attribute store, they would
    // now read 7.0 instead of 2.5 and would know the new key.
    builder.setFloat(L"height", 7.0);
    builder.setString(L"later", L"x");
    for (const auto& geometry : {first, second}) {
        EXPECT_EQ(geometry->getFloat(L"height"), 2.5);
        EXPECT_FALSE(geometry->hasKey(L"later"));
    }
    // The builder still has its mesh after two creations, so a third one succeeds and picks up the
    // changed value.
    EXPECT_EQ(builder.createShared()->getFloat(L"height"), 7.0);
}

TEST(GeometryBuilder, CreateSharedAndResetHandsEverythingOver) {
    moxx::GeometryBuilder builder;
    builder.addMesh(triangle());
    builder.setURI(moxx::URI::create(L"memory://1/4"));
    builder.setInt(L"n", 3);
    std::wstring report = L"untouched";
    const auto geometry = builder.createSharedAndReset(&report);
    EXPECT_EQ(report, L"untouched");
    EXPECT_EQ(geometry->getInt(L"n"), 3);
    // The reset took the mesh away too, so this creation fails on the mesh check. The message is
    // compared literally and has to be changed here whenever it changes in the library.
    try {
        builder.createShared();
        ADD_FAILURE() << "no exception";
    } catch (const std::range_error& e) {
        EXPECT_STREQ(e.what(), "MOXX geometry violation: geometry must at least contain one mesh");
    }
    // The reset builder has the empty URI and no attributes.
    builder.addMesh(triangle());
    const auto next = builder.createShared();
    EXPECT_FALSE(next->hasKey(L"n"));
    // Comparing pointers works because creating a URI without text hands out one shared empty
    // object.
    EXPECT_EQ(next->getURI().get(), moxx::URI::create().get());
}

TEST(GeometryBuilder, AFailedCreationKeepsTheBuildersContent) {
    moxx::GeometryBuilder builder;
    builder.setString(L"name", L"kept");
    // The resetting variant runs first on purpose of the check below: if it emptied the builder
    // before noticing the missing mesh, the name would be gone when the mesh is finally added.
    EXPECT_THROW(builder.createSharedAndReset(), std::range_error);
    EXPECT_THROW(builder.createShared(), std::range_error);
    builder.addMesh(triangle());
    EXPECT_EQ(builder.createSharedAndReset()->getString(L"name"), L"kept");
    // Blind data is refused with an exception even when the pointer is null.
    EXPECT_THROW(builder.setBlindData(L"b", nullptr), std::runtime_error);
}

TEST(GeometryBuilder, StartsFromAGeometryOfThisLibraryOnly) {
    const auto wrapped = std::make_shared<GeometryImpl>(moxx::URI::create(L"memory://9/9"), geometryOf({quads(2)}));
    moxx::GeometryBuilder copy(*wrapped);
    const auto made = copy.createShared();
    EXPECT_TRUE(made->getKeys().empty());
    ASSERT_EQ(made->getMeshes().size(), 1u);
    // The new geometry holds the very mesh object of the source, so starting from a geometry
    // copies mesh pointers and converts nothing again.
    EXPECT_EQ(made->getMeshes()[0].get(), wrapped->getMeshes()[0].get());
    EXPECT_EQ(made->getURI().get(), wrapped->getURI().get());

    moxx::GeometryBuilder source;
    source.addMesh(triangle());
    source.setBoolArray(L"flags", {1, 0});
    const auto withAttributes = source.createShared();
    moxx::GeometryBuilder again(*withAttributes);
    // Writing to the second builder must not reach the geometry it started from: that one keeps
    // {1, 0} while the new geometry gets {0}.
    again.setBoolArray(L"flags", {0});
    EXPECT_EQ(withAttributes->getBoolArray(L"flags"), (std::vector<std::uint8_t>{1, 0}));
    EXPECT_EQ(again.createShared()->getBoolArray(L"flags"), (std::vector<std::uint8_t>{0}));

    // The builder needs the library's own implementation behind the reference, and a failed
    // dynamic_cast to a reference type throws std::bad_cast. The braces make this the construction
    // of a temporary.
    EXPECT_THROW(moxx::GeometryBuilder{ForeignGeometry()}, std::bad_cast);
}

} // namespace
