/*
 * Checks how a property store keeps its vertex properties in step, who owns them, and how
 * multipolygons and indexed rings build on that. The edit table runs on a fresh pair of stores per
 * case and looks at the results through raw pointers kept from when the properties were added.
 * Ownership is tested by counting destructor calls and by reading copies after the originals were
 * handed over for deletion. The ring tests work on corner indices into a shared position list and
 * compare areas, interior points and interpolated points with exact or nearly exact values.
 */
#include "PolygonFixtures.h"

#include "util/poly2d/multipolygon/MultiPolygon.h"
#include "util/poly2d/property/PropertyStore.h"
#include "util/poly2d/rings/IndexedRing.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>

namespace {

using namespace util::poly2d;
using namespace areasplittest;
using Ints = PropertyDataVector<unsigned int>;
using List = std::vector<unsigned int>;

// A property that counts its destruction, to tell owned entries from members.
struct Counted : PropertyDataBitVector {
    explicit Counted(int& deaths) : deaths(deaths) {}
    ~Counted() override { ++deaths; }
    // Refers to the test's counter, which must be declared before the counted objects so that it
    // outlives them: the destructor writes through it.
    int& deaths;
};

Ints* addInts(PropertyStore& store, std::int32_t key, unsigned fallback) {
    auto p = std::make_unique<Ints>(fallback);
    // Taken before the move empties p. The pointer stays usable as long as the store keeps the
    // entry.
    Ints* raw = p.get();
    EXPECT_TRUE(store.addProperty(std::move(p), key, ""));
    return raw;
}

TEST(PropertyStore, EditCases) {
    // A store of 5 vertices with keys 1 (values 0..4) and 2 (values 10..14); the source of 3
    // vertices has key 1 only (values 100..102).
    struct Case {
        const char* name;
        std::function<void(PropertyStore&, const PropertyStore&)> edit;
        List key1;
        List key2;
    };
    // The fallback of key 2 is 7, so a 7 in the second list marks a vertex for which the source
    // had no value.
    const Case cases[] = {
        {"insertRange 3 at 2, key 2 missing in the source",
         [](PropertyStore& s, const PropertyStore& o) { s.insertRange(o, 0, 3, 2); },
         {0, 1, 100, 101, 102, 2, 3, 4},
         {10, 11, 7, 7, 7, 12, 13, 14}},
        {"appendRange pads what the source lacks",
         [](PropertyStore& s, const PropertyStore& o) { s.appendRange(o, 1, 3); },
         {0, 1, 2, 3, 4, 101, 102},
         {10, 11, 12, 13, 14, 7, 7}},
        {"appendVertex",
         [](PropertyStore& s, const PropertyStore& o) { s.appendVertex(o, 2); },
         {0, 1, 2, 3, 4, 102},
         {10, 11, 12, 13, 14, 7}},
        {"eraseRange", [](PropertyStore& s, const PropertyStore&) { s.eraseRange(1, 3); }, {0, 3, 4}, {10, 13, 14}},
        {"first >= last changes nothing",
         [](PropertyStore& s, const PropertyStore& o) {
             // An empty range and a reversed one, for erasing here and for appending and inserting
             // below.
             s.eraseRange(3, 3);
             s.eraseRange(4, 2);
             s.appendRange(o, 2, 2);
             s.insertRange(o, 2, 1, 0);
         },
         {0, 1, 2, 3, 4},
         {10, 11, 12, 13, 14}},
        {"setVertexCount grows with defaults",
         [](PropertyStore& s, const PropertyStore&) { s.setVertexCount(6); },
         {0, 1, 2, 3, 4, 5},
         {10, 11, 12, 13, 14, 7}},
    };
    for (const Case& c : cases) {
        PropertyStore store, source;
        Ints* one = addInts(store, 1, 5);
        Ints* two = addInts(store, 2, 7);
        store.setVertexCount(5);
        // Assigning the values goes past the store, so the lists must have as many elements as the
        // vertex count set above.
        one->values() = {0, 1, 2, 3, 4};
        two->values() = {10, 11, 12, 13, 14};
        // The values go in while the count is still 0. Setting it to 3 then matches their number,
        // and the cases rely on 100 to 102 surviving.
        addInts(source, 1, 5)->values() = {100, 101, 102};
        source.setVertexCount(3);
        c.edit(store, source);
        // Matches the case by the start of its name, so renaming that row would silently drop the
        // second call.
        if (std::string(c.name).rfind("setVertexCount", 0) == 0)
            c.edit(store, source); // the same count again changes nothing
        EXPECT_EQ(one->values(), c.key1) << c.name;
        EXPECT_EQ(two->values(), c.key2) << c.name;
        EXPECT_EQ(store.vertexCount(), c.key2.size()) << c.name;
    }
}

TEST(PropertyStore, AddingAndLookingUp) {
    PropertyStore store;
    // Set before the property is added, so that adding has to bring the new property to seven
    // elements.
    store.setVertexCount(7);
    Ints* first = addInts(store, 4, 3);
    EXPECT_EQ(first->values(), List(7, 3)) << "sized to the vertex count with defaults";

    Ints second(9);
    // The last argument is false because second lives on the stack and must not be deleted by the
    // store.
    EXPECT_FALSE(store.addProperty(&second, 4, "again", false)) << "duplicate key id";
    EXPECT_EQ(store.entries().size(), 1u);
    // Still 0 and not 7: the key is checked before the property is resized.
    EXPECT_EQ(second.size(), 0u) << "a refused property is left alone";

    EXPECT_EQ(store.findProperty<unsigned int>(4), first);
    // A lookup needs both the key and the element type to match; a mismatch gives null, just like
    // an absent key.
    EXPECT_EQ(store.findProperty<float>(4), nullptr) << "wrong element type";
    EXPECT_EQ(store.findBits(4), nullptr);
    EXPECT_EQ(store.findProperty<unsigned int>(5), nullptr);
}

TEST(PropertyStore, AddMissingPropertiesReportsClassMismatchAndGoesOn) {
    PropertyStore other, store;
    addInts(other, 1, 3);
    other.addProperty(std::make_unique<PropertyDataBitVector>(true), 2, "flag");
    addInts(other, 3, 8);
    Ints member(0);
    other.addProperty(&member, 4, "member", false);
    store.setVertexCount(2);
    addInts(store, 2, 0); // same key as the bit vector, other class

    // Key 2 makes the result false, yet key 1 is still added. The list names keys to leave out,
    // and true leaves out entries the other store does not own.
    EXPECT_FALSE(store.addMissingProperties(other, {3}, true));
    ASSERT_EQ(store.entries().size(), 2u) << "key 1 added; 3 excluded, 4 not owned, 2 present";
    EXPECT_EQ(store.entries()[1]->keyId, 1);
    EXPECT_TRUE(store.entries()[1]->owned);
    // Two elements of 3: the copy takes its length from this store's two vertices and its fill
    // from the default of the source property.
    EXPECT_EQ(store.findProperty<unsigned int>(1)->values(), List(2, 3));
    // With nothing left out and unowned entries let in, keys 3 and 4 follow in source order, which
    // puts key 4 at index 3.
    EXPECT_FALSE(store.addMissingProperties(other, {}, false)) << "key 2 still differs";
    ASSERT_EQ(store.entries().size(), 4u) << "keys 3 and 4 now";
    EXPECT_TRUE(store.entries()[3]->owned) << "a copy of a member entry is owned";
    EXPECT_EQ(store.findProperty<unsigned int>(3)->values(), List(2, 8));
}

TEST(PropertyStore, DestructionDeletesOwnedPropertiesOnly) {
    int deaths = 0;
    Counted member(deaths);
    {
        PropertyStore store;
        store.addProperty(std::make_unique<Counted>(deaths), 1, "owned");
        store.addProperty(&member, 2, "member", false);
        // Destroyed before store, at the end of the block. Its entries are clones, so neither the
        // counter nor member is touched by that.
        PropertyStore copy(store);
        EXPECT_TRUE(copy.entries()[1]->owned) << "copies own every property";
    }
    EXPECT_EQ(deaths, 1) << "only the owned property; the clones are plain bit vectors";
    // Using the member after both stores are gone shows that it was left alive.
    member.resize(3);
    EXPECT_EQ(member.size(), 3u);
}

TEST(MultiPolygon, PositionProperty) {
    MultiPolygon m;
    ASSERT_NE(m.position, nullptr);
    EXPECT_EQ(m.position->size(), 0u);
    EXPECT_EQ(m.store.entries()[0]->name, "position 2D");
    m.store.setVertexCount(4);
    EXPECT_EQ(m.position->size(), 4u);

    // Key 1 holding float pairs is not a position: none, nothing added. (A multipolygon always
    // starts with its position; the store is replaced to reach this state.)
    MultiPolygon other;
    // Ends the old store's lifetime by hand so that a new one can be built in the same place. Both
    // steps belong together: the destructor of other later destroys whatever store is there.
    other.store.~PropertyStore();
    new (&other.store) PropertyStore();
    other.store.addProperty(std::make_unique<PropertyDataVector<util::Vector2<float>>>(util::Vector2<float>()), 1, "");
    EXPECT_EQ(other.positionProperty(), nullptr);
    EXPECT_EQ(other.store.entries().size(), 1u);
    // The pointer was set up with the replaced store, so it is cleared before other is destroyed.
    other.position = nullptr;
}

TEST(MultiPolygon, CopiesOwnEverything) {
    auto source = multiPolygon({square(0, 0, 1, 1)});
    Ints member(0);
    source->store.addProperty(&member, 7, "member", false);
    // Adding the property sized it to the four vertices of the square, so index 2 exists.
    member[2] = 42;
    // release() hands the polygon over to a list of plain pointers, so from here it has to be
    // deleted explicitly.
    MultiPolygonList list{source.release()};
    OwnedMultiPolygonList copies(copyMultiPolygons(list));
    // The originals are given up before the copies are read, so a copy that still shared their
    // data would not pass. The pointer in list must not be used after this.
    deleteOwnedParts(new MultiPolygonList(list));
    ASSERT_EQ(copies->size(), 1u);
    const MultiPolygon& copy = *copies->front();
    EXPECT_NE(copy.position, nullptr);
    EXPECT_EQ(copy.position->values()[2], (Point{1, 1}));
    EXPECT_EQ(copy.store.findProperty<unsigned int>(7)->values()[2], 42u);
    EXPECT_TRUE(copy.store.findEntry(7)->owned);
    EXPECT_EQ(copy.rings.size(), 1u);
    // An empty list and null pointers must be accepted as well.
    deleteOwnedParts(new MultiPolygonList());
    deleteOwnedParts(nullptr);
    deleteMultiPolygon(nullptr);
}

TEST(MultiPolygon, RingArea) {
    // The area is signed: 1 for the counter-clockwise square and -1 for the reversed one. Two
    // corners or none give exactly 0.
    const auto m = multiPolygon({square(0, 0, 1, 1), reversed(square(0, 0, 1, 1)), {{0, 0}, {5, 5}}, {}});
    EXPECT_EQ(m->ringArea(0), 1.0);
    EXPECT_EQ(m->ringArea(1), -1.0);
    EXPECT_EQ(m->ringArea(2), 0.0);
    EXPECT_EQ(m->ringArea(3), 0.0);
}

TEST(IndexedRing, InteriorPoints) {
    const std::vector<Point> positions{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {3, 0}, {0, 3}};
    struct Case {
        std::vector<std::uint32_t> corners;
        int orientation;
        bool found;
        Point point;
    } cases[] = {
        {{0, 4, 5}, 1, true, {1, 1}},
        {{0, 5, 4}, 1, true, {1, 1}},
        {{0, 1, 2, 3}, 1, true, {1.0 / 3, 1.0 / 3}},
        {{3, 2, 1, 0}, -1, true, {1.0 / 3, 2.0 / 3}},
        {{0, 1}, 1, false, {}},
        {{3, 2, 1, 0}, 1, false, {}},
        // A concave quad: corner 0's triangle holds (1, 1), the midpoint of the two is taken.
        {{0, 4, 2, 5}, 1, true, {0.5, 0.5}},
    };
    for (const Case& c : cases) {
        // Values that no case expects, so a write to the outputs on failure would show.
        double x = -7, y = -7;
        const bool found = ringInteriorPoint({c.corners.data(), c.corners.size(), positions}, c.orientation, x, y);
        EXPECT_EQ(found, c.found) << c.corners.size();
        if (c.found) {
            EXPECT_DOUBLE_EQ(x, c.point.x);
            EXPECT_DOUBLE_EQ(y, c.point.y);
        } else {
            EXPECT_EQ(x, -7) << "untouched when not found";
        }
    }
}

TEST(IndexedRing, ContainmentAndClampedInterpolation) {
    const std::vector<Point> positions{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const std::vector<std::uint32_t> corners{0, 1, 2, 3};
    const IndexedRing unit{corners.data(), 4, positions};
    EXPECT_TRUE(pointInIndexedRing({0.5, 0.5}, unit));
    EXPECT_FALSE(pointInIndexedRing({2, 0.5}, unit));
    // A ring without corners contains nothing.
    EXPECT_FALSE(pointInIndexedRing({0.5, 0.5}, {corners.data(), 0, positions}));

    const Point a{0, 5}, b{10, 5};
    // A quarter of the way from 0 to 10 is 2.5. Factors below 0 or above 1 stop at the nearer end
    // point, as the next two checks show.
    EXPECT_EQ(interpolateClamped(a, b, 0.25), (Point{2.5, 5}));
    EXPECT_EQ(interpolateClamped(a, b, -1), a);
    EXPECT_EQ(interpolateClamped(a, b, 3), b);
    // y equal on both ends stays exact where the blend would round.
    const Point c{0, 0.1}, d{1, 0.1};
    EXPECT_EQ(interpolateClamped(c, d, 0.3).y, 0.1);
}

} // namespace
