/*
 * Exercises the builder that collects geometry, UVs, textures and attributes and turns them into
 * initial shapes, and then the shapes' cache keys and XML text. The helpers feed small quads to a
 * builder, and create() makes a shape in copy mode, which leaves the builder's pieces in place for
 * another one. Most checks concern that state: which piece is still set after success, refusal or
 * hand-over, often probed by giving the geometry again and looking at the status. Problems that do
 * not stop creation are read from the shape's warnings or the captured log.
 */
#include "api/InitialShapeBuilderImpl.h"
#include "api/InitialShapeImpl.h"

#include "mox/AttributeMap.h"
#include "moxx/Geometry.h"
#include "moxx/InitialShape.h"
#include "moxx/Material.h"
#include "moxx/Mesh.h"
#include "moxx/Texture.h"
#include "moxx/URI.h"
#include "testsupport/CapturingLogHandler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

// Ends one entry of a hole list; an entry is an outer face followed by its hole faces.
constexpr std::uint32_t SEP = 0xFFFFFFFFu;

// API objects are released through their own destroy(), not with delete; this deleter and the two
// below let unique_ptr do so when a test ends early as well.
struct BuilderDeleter {
    void operator()(mox::InitialShapeBuilder* b) const { b->destroy(); }
};
struct ShapeDeleter {
    void operator()(const mox::InitialShape* s) const { s->destroy(); }
};
struct MapDeleter {
    void operator()(const mox::AttributeMap* m) const { m->destroy(); }
};
using Builder = std::unique_ptr<mox::InitialShapeBuilder, BuilderDeleter>;
using Shape = std::unique_ptr<const mox::InitialShape, ShapeDeleter>;
using Map = std::unique_ptr<const mox::AttributeMap, MapDeleter>;

Builder makeBuilder() {
    // Starts as an error, so the check below also fails if create() leaves the status untouched.
    mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
    Builder b(mox::InitialShapeBuilder::create(&status));
    EXPECT_EQ(status, mox::STATUS_OK);
    return b;
}

// Without a key the map is empty. The map outlives its builder, which is destroyed here. Shapes
// return this very pointer from getAttributeMap(), so the Map should stay alive as long as they
// use it.
Map makeMap(const wchar_t* key = nullptr, const wchar_t* value = nullptr) {
    mox::AttributeMapBuilder* amb = mox::AttributeMapBuilder::create();
    if (key != nullptr)
        amb->setString(key, value);
    Map m(amb->createAttributeMapAndReset());
    amb->destroy();
    return m;
}

// Three quads side by side: vertices 0..7.
const std::vector<double> COORDS = {0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1, 2, 0, 0, 2, 0, 1, 3, 0, 0, 3, 0, 1};
const std::vector<std::uint32_t> QUAD_INDICES = {0, 1, 2, 3};
// Neighbouring quads share an edge: 1 and 2 between the first two, 4 and 5 between the last two.
const std::vector<std::uint32_t> THREE_INDICES = {0, 1, 2, 3, 1, 4, 5, 2, 4, 6, 7, 5};

mox::Status setQuad(mox::InitialShapeBuilder& b) {
    const std::uint32_t counts[] = {4};
    // The sizes count array elements, not points: 12 doubles are the first four vertices.
    return b.setGeometry(COORDS.data(), 12, QUAD_INDICES.data(), 4, counts, 1, nullptr, 0);
}

// The two hole arguments are passed on as given, so a test can combine a null pointer with a count
// above zero.
mox::Status setThree(mox::InitialShapeBuilder& b, const std::uint32_t* holes = nullptr, std::size_t holesCount = 0) {
    const std::uint32_t counts[] = {4, 4, 4};
    return b.setGeometry(COORDS.data(), COORDS.size(), THREE_INDICES.data(), THREE_INDICES.size(), counts, 3, holes,
                         holesCount);
}

