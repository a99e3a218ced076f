#include "PieceTasks.h"
#include "UnitSupport.h"
#include "common/ReleasedInPieces.h"
#include "mox/InitialShape.h"
#include "moxx/EncodePreparator.h"
#include "moxx/Geometry.h"
#include "moxx/InitialShape.h"
#include "moxx/NamePreparator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using namespace codecstest;
using Instances = std::vector<moxx::EncodePreparator::FinalizedInstance>;

// An initial shape of side x side unit quads on the ground.
moxx::MOXUtils::ObjectPtr<const mox::InitialShape> grid(std::uint32_t side) {
    // A side of n quads needs n + 1 points, so the grid has (side + 1) squared vertices, stored
    // row by row along x.
    std::vector<double> coords;
    for (std::uint32_t z = 0; z <= side; ++z)
        for (std::uint32_t x = 0; x <= side; ++x)
            coords.insert(coords.end(), {double(x), 0.0, double(z)});
    std::vector<std::uint32_t> indices;
    for (std::uint32_t z = 0; z < side; ++z)
        for (std::uint32_t x = 0; x < side; ++x) {
            // The quad's first corner; one row further is side + 1 indices on. With side 2 the
            // first quad is 0, 3, 4, 1.
            const std::uint32_t a = z * (side + 1) + x;
            indices.insert(indices.end(), {a, a + side + 1, a + side + 2, a + 1});
        }
    const std::vector<std::uint32_t> counts(side * side, 4);
    BuilderPtr attributes(mox::AttributeMapBuilder::create());
    const MapPtr none(attributes->createAttributeMap());
    mox::InitialShapeBuilder* builder = mox::InitialShapeBuilder::create();
    builder->setGeometry(coords.data(), coords.size(), indices.data(), indices.size(), counts.data(), counts.size(),
                         nullptr, 0);
    builder->setAttributes(L"r.lbc", L"Lot", 0, L"grid", none.get(), nullptr);
    moxx::MOXUtils::ObjectPtr<const mox::InitialShape> shape(builder->createInitialShapeAndReset());
    // The builder is a raw pointer and must be destroyed by hand; the shape lives on in its own
    // pointer.
    builder->destroy();
    return shape;
}

// The unmerged records of grids of the given sides, each record after the first also twice
// more, so that records share a geometry across the pieces.
Instances fetched(const std::vector<std::uint32_t>& sides) {
    moxx::DefaultNamePreparator names;
    const auto preparator =
        moxx::EncodePreparator::create(true, names, names.newNamespace(), names.newNamespace(), nullptr);
    for (std::size_t i = 0; i < sides.size(); ++i)
        preparator->add(nullptr, dynamic_cast<const moxx::InitialShape*>(grid(sides[i]).get()), i);
    moxx::EncodePreparator::PreparationFlags flags;
    // Without instancing and merging each grid keeps a record of its own, which the record counts
    // in the tests rely on.
    flags.instancing(false).mergeByMaterial(false);
    Instances instances;
    preparator->fetchFinalizedInstances(instances, flags, nullptr);
    // Taken before the loop, as the inserts make the vector grow. Three grids give the records 0,
    // 1, 2, 1, 1, 2, 2.
    const std::size_t records = instances.size();
    for (std::size_t i = 1; i < records; ++i)
        instances.insert(instances.end(), 2, instances[i]);
    return instances;
}

TEST(ReleasedInPieces, EveryGeometryGoesOnEveryPathAlsoWhenRecordsShareIt) {
    Library library;
    struct Case {
        // The flag inPieces is read only for threaded cases. A fetch is split only if it is large
        // and has more than one record: the sides 10, 3, 5, 2 are too small, and 200 alone leaves
        // nothing to share out.
        std::vector<std::uint32_t> sides;
        bool threaded;
        bool inPieces;
    };
    // 200 x 200 quads are past the size that is handed out.
    for (const Case& c : {Case{{200, 3, 5, 2, 4}, true, true}, Case{{200, 3, 5}, false, false},
                          Case{{10, 3, 5, 2}, true, false}, Case{{200}, true, false}}) {
        Instances instances = fetched(c.sides);
        // The first record stands once and the others three times: five grids give 13 records.
        ASSERT_EQ(instances.size(), 3 * c.sides.size() - 2);
        // Weak pointers, since shared ones would keep the geometries alive and the check at the
        // end could not succeed.
        std::vector<std::weak_ptr<moxx::Geometry>> geometries;
        for (const auto& instance : instances) {
            ASSERT_TRUE(instance.getGeometry());
            geometries.push_back(instance.getGeometry());
        }
        BackwardTasks counted;
        ThreadedTasks threaded;
        if (c.threaded) {
            common::releaseInPieces(&threaded, instances);
            // The same split, counted.
            Instances again = fetched(c.sides);
            common::releaseInPieces(&counted, again);
            EXPECT_EQ(counted.runs, c.inPieces ? 1 : 0) << c.sides.size();
            EXPECT_TRUE(again.empty());
        } else {
            // Without tasks the records must be freed all the same, on the calling thread.
            common::releaseInPieces(nullptr, instances);
        }
        EXPECT_TRUE(instances.empty());
        // A shared geometry expires only when its last record is gone, so this also finds a record
        // left behind in some piece.
        for (std::size_t g = 0; g < geometries.size(); ++g)
            EXPECT_TRUE(geometries[g].expired()) << c.sides.size() << " record " << g;
    }
}

// Where the tasks release later, a large fetch's records go to them in runs, at most sixteen,
// and their geometries live until the tasks let go of them, also where records share one; a
// small fetch is freed here, and so is every fetch by releaseInPieces.
TEST(ReleasedInPieces, TasksThatReleaseLaterGetTheRecordsInRuns) {
    Library library;
    for (const std::vector<std::uint32_t>& sides :
         {std::vector<std::uint32_t>{200, 3, 5, 2, 4, 6, 7, 8, 9}, std::vector<std::uint32_t>{10, 3, 5}}) {
        // Nine grids give 25 records, which are handed over in 16 runs; three small grids give 7
        // records and nothing is handed over.
        const bool large = sides.front() == 200;
        Instances instances = fetched(sides);
        std::vector<std::weak_ptr<moxx::Geometry>> geometries;
        for (const auto& instance : instances)
            geometries.push_back(instance.getGeometry());
        LaterTasks later;
        common::releaseInPiecesLater(&later, instances);
        EXPECT_TRUE(instances.empty());
        // Handing over to release later must not go through run.
        EXPECT_EQ(later.runs, 0);
        EXPECT_EQ(later.kept.size(), large ? std::min<std::size_t>(geometries.size(), 16) : 0u);
        // The list is empty in both cases, but the large fetch's geometries are still held by the
        // tasks.
        for (std::size_t g = 0; g < geometries.size(); ++g)
            EXPECT_EQ(geometries[g].expired(), !large) << sides.size() << " record " << g;
        // Joins its thread before it returns, so the pointers can be checked right after.
        later.letGo();
        for (std::size_t g = 0; g < geometries.size(); ++g)
            EXPECT_TRUE(geometries[g].expired()) << sides.size() << " record " << g;
        Instances again = fetched(sides);
        // The same tasks offer to release later, yet this call must free everything before it
        // returns: the large fetch through one run, the small one without.
        common::releaseInPieces(&later, again);
        EXPECT_TRUE(again.empty());
        EXPECT_TRUE(later.kept.empty());
        EXPECT_EQ(later.runs, large ? 1 : 0);
    }
}

} // namespace