const moxx::InitialShape& ext(const Shape& s) {
    // A cast to a reference throws std::bad_cast if the shape lacks the extended interface. The
    // shape itself must not be null.
    return dynamic_cast<const moxx::InitialShape&>(*s);
}

// Returns a shared pointer, so the mesh stays valid even when the shape was a temporary, as in
// firstMesh(create(*b)).
std::shared_ptr<moxx::Mesh> firstMesh(const Shape& s) {
    return ext(s).getGeometry()->getMeshes().at(0);
}

Shape create(mox::InitialShapeBuilder& b, mox::Status expected = mox::STATUS_OK) {
    mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
    Shape s(b.createInitialShape(&status));
    EXPECT_EQ(status, expected);
    // A shape has to come back exactly when the status is OK, so a null shape with OK fails, and
    // so does a shape returned with an error.
    EXPECT_EQ(s != nullptr, expected == mox::STATUS_OK);
    return s;
}

} // namespace

TEST(InitialShapeBuilder, SingleQuad) {
    auto b = makeBuilder();
    const Map attrs = makeMap();
    ASSERT_EQ(setQuad(*b), mox::STATUS_OK);
    ASSERT_EQ(b->setAttributes(L"r.lbc", L"Lot", 7, L"lot 1", attrs.get(), nullptr), mox::STATUS_OK);
    const Shape s = create(*b);
    ASSERT_TRUE(s);
    EXPECT_STREQ(s->getRuleFile(), L"r.lbc");
    EXPECT_STREQ(s->getStartRule(), L"Lot");
    EXPECT_EQ(s->getRandomSeed(), 7);
    // Compares addresses: the shape refers to the given map itself, not to an equal copy.
    EXPECT_EQ(s->getAttributeMap(), attrs.get());
    const auto geometry = ext(s).getGeometry();
    ASSERT_EQ(geometry->getMeshes().size(), 1u);
    const auto& mesh = *geometry->getMeshes()[0];
    EXPECT_EQ(mesh.getFaceCount(), 1u);
    // No material was given, so the mesh has a single default one and its face points to index 0.
    EXPECT_EQ(mesh.getMaterials().size(), 1u);
    EXPECT_EQ(mesh.getFaceMaterialIndex(0), 0u);
    EXPECT_EQ(mesh.getName(), L"lot 1");
    // Each shape has its own geometry object over the shared meshes.
    const Shape second = create(*b);
    EXPECT_NE(ext(second).getGeometry().get(), geometry.get());
}

TEST(InitialShapeBuilder, MissingPiecesInBothModes) {
    const Map attrs = makeMap();
    // Runs the same steps in copy mode and in hand-over mode; the latter empties the builder even
    // when no shape could be made.
    for (bool handOver : {false, true}) {
        auto b = makeBuilder();
        ASSERT_EQ(setQuad(*b), mox::STATUS_OK);
        mox::Status status = mox::STATUS_OK;
        EXPECT_EQ(handOver ? b->createInitialShapeAndReset(&status) : b->createInitialShape(&status), nullptr);
        EXPECT_EQ(status, mox::STATUS_ATTRIBUTES_NOT_SET);
        // The geometry is still there after copy mode, gone after hand-over.
        EXPECT_EQ(setQuad(*b), handOver ? mox::STATUS_OK : mox::STATUS_GEOMETRY_ALREADY_SET);

        auto c = makeBuilder();
        ASSERT_EQ(c->setAttributes(L"", L"", 0, L"", attrs.get(), nullptr), mox::STATUS_OK);
        EXPECT_EQ(handOver ? c->createInitialShapeAndReset(&status) : c->createInitialShape(&status), nullptr);
        EXPECT_EQ(status, mox::STATUS_GEOMETRY_NOT_SET);
        ASSERT_EQ(setQuad(*c), mox::STATUS_OK);
        // The attributes survive copy mode only.
        status = mox::STATUS_OK;
        // In copy mode this succeeds with the attributes from before the failed attempt and the
        // geometry just given. The unique_ptr releases that shape.
        Shape s(c->createInitialShape(&status));
        EXPECT_EQ(status, handOver ? mox::STATUS_ATTRIBUTES_NOT_SET : mox::STATUS_OK);
    }
}

TEST(InitialShapeBuilder, PiecesOnceUntilCleared) {
    auto b = makeBuilder();
    const Map attrs = makeMap();
    b->setAttributes(L"", L"", 0, L"", attrs.get(), nullptr);
    ASSERT_EQ(setQuad(*b), mox::STATUS_OK);
    EXPECT_EQ(setQuad(*b), mox::STATUS_GEOMETRY_ALREADY_SET);
    // The shape is dropped at once. What counts is that making it did not free the geometry slot,
    // as the next line shows.
    create(*b);
    EXPECT_EQ(setQuad(*b), mox::STATUS_GEOMETRY_ALREADY_SET);
    EXPECT_EQ(b->clearGeometry(), mox::STATUS_OK);
    EXPECT_EQ(setThree(*b), mox::STATUS_OK);
    // Three faces instead of one show that the new geometry took the place of the cleared one.
    EXPECT_EQ(firstMesh(create(*b))->getFaceCount(), 3u);

    // No faces: accepted here, refused by the mesh when the shape is made.
    auto c = makeBuilder();
    c->setAttributes(L"", L"", 0, L"", attrs.get(), nullptr);
    EXPECT_EQ(c->setGeometry(COORDS.data(), 12, nullptr, 0, nullptr, 0, nullptr, 0), mox::STATUS_OK);
    // Catches what is logged while the refused shape is being made.
    testsupport::CapturingLogHandler log;
    create(*c, mox::STATUS_ILLEGAL_GEOMETRY);
}

TEST(InitialShapeBuilder, FaceCountMismatchAndBadUVSet) {
    auto b = makeBuilder();
    const double uvs[] = {0, 0, 1, 0, 1, 1};
    const std::uint32_t uvIdx[] = {0, 1, 2, 0, 1, 2, 0, 1, 2};
    const std::uint32_t three[] = {3, 3, 3};
    const std::uint32_t two[] = {3, 3};
    const std::uint32_t counts[] = {4, 4};
    // Uses only the first 8 indices, which gives two quads.
    ASSERT_EQ(b->setGeometry(COORDS.data(), COORDS.size(), THREE_INDICES.data(), 8, counts, 2, nullptr, 0),
              mox::STATUS_OK);
    {
        testsupport::CapturingLogHandler log;
        // Three UV faces against two mesh faces. Only the number of faces has to agree: the
        // accepted call further down gives 3 UV indices for each 4-cornered face.
        EXPECT_EQ(b->setUVs(uvs, 6, uvIdx, 9, three, 3, 0), mox::STATUS_ILLEGAL_VALUE);
        const auto m = log.messages();
        EXPECT_NE(std::find(m.begin(), m.end(), L"faceCounts value 3 does not match existing value of 2"), m.end());
    }
    // The flag of set 0 stayed clear.
    EXPECT_EQ(b->setUVs(uvs, 6, uvIdx, 6, two, 2, 0), mox::STATUS_OK);

    testsupport::CapturingLogHandler log;
    // A UV set number out of range drops everything collected so far, unlike the mismatch above,
    // which kept the mesh. That is why the next call may bring three faces, which the old two-face
    // mesh would have refused.
    EXPECT_EQ(b->setUVs(uvs, 6, uvIdx, 6, two, 2, 10), mox::STATUS_UNSPECIFIED_ERROR);
    // No mesh and no flags left: every piece may be given again.
    EXPECT_EQ(b->setUVs(uvs, 6, uvIdx, 9, three, 3, 0), mox::STATUS_OK);
}

// The host's arrays are never read past their counts.
TEST(InitialShapeBuilder, CountsBeyondTheArraysAreRefused) {
    auto b = makeBuilder();
    const std::uint32_t counts[] = {4, 4, 4};
    {
        testsupport::CapturingLogHandler log;
        // The three counts add up to 4 + 4 + 4 = 12 indices, one more than the 11 announced.
        EXPECT_EQ(b->setGeometry(COORDS.data(), COORDS.size(), THREE_INDICES.data(), 11, counts, 3, nullptr, 0),
                  mox::STATUS_ILLEGAL_VALUE);
        const auto m = log.messages();
        ASSERT_EQ(m.size(), 1u);
        EXPECT_EQ(m[0], L"setGeometry: the face counts name 12 vertex indices, but only 11 were given");
    }
    // clearGeometry ran: the geometry may be given again.
    ASSERT_EQ(setThree(*b), mox::STATUS_OK);
    const double uvs[] = {0, 0, 1, 0, 1, 1, 0, 1};
    const std::uint32_t uvIdx[] = {0, 1, 2, 3};
    testsupport::CapturingLogHandler log;
    // Here too the counts ask for 12 indices while 4 are given, so the call is refused before the
    // index array is read beyond its end.
    EXPECT_EQ(b->setUVs(uvs, 8, uvIdx, 4, counts, 3, 0), mox::STATUS_ILLEGAL_VALUE);
    EXPECT_EQ(log.messages().size(), 1u);
    // The face counts given, the geometry is gone too.
    EXPECT_EQ(setThree(*b), mox::STATUS_OK);
}

// Single precision is where coordinates end up: beyond its range is as bad as NaN.
TEST(InitialShapeBuilder, NonFiniteCoordinatesAreIllegalGeometry) {
    // The last two are finite doubles, but their size exceeds the largest float, about 3.4028e38,
    // so they would become infinite once narrowed.
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(), 1e308, -3.5e38};
    const std::uint32_t counts[] = {4};
    for (const double value : bad) {
        SCOPED_TRACE(value);
        auto b = makeBuilder();
        std::vector<double> coords(COORDS.begin(), COORDS.begin() + 12);
        // Element 7 is the y value of vertex 2 (2 * 3 + 1), so a bad value has to be found in the
        // middle of the array, not just at its start.
        coords[7] = value;
        {
            testsupport::CapturingLogHandler log;
            EXPECT_EQ(b->setGeometry(coords.data(), 12, QUAD_INDICES.data(), 4, counts, 1, nullptr, 0),
                      mox::STATUS_ILLEGAL_GEOMETRY);
            EXPECT_EQ(log.messages().size(), 1u);
        }
        ASSERT_EQ(setQuad(*b), mox::STATUS_OK); // nothing of the refused call stays
        std::vector<double> uvs = {0, 0, 1, 0, 1, 1, 0, 1};
        // The second value of the second UV pair; UV coordinates are held to the same range as
        // positions.
        uvs[3] = value;
        testsupport::CapturingLogHandler log;
        EXPECT_EQ(b->setUVs(uvs.data(), 8, QUAD_INDICES.data(), 4, counts, 1, 0), mox::STATUS_ILLEGAL_GEOMETRY);
    }
    // The float range itself is fine.
    auto b = makeBuilder();
    std::vector<double> coords(COORDS.begin(), COORDS.begin() + 12);
    // Just inside the largest float, while the -3.5e38 refused above is just outside.
    coords[0] = -3.4e38;
    EXPECT_EQ(b->setGeometry(coords.data(), 12, QUAD_INDICES.data(), 4, counts, 1, nullptr, 0), mox::STATUS_OK);
}

TEST(InitialShapeBuilder, HoleLists) {
    const wchar_t* const structure = L"initial shape creation: invalid holes structure, ignoring some holes.\n";
    struct Case {
        std::vector<std::uint32_t> holes;
        std::vector<std::uint32_t> holeCounts; // per face
        const wchar_t* warning;
    };
    // In order: face 1 gets hole 2; an entry without its end mark is dropped; outer face 5 does
    // not exist, so its entry is dropped; face 0 heads two entries and gets both holes, though
    // with a warning. In the last list face 0 names itself and the missing face 7 and gets
    // nothing, an empty entry follows, and hole 2 named twice for face 1 counts once.
    const std::vector<Case> cases = {
        {{1, 2, SEP}, {0, 1, 0}, L""},
        {{1, 2}, {0, 0, 0}, structure},
        {{5, 1, SEP}, {0, 0, 0}, structure},
        {{0, 1, SEP, 0, 2, SEP}, {2, 0, 0}, structure},
        {{0, 0, 7, SEP, SEP, 1, 2, 2, SEP}, {0, 1, 0}, structure},
    };
    const Map attrs = makeMap();
    for (const Case& c : cases) {
        auto b = makeBuilder();
        b->setAttributes(L"", L"", 0, L"", attrs.get(), nullptr);
        // Even a malformed list is accepted here; it shows up later as a warning on the shape.
        ASSERT_EQ(setThree(*b, c.holes.data(), c.holes.size()), mox::STATUS_OK);
        const Shape s = create(*b);
        ASSERT_TRUE(s);
        for (std::size_t f = 0; f < 3; ++f)
            EXPECT_EQ(firstMesh(s)->getFaceHolesCount(f), c.holeCounts[f]) << c.holes.size() << " face " << f;
        EXPECT_NE(ext(s).getWarnings().find(c.warning), std::wstring::npos);
        // Searching for an empty text succeeds in any string, so the check above proves nothing
        // for the clean case. This one makes sure no hole warning was written.
        if (c.warning[0] == L'\0') {
            EXPECT_EQ(ext(s).getWarnings().find(L"holes"), std::wstring::npos);
        }
    }

    auto b = makeBuilder();
    b->setAttributes(L"", L"", 0, L"", attrs.get(), nullptr);
    // A null pointer with a count of 3: the count is not believed, the holes are left out and the
    // geometry still goes through.
    ASSERT_EQ(setThree(*b, nullptr, 3), mox::STATUS_OK);
    EXPECT_EQ(ext(create(*b)).getWarnings(), L"initial shape creation: invalid holes pointer, ignoring holes.\n");
}

TEST(InitialShapeBuilder, TexturesResolvedOrReplaced) {
    const Map attrs = makeMap();
    auto b = makeBuilder();
    b->setAttributes(L"", L"", 0, L"", attrs.get(), nullptr);
    ASSERT_EQ(setThree(*b), mox::STATUS_OK);
    const wchar_t* keys[] = {L"builtin:uvtest.png", nullptr};
    // Without an index array each of the three faces uses material 0, although two keys make two
    // materials.
    EXPECT_EQ(b->resolveTextures(keys, 2, nullptr, 3, nullptr, nullptr), mox::STATUS_OK);
    const Shape s = create(*b);
    const auto mesh = firstMesh(s);
    ASSERT_EQ(mesh->getMaterials().size(), 2u);
    EXPECT_EQ(mesh->getMaterials()[0]->getTextureArray(L"diffuseMap").at(0)->getURI()->getWideString(),
              L"builtin:uvtest.png");
    const auto& second = mesh->getMaterials()[1]->getTextureArray(L"diffuseMap");
    // A null key may leave no texture, a null entry or an invalid one. The order of the tests
    // matters, since each guards the access in the next.
    EXPECT_TRUE(second.empty() || !second[0] || !second[0]->isValid());
    for (std::size_t f = 0; f < 3; ++f)
        EXPECT_EQ(mesh->getFaceMaterialIndex(f), 0u);

    auto c = makeBuilder();
    c->setAttributes(L"", L"", 0, L"", attrs.get(), nullptr);
    ASSERT_EQ(setThree(*c), mox::STATUS_OK);
    const wchar_t* missing[] = {L"nosuch.png"};
    testsupport::CapturingLogHandler log;
    const std::uint32_t perFace[] = {0, 0, 0};
    // The status reports the failure, yet the builder stays usable: the shape below is made with
    // the builtin replacement texture and a warning that names the missing key.
    EXPECT_EQ(c->resolveTextures(missing, 1, perFace, 3, nullptr, nullptr), mox::STATUS_UNABLE_TO_RESOLVE);
    const Shape t = create(*c);
    EXPECT_EQ(firstMesh(t)->getMaterials().at(0)->getTextureArray(L"diffuseMap").at(0)->getURI()->getWideString(),
              L"builtin:unknowntexture.png");
    EXPECT_NE(ext(t).getWarnings().find(
                  L"initial shape creation: resolving texture 'nosuch.png' failed, using 'builtin:unknowntexture.png'"),
              std::wstring::npos);

    // A null key array still records the textures.
    auto d = makeBuilder();
    EXPECT_EQ(d->resolveTextures(nullptr, 0, nullptr, 3, nullptr, nullptr), mox::STATUS_ILLEGAL_VALUE);
    // These keys are valid, so only what the refused call left behind can cause this status.
    EXPECT_EQ(d->resolveTextures(keys, 1, nullptr, 3, nullptr, nullptr), mox::STATUS_GEOMETRY_ALREADY_SET);
}

// Shapes made one after another from one builder carry one default material each.
TEST(InitialShapeBuilder, OneDefaultMaterialPerShape) {
    const Map attrs = makeMap();
    auto b = makeBuilder();
    b->setAttributes(L"", L"", 0, L"", attrs.get(), nullptr);
    ASSERT_EQ(setQuad(*b), mox::STATUS_OK);
    // The shapes share the builder's meshes, so a default material added to them at each creation
    // would show up as counts of 1, 2 and 3.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(firstMesh(create(*b))->getMaterials().size(), 1u);
}

TEST(InitialShapeBuilder, NullTextsAndKeys) {
    const Map attrs = makeMap();
    auto b = makeBuilder();
    testsupport::CapturingLogHandler log;
    // Each call makes one argument null and keeps the others valid, so no check can hide behind
    // another. The last argument is null throughout and is allowed to be.
    EXPECT_EQ(b->setAttributes(nullptr, L"", 0, L"", attrs.get(), nullptr), mox::STATUS_ILLEGAL_VALUE);
    EXPECT_EQ(b->setAttributes(L"", nullptr, 0, L"", attrs.get(), nullptr), mox::STATUS_ILLEGAL_VALUE);
    EXPECT_EQ(b->setAttributes(L"", L"", 0, nullptr, attrs.get(), nullptr), mox::STATUS_ILLEGAL_VALUE);
    EXPECT_EQ(b->setAttributes(L"", L"", 0, L"", nullptr, nullptr), mox::STATUS_ILLEGAL_VALUE);
    EXPECT_EQ(b->resolveAttributes(nullptr, nullptr, nullptr), mox::STATUS_ILLEGAL_VALUE);
    ASSERT_EQ(setQuad(*b), mox::STATUS_OK);
    EXPECT_EQ(b->resolveGeometry(nullptr, nullptr, nullptr), mox::STATUS_ILLEGAL_VALUE);
    // Nothing changed: no shape under construction, the geometry still set.
    EXPECT_EQ(setQuad(*b), mox::STATUS_GEOMETRY_ALREADY_SET);
    // The missing attributes show that none of the refused calls stored a part of its arguments.
    create(*b, mox::STATUS_ATTRIBUTES_NOT_SET);
}

TEST(InitialShape, CacheKeys) {
    const Map own = makeMap(L"/cache/key", L"my-key");
    const Map plain = makeMap();
    auto b = makeBuilder();
    ASSERT_EQ(setQuad(*b), mox::STATUS_OK);
    b->setAttributes(L"", L"", 0, L"", own.get(), nullptr);
    // A /cache/key attribute replaces the computed key. The text is compared within the statement,
    // while the temporary shape still exists.
    EXPECT_STREQ(create(*b)->getCacheKey(), L"my-key");

    // Attributes can be set again without clearing, unlike geometry; the new map has no key entry,
    // so the key is now computed.
    b->setAttributes(L"", L"", 0, L"", plain.get(), nullptr);
    const Shape one = create(*b);
    const Shape two = create(*b);
    const std::wstring key = one->getCacheKey();
    EXPECT_EQ(key.rfind(L"memory://", 0), 0u) << key;
    EXPECT_NE(key.find(L".is#id="), std::wstring::npos) << key;
    // Asking again gives the same key, while two shapes from the same builder and attributes get
    // different ones.
    EXPECT_EQ(key, one->getCacheKey());
    EXPECT_NE(key, std::wstring(two->getCacheKey()));

    // A shape made where a destroyed one lived gets a key of its own.
    alignas(InitialShapeImpl) unsigned char storage[sizeof(InitialShapeImpl)];
    // Placement new forces both objects to the same address, which ordinary allocation would not
    // guarantee.
    auto* first = new (storage) InitialShapeImpl();
    // Copied into a string, because the text must still be there after the object is destroyed on
    // the next line.
    const std::wstring firstKey = first->getCacheKey();
    first->~InitialShapeImpl();
    auto* second = new (storage) InitialShapeImpl();
    // The address part of the key repeats, so the id after the # must make the difference.
    EXPECT_NE(std::wstring(second->getCacheKey()), firstKey);
    // Same address, same memory-URI part.
    EXPECT_EQ(std::wstring(second->getCacheKey()).substr(0, firstKey.find(L'#')),
              firstKey.substr(0, firstKey.find(L'#')));
    second->~InitialShapeImpl();

    // A copy keeps the computed key of its source.
    InitialShapeImpl source;
    // The key is asked for before copying, so the source already has one to pass on; the copy
    // lives at another address and still reports it.
    const std::wstring sourceKey = source.getCacheKey();
    const InitialShapeImpl copy(source);
    EXPECT_EQ(std::wstring(copy.getCacheKey()), sourceKey);
}

TEST(InitialShape, ToXMLOfShapeAndBuilder) {
    const Map attrs = makeMap(L"k", L"v");
    auto b = makeBuilder();
    ASSERT_EQ(setQuad(*b), mox::STATUS_OK);
    b->setAttributes(L"r.lbc", L"Lot", 3, L"", attrs.get(), nullptr);
    const Shape s = create(*b);
    std::size_t size = 0;
    mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
    // The first call has no buffer and only fetches the size, which includes the terminating zero;
    // the second fills a buffer of exactly that size.
    s->toXML(nullptr, &size, &status);
    std::vector<char> buffer(size);
    s->toXML(buffer.data(), &size, &status);
    EXPECT_EQ(status, mox::STATUS_OK);
    const std::string xml(buffer.data());
    EXPECT_EQ(xml.rfind("<ishape>\n\t", 0), 0u) << xml;
    EXPECT_NE(xml.find("ruleFile"), std::string::npos);
    EXPECT_NE(xml.find("randomSeed"), std::string::npos);
    // Also fails when startRule is missing, since find() then returns npos, the largest possible
    // position.
    EXPECT_LT(xml.find("startRule"), xml.find("randomSeed"));
    // The closing tag has 9 characters, so nothing may follow it, not even a line break.
    EXPECT_EQ(xml.substr(xml.size() - 9), "</ishape>");

    char small[8];
    std::size_t smallSize = sizeof small;
    s->toXML(small, &smallSize, &status);
    EXPECT_EQ(status, mox::STATUS_STRING_TRUNCATED);
    // Set again because the call before may have changed it to the size it needed.
    smallSize = sizeof small;
    b->toXML(small, &smallSize, &status);
    // For the same eight bytes the builder reports OK, and only the returned size, 44 characters
    // and the terminator, tells the caller that more room is needed.
    EXPECT_EQ(status, mox::STATUS_OK);
    EXPECT_EQ(smallSize, std::string("<InitialShapeBuilder>\n</InitialShapeBuilder>").size() + 1);
}
