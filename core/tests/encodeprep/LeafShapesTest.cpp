// The preparator on the leaves of real derivations: rules assembled into the test adaptor,
// initial shapes derived through a generate context and read with the leaf iterator.
#include "../derivation/ContextTestSupport.h"
#include "../derivation/DerivationTestSupport.h"
#include "PreparatorFixture.h"

#include "generate/GenerateContextImpl.h"
#include "generate/LeafIterators.h"
#include "generate/ShapeTree.h"
#include "generate/ThreadedExecutor.h"
#include "moxx/BoundingBox.h"
#include "moxx/Geometry.h"
#include "moxx/Mesh.h"
#include "moxx/ShapeIterator.h"
#include "moxx/ShapeUtils.h"

#include "testsupport/PiecesOnThreads.h"
#include "util/common/StringUtils.h"
#include "util/materials/SimpleTexture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <set>
#include <thread>

using namespace encodeprep;
using Flags = moxx::EncodePreparator::PreparationFlags;
using Record = moxx::EncodePreparator::FinalizedInstance;

namespace {

// Lot colours the footprint red and makes `parts` successors Part, which extrude it by 2 when
// `extrude` is set; every Part's working copy is a leaf.
std::string partsFile(int parts, bool extrude) {
    std::string lot = "    ldc2_w 1.0\n    dconst_0\n    dconst_0\n    invokestatic builtin:color(DDD)V\n";
    for (int i = 0; i < parts; ++i)
        lot += derivtest::successor("Part()V");
    const std::string part = extrude ? "    ldc2_w 2.0\n    invokestatic builtin:extrude(D)V\n" : "";
    return derivtest::ruleFile({"Lot()V", "Part()V"},
                               derivtest::method("Lot", "()V", lot) + derivtest::method("Part", "()V", part));
}

struct Derivations {
    explicit Derivations(const std::string& rules) { derivationtest::putRule(L"test:/rule.lbc", rules); }

    derivationtest::TestInitialShape& addLot(const std::wstring& name, std::shared_ptr<moxx::Geometry> geometry) {
        auto shape = std::make_unique<derivationtest::TestInitialShape>();
        shape->name = name;
        shape->startRule = L"Lot";
        shape->attributes = attributes.get();
        shape->geometry = std::move(geometry);
        shapes.push_back(std::move(shape));
        return *shapes.back();
    }

    // Every leaf of every initial shape, derived on that many workers, added to p in leaf order;
    // the leaves' rule names. With prepared, the leaves are prepared on the workers (one piece per
    // shape) and added at their turn, and p's fetch runs its pieces there too.
    // With alongside, the leaves are added at their turn while the workers still prepare later
    // shapes, as in a request: the adds hand storage back that later preparations take up.
    std::vector<std::wstring> addLeaves(Preparator& p, std::size_t workers = 0, bool prepared = false,
                                        bool alongside = false) {
        std::vector<const mox::InitialShape*> list;
        for (const auto& s : shapes)
            list.push_back(s.get());
        GenerateContextImpl context(list.data(), nullptr, list.size(), nullptr, nullptr,
                                    std::vector<std::vector<const mox::OcclusionSet*>>(list.size()));
        context.executor = util::acquireExecutor(workers);
        context.deriveTree = [](GenerateContextImpl& c, std::size_t i) { return deriveShapeTreeOf(c, i); };
        std::vector<std::wstring> rules;
        if (prepared) {
            std::vector<std::shared_ptr<moxx::EncodePreparator::PreparedLeaves>> made(list.size());
            std::vector<std::shared_ptr<ShapeTree>> trees;
            for (std::size_t i = 0; i < list.size(); ++i)
                trees.push_back(context.getShapeTree(i));
            const auto prepare = [&](std::size_t i) {
                made[i] = p.handle->prepareLeaves(*createLeafIterator(trees[i]));
            };
            const auto add = [&](std::size_t i) {
                p.handle->addPrepared(nullptr, *made[i], shapes[i]->getAttributeMap(), {});
                made[i].reset();
            };
            if (alongside) {
                // In rounds: one piece adds a round while the others prepare the next one, so that
                // storage handed back by the adds is taken up by later rounds' preparations.
                constexpr std::size_t ROUND = 8;
                const auto roundEnd = [&](std::size_t from) { return std::min(from + ROUND, list.size()); };
                context.getEncodeTasks().run(roundEnd(0), prepare);
                for (std::size_t from = 0; from < list.size(); from += ROUND) {
                    const std::size_t next = roundEnd(from);
                    context.getEncodeTasks().run(1 + roundEnd(next) - next, [&](std::size_t k) {
                        if (k != 0)
                            prepare(next + k - 1);
                        else
                            for (std::size_t i = from; i < next; ++i)
                                add(i);
                    });
                }
            } else {
                context.getEncodeTasks().run(list.size(), prepare);
                for (std::size_t i = 0; i < list.size(); ++i)
                    add(i);
            }
            p.handle->setEncodeTasks(&context.getEncodeTasks());
            fetched = p.fetch(fetchFlags);
            util::releaseExecutor(context.executor);
            context.executor = nullptr;
            return rules;
        }
        for (std::size_t i = 0; i < list.size(); ++i) {
            auto leaves = moxx::LeafIterator::create(context, i);
            while (auto leaf = leaves->getNext()) {
                rules.push_back(moxx::ShapeUtils::getRuleName(*leaf));
                p.handle->add(nullptr, leaf, shapes[i]->getAttributeMap(), {});
            }
        }
        return rules;
    }

    backendtest::Started library;
    moxx::MOXUtils::ObjectPtr<const mox::AttributeMap> attributes{[] {
        moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder> builder(mox::AttributeMapBuilder::create());
        return builder->createAttributeMap();
    }()};
    std::vector<std::unique_ptr<derivationtest::TestInitialShape>> shapes;
    // The prepared path fetches while the context's executor is still lent.
    Flags fetchFlags;
    std::vector<Record> fetched;
};

std::size_t faceCount(const Record& r) {
    std::size_t n = 0;
    for (const auto& mesh : r.getGeometry()->getMeshes())
        n += mesh->getFaceCount();
    return n;
}

// Every record's shape, names, coordinates and face indices as text.
std::vector<std::string> describe(const std::vector<Record>& records) {
    std::vector<std::string> lines;
    for (const Record& r : records) {
        std::string line = std::to_string(r.getInitialShapeIndex()) + " " + std::to_string(r.getShapeId()) + " " +
                           util::StringUtils::toUTF8(r.getShapeName());
        for (const auto& mesh : r.getGeometry()->getMeshes()) {
            line += " | " + util::StringUtils::toUTF8(mesh->getName()) + " " + std::to_string(mesh->getFaceCount());
            for (double c : mesh->getVertexCoords())
                line += " " + std::to_string(c);
            for (std::size_t f = 0; f < mesh->getFaceCount(); ++f)
                for (std::uint32_t k = 0; k < mesh->getFaceVertexCount(f); ++k)
                    line += " " + std::to_string(mesh->getFaceVertexIndices(f)[k]);
        }
        lines.push_back(line);
    }
    return lines;
}

// Started pieces are taken by three threads of their own while the caller goes on; the caller
// takes what is left when it finishes. run runs on three threads as well.
class StartedOnThreads final : public moxx::EncodeTasks {
public:
    ~StartedOnThreads() override { join(); }
    void run(std::size_t count, const std::function<void(std::size_t)>& piece) override {
        testsupport::runPiecesOnThreads(count, piece, 3);
    }
    bool start(std::size_t count, const std::function<void(std::size_t)>& piece) override {
        ++starts;
        startedCount = count;
        startedPiece = &piece;
        next = 0;
        for (int t = 0; t < 3; ++t)
            threads.emplace_back([this] { takePieces(); });
        return true;
    }
    void finishStarted() override {
        takePieces();
        join();
    }
    bool runsOnWorkers() const override { return true; }
    int starts = 0;

private:
    void takePieces() {
        for (std::size_t i = next++; i < startedCount; i = next++)
            (*startedPiece)(i);
    }
    void join() {
        for (std::thread& thread : threads)
            thread.join();
        threads.clear();
    }
    std::size_t startedCount = 0;
    const std::function<void(std::size_t)>* startedPiece = nullptr;
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
};

} // namespace

TEST(EncodePreparatorLeaves, MergedLeavesOfOneLotNameTheirMeshAfterTheMaterialAndHaveNoShape) {
    Derivations d(partsFile(3, false));
    d.addLot(L"lotA", derivationtest::lot(100, 0, 50));
    Preparator p;
    EXPECT_EQ(d.addLeaves(p), std::vector<std::wstring>(3, L"Part"));
    const std::vector<Record> out = p.fetch(Flags());
    ASSERT_EQ(out.size(), 1u);
    const Record& r = out[0];
    EXPECT_EQ(r.getGeometry()->getMeshes().at(0)->getName(), L"mesh_TownforgeMaterial");
    EXPECT_EQ(r.getShapeId(), Record::NO_SHAPE_ID);
    EXPECT_EQ(r.getShapeName(), L"");
    EXPECT_EQ(r.getInitialShapeIndex(), 0u);
    EXPECT_EQ(r.getInitialShapeName(), L"lotA");
    EXPECT_EQ(faceCount(r), 3u);
    // The colour the rule set is the group material.
    EXPECT_EQ(r.getMaterials()[0]->getFloatArray(L"diffuseColor"), (std::vector<double>{1.0, 0.0, 0.0}));
    // The lot's origin comes back in double precision.
    const moxx::BoundingBox& box = r.getGeometry()->getBoundingBox();
    EXPECT_DOUBLE_EQ(box.getMin()[0], 100.0);
    EXPECT_DOUBLE_EQ(box.getMax()[2], 60.0);
}

TEST(EncodePreparatorLeaves, UnmergedLeavesKeepRuleNamesIdsAndUniqueMeshNamesInLeafOrder) {
    Derivations d(partsFile(4, false));
    d.addLot(L"lotA", derivationtest::lot());
    d.addLot(L"lotB", derivationtest::lot(20, 0, 0));
    for (const std::size_t workers : {0u, 4u}) {
        Preparator p;
        const std::vector<std::wstring> rules = d.addLeaves(p, workers);
        const std::vector<Record> out = p.fetch(Flags().mergeByMaterial(false));
        ASSERT_EQ(out.size(), 8u) << workers;
        std::set<std::wstring> meshNames;
        for (std::size_t i = 0; i < out.size(); ++i) {
            // Root 1, its Parts 2 to 5, their working copies 6 to 9, in that order.
            EXPECT_EQ(out[i].getShapeId(), 6 + i % 4) << workers;
            EXPECT_EQ(out[i].getInitialShapeIndex(), i / 4);
            EXPECT_EQ(out[i].getInitialShapeName(), i < 4 ? L"lotA" : L"lotB");
            EXPECT_EQ(out[i].getShapeName(), rules[i]);
            EXPECT_EQ(rules[i], L"Part");
            EXPECT_NEAR(out[i].getGeometry()->getBoundingBox().getMin()[0], i < 4 ? 0.0 : 20.0, 1e-9);
            meshNames.insert(out[i].getGeometry()->getMeshes().at(0)->getName());
        }
        EXPECT_EQ(meshNames.size(), 8u);
    }
}

TEST(EncodePreparatorLeaves, LeavesOfTwoLotsMergeIntoOneRecordWithoutInitialShape) {
    Derivations d(partsFile(1, false));
    d.addLot(L"lotA", derivationtest::lot());
    d.addLot(L"lotB", derivationtest::lot(20, 0, 0));
    Preparator p;
    d.addLeaves(p);
    const std::vector<Record> out = p.fetch(Flags());
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].getInitialShapeIndex(), Record::NO_INITIAL_SHAPE_INDEX);
    EXPECT_EQ(out[0].getInitialShapeName(), L"");
    EXPECT_EQ(faceCount(out[0]), 2u);
    const moxx::BoundingBox& box = out[0].getGeometry()->getBoundingBox();
    EXPECT_DOUBLE_EQ(box.getMin()[0], 0.0);
    EXPECT_DOUBLE_EQ(box.getMax()[0], 30.0);
}

TEST(EncodePreparatorLeaves, ExtrudedBoxesTriangulate) {
    // Two extruded boxes merged: 2 x 6 quads become 24 triangles in one mesh.
    Derivations boxes(partsFile(2, true));
    boxes.addLot(L"lot", derivationtest::lot());
    Preparator p;
    boxes.addLeaves(p);
    const std::vector<Record> out = p.fetch(Flags().triangulate(true));
    ASSERT_EQ(out.size(), 1u);
    const moxx::Mesh& mesh = *out[0].getGeometry()->getMeshes().at(0);
    ASSERT_EQ(mesh.getFaceCount(), 24u);
    for (std::size_t f = 0; f < mesh.getFaceCount(); ++f)
        EXPECT_EQ(mesh.getFaceVertexCount(f), 3u);
    EXPECT_DOUBLE_EQ(out[0].getGeometry()->getBoundingBox().getMax()[1], 2.0);
}

TEST(EncodePreparatorLeaves, ACourtyardKeepsItsHoleOrTurnsItIntoAFace) {
    Derivations court(derivtest::ruleFile({"Lot()V"}, derivtest::method("Lot", "()V", "")));
    // A 4 x 4 square with a 2 x 2 courtyard.
    court.addLot(L"court", nullptr);
    {
        moxx::MOXUtils::ObjectPtr<mox::InitialShapeBuilder> builder(mox::InitialShapeBuilder::create());
        moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder> none(mox::AttributeMapBuilder::create());
        moxx::MOXUtils::ObjectPtr<const mox::AttributeMap> empty(none->createAttributeMap());
        builder->setAttributes(L"r", L"", 0, L"g", empty.get(), nullptr);
        const double v[] = {0, 0, 0, 0, 0, 4, 4, 0, 4, 4, 0, 0, 1, 0, 1, 3, 0, 1, 3, 0, 3, 1, 0, 3};
        const std::uint32_t indices[] = {0, 1, 2, 3, 4, 5, 6, 7};
        const std::uint32_t counts[] = {4, 4};
        const std::uint32_t holes[] = {0, 1, 0xFFFFFFFFu};
        builder->setGeometry(v, 24, indices, 8, counts, 2, holes, 3);
        moxx::MOXUtils::ObjectPtr<const mox::InitialShape> shape(builder->createInitialShape());
        court.shapes[0]->geometry = dynamic_cast<const moxx::InitialShape&>(*shape).getGeometry();
    }
    for (const bool convert : {false, true}) {
        Preparator p;
        court.addLeaves(p);
        Flags flags;
        if (convert)
            flags.processHoles(moxx::HoleProcessor::CONVERT_HOLES_TO_FACES);
        const std::vector<Record> out = p.fetch(flags);
        ASSERT_EQ(out.size(), 1u);
        const moxx::Mesh& m = *out[0].getGeometry()->getMeshes().at(0);
        EXPECT_EQ(m.getFaceCount(), 2u) << convert;
        EXPECT_EQ(m.getHolesCount(), convert ? 0u : 1u) << convert;
    }
}

// Leaves prepared on fifteen workers and fetched in pieces there give the records of leaves added
// one by one and fetched on the calling thread: merged and not, triangulated, lots in two colours
// at many places (two of them at the same place), names, ids and every coordinate.
TEST(EncodePreparatorLeaves, PreparedAheadAndFetchedInPiecesTheRecordsAreTheSame) {
    Derivations d(partsFile(3, true));
    for (int i = 0; i < 40; ++i)
        d.addLot(L"lot" + std::to_wstring(i), derivationtest::lot(i == 7 ? 0.0 : 12.0 * (i % 8), 0, 9.0 * (i / 8)));
    for (const bool merge : {true, false}) {
        Flags flags;
        flags.mergeByMaterial(merge).triangulate(true).mergeVertices(true);
        Preparator plain;
        d.addLeaves(plain);
        const std::vector<std::string> expected = describe(plain.fetch(flags));
        ASSERT_FALSE(expected.empty());
        for (const bool alongside : {false, true}) {
            Preparator ahead;
            d.fetchFlags = flags;
            d.addLeaves(ahead, 15, true, alongside);
            EXPECT_EQ(describe(d.fetched), expected) << "merged " << merge << ", added alongside " << alongside;
        }
    }
}

// Preparations take up the records of earlier ones, emptied: lots of many leaves alternate with
// lots of one (in another colour, without extrusion) and lots of a few, so that a record is
// refilled after a leaf of other meshes, materials and shape, and lists of records are cut short.
TEST(EncodePreparatorLeaves, LeavesPreparedIntoRecycledRecordsGiveTheSameRecords) {
    std::string lot = "    ldc2_w 1.0\n    dconst_0\n    dconst_0\n    invokestatic builtin:color(DDD)V\n";
    for (int i = 0; i < 9; ++i)
        lot += derivtest::successor("Part()V");
    const std::string one =
        "    dconst_0\n    dconst_0\n    ldc2_w 1.0\n    invokestatic builtin:color(DDD)V\n" +
        derivtest::successor("Flat()V");
    const std::string few = derivtest::successor("Part()V") + derivtest::successor("Flat()V");
    Derivations d(derivtest::ruleFile(
        {"Lot()V", "One()V", "Few()V", "Part()V", "Flat()V"},
        derivtest::method("Lot", "()V", lot) + derivtest::method("One", "()V", one) +
            derivtest::method("Few", "()V", few) +
            derivtest::method("Part", "()V", "    ldc2_w 2.0\n    invokestatic builtin:extrude(D)V\n") +
            derivtest::method("Flat", "()V", "")));
    const wchar_t* const starts[] = {L"Lot", L"One", L"Few"};
    for (int i = 0; i < 48; ++i)
        d.addLot(L"lot" + std::to_wstring(i), derivationtest::lot(12.0 * (i % 8), 0, 9.0 * (i / 8))).startRule =
            starts[i % 3];
    for (const bool merge : {true, false}) {
        Flags flags;
        flags.mergeByMaterial(merge).mergeVertices(true);
        Preparator plain;
        d.addLeaves(plain);
        const std::vector<std::string> expected = describe(plain.fetch(flags));
        ASSERT_FALSE(expected.empty());
        Preparator ahead;
        d.fetchFlags = flags;
        d.addLeaves(ahead, 4, true, true);
        EXPECT_EQ(describe(d.fetched), expected) << "merged " << merge;
    }
}

namespace {

// d's leaves fetched with flags into one merged record on the calling thread alone, and prepared
// ahead and fetched on 15 workers: both records described, and the first one's faces.
struct AloneAndOnWorkers {
    std::vector<std::string> alone;
    std::vector<std::string> onWorkers;
    std::size_t faces = 0;
};
AloneAndOnWorkers fetchAloneAndOnWorkers(Derivations& d, const Flags& flags) {
    Preparator plain;
    d.addLeaves(plain);
    const std::vector<Record> records = plain.fetch(flags);
    EXPECT_EQ(records.size(), 1u);
    AloneAndOnWorkers out{describe(records), {}, records.empty() ? 0 : faceCount(records[0])};
    Preparator ahead;
    d.fetchFlags = flags;
    d.addLeaves(ahead, 15, true);
    out.onWorkers = describe(d.fetched);
    return out;
}

// d's leaves triangulated into one merged mesh, large enough for its triangulation to run in
// pieces: prepared ahead and fetched on 15 workers, the record is the calling thread's alone.
void expectTriangulatedOnWorkersAsAlone(Derivations& d, Flags flags = Flags()) {
    flags.triangulate(true);
    const AloneAndOnWorkers fetched = fetchAloneAndOnWorkers(d, flags);
    // More faces than the 32,768 quads (two triangles each) from which the runs are shared.
    ASSERT_GT(fetched.faces, 2u * 32768u);
    EXPECT_EQ(fetched.onWorkers, fetched.alone);
}

// A lot of many small quads whose first face has its hole last, more than a triangulation run's
// faces after it, at (x, z): a run that triangulates the face reads a hole face of a later run.
std::shared_ptr<moxx::Geometry> lotWithFarHole(double x, double z) {
    constexpr std::uint32_t QUADS = 4200;
    std::vector<double> v = {x, 0, z, x, 0, z + 100, x + 100, 0, z + 100, x + 100, 0, z};
    for (std::uint32_t q = 0; q < QUADS; ++q) {
        const double qx = x + 110 + 2.0 * (q % 60), qz = z + 2.0 * (q / 60);
        v.insert(v.end(), {qx, 0, qz, qx, 0, qz + 1, qx + 1, 0, qz + 1, qx + 1, 0, qz});
    }
    v.insert(v.end(), {x + 40, 0, z + 40, x + 40, 0, z + 60, x + 60, 0, z + 60, x + 60, 0, z + 40});
    std::vector<std::uint32_t> indices(v.size() / 3);
    for (std::uint32_t i = 0; i < indices.size(); ++i)
        indices[i] = i;
    const std::vector<std::uint32_t> counts(QUADS + 2, 4);
    const std::uint32_t holes[] = {0, QUADS + 1, 0xFFFFFFFFu};
    moxx::MOXUtils::ObjectPtr<mox::InitialShapeBuilder> builder(mox::InitialShapeBuilder::create());
    moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder> none(mox::AttributeMapBuilder::create());
    moxx::MOXUtils::ObjectPtr<const mox::AttributeMap> empty(none->createAttributeMap());
    builder->setAttributes(L"r", L"", 0, L"g", empty.get(), nullptr);
    builder->setGeometry(v.data(), v.size(), indices.data(), indices.size(), counts.data(), counts.size(), holes, 3);
    moxx::MOXUtils::ObjectPtr<const mox::InitialShape> shape(builder->createInitialShape());
    return dynamic_cast<const moxx::InitialShape&>(*shape).getGeometry();
}

} // namespace

// A merged mesh large enough that its triangulation runs in pieces of faces on the workers (and on
// the pieces without a mesh of their own) comes out as triangulated on the calling thread.
TEST(EncodePreparatorLeaves, ALargeMeshTriangulatedInRunsOnTheWorkersIsTheSame) {
    Derivations d(partsFile(60, true));
    for (int i = 0; i < 100; ++i)
        d.addLot(L"lot" + std::to_wstring(i), derivationtest::lot(12.0 * (i % 10), 0, 9.0 * (i / 10)));
    expectTriangulatedOnWorkersAsAlone(d);
}

// The same for lots apart, each welded on its own before the merge (with a face that the weld
// collapses), with and without a face that crosses itself, whose triangulation adds a vertex in
// its run.
TEST(EncodePreparatorLeaves, LotsWeldedApartThenTriangulatedInRunsAreTheSame) {
    Derivations d(partsFile(120, false));
    for (const bool crossed : {false, true}) {
        d.shapes.clear();
        for (int i = 0; i < 300; ++i) {
            const double x = 12.0 * (i % 20), z = 12.0 * (i / 20), t = 0.0001;
            std::vector<double> v = {x, 0, z, x, 0, z + 10, x + 10, 0, z + 10, x + 10, 0, z,
                                     x + 5, 0, z + 5, x + 5, 0, z + 5 + t, x + 5 + t, 0, z + 5 + t, x + 5 + t, 0, z + 5};
            std::vector<std::uint32_t> counts = {4, 4};
            if (crossed) {
                v.insert(v.end(), {x + 1, 0, z + 1, x + 3, 0, z + 3, x + 3, 0, z + 1, x + 1, 0, z + 3});
                counts.push_back(4);
            }
            d.addLot(L"lot" + std::to_wstring(i), derivationtest::geometryOf(v, counts));
        }
        SCOPED_TRACE(crossed);
        expectTriangulatedOnWorkersAsAlone(d, Flags().mergeVertices(true));
    }
}

// A large merged mesh with holes triangulated in runs on the workers: every face with a hole is
// triangulated around it as on the calling thread, though its hole is another run's face.
TEST(EncodePreparatorLeaves, ALargeMeshWithHolesTriangulatedInRunsIsTheSame) {
    Derivations d(partsFile(4, false));
    for (int i = 0; i < 4; ++i)
        d.addLot(L"lot" + std::to_wstring(i), lotWithFarHole(300.0 * i, 0));
    expectTriangulatedOnWorkersAsAlone(d);
}

// A fetch of more leaves than the heap trim starts at, welded: the trim's piece frees the leaves
// beside the meshes' pieces, and the weld joins its parts' clusters by ranges of first vertices,
// or, where every lot lies apart from the others, welds each lot's entry before the merge; the
// records are those of the fetch on the calling thread. Each leaf repeats its lot's quad and a
// quad below the tolerance, which the weld collapses and removes.
TEST(EncodePreparatorLeaves, AFetchOfManyLeavesWeldedOnTheWorkersIsTheSame) {
    Derivations d(partsFile(60, false));
    // Rows 9 apart overlap (the lots are 10 deep), rows 12 apart leave every lot apart.
    for (const double rowStep : {9.0, 12.0}) {
        d.shapes.clear();
        // 60 leaves a lot, more than 65,536 in all, each lot at a place of its own.
        for (int i = 0; i < 1100; ++i) {
            const double x = 12.0 * (i % 40), z = rowStep * (i / 40), t = 0.0001;
            d.addLot(L"lot" + std::to_wstring(i),
                     derivationtest::geometryOf({x, 0, z, x, 0, z + 10, x + 10, 0, z + 10, x + 10, 0, z,
                                                 x + 5, 0, z + 5, x + 5, 0, z + 5 + t, x + 5 + t, 0, z + 5 + t,
                                                 x + 5 + t, 0, z + 5},
                                                {4, 4}));
        }
        Flags flags;
        flags.mergeVertices(true);
        const AloneAndOnWorkers fetched = fetchAloneAndOnWorkers(d, flags);
        // The small quads are gone.
        ASSERT_EQ(fetched.faces, 1100u * 60u) << rowStep;
        EXPECT_EQ(fetched.onWorkers, fetched.alone) << rowStep;
    }
}

// Turned lots extruded at several places, merged and welded: the weld alone gives the merged faces
// their normals, which must be those of their final corners in world space (the leaves' own
// normals point along their scopes), with the weld's tolerance above the flip test's and below.
TEST(EncodePreparatorLeaves, WeldedMergedFacesCarryTheNormalsOfTheirCorners) {
    Derivations d(partsFile(2, true));
    for (int i = 0; i < 6; ++i) {
        const double x = 30.0 * i, z = 5.0 * i;
        d.addLot(L"lot" + std::to_wstring(i),
                 derivationtest::geometryOf({x, 0, z, x + 6, 0, z + 8, x + 14, 0, z + 2, x + 8, 0, z - 6}, {4}));
    }
    for (const float tolerance : {0.001f, 0.5f}) {
        Preparator p;
        d.addLeaves(p);
        const std::vector<Record> out =
            p.fetch(Flags().mergeToleranceVertices(tolerance).processVertexNormals(
                moxx::VertexNormalProcessor::SET_ALL_TO_FACE_NORMALS));
        ASSERT_EQ(out.size(), 1u);
        const moxx::Mesh& mesh = *out[0].getGeometry()->getMeshes().at(0);
        ASSERT_EQ(mesh.getFaceCount(), 6u * 2u * 6u);
        const std::vector<double>& v = mesh.getVertexCoords();
        const std::vector<double>& n = mesh.getVertexNormalsCoords();
        std::size_t turned = 0;
        for (std::size_t f = 0; f < mesh.getFaceCount(); ++f) {
            const std::uint32_t corners = mesh.getFaceVertexCount(f);
            const std::uint32_t* c = mesh.getFaceVertexIndices(f);
            double expected[3] = {0, 0, 0};
            for (std::uint32_t k = 0; k < corners; ++k) {
                const double* a = &v[3 * c[k]];
                const double* b = &v[3 * c[(k + 1) % corners]];
                expected[0] += (a[1] - b[1]) * (a[2] + b[2]);
                expected[1] += (a[2] - b[2]) * (a[0] + b[0]);
                expected[2] += (a[0] - b[0]) * (a[1] + b[1]);
            }
            const double length = std::sqrt(expected[0] * expected[0] + expected[1] * expected[1] +
                                            expected[2] * expected[2]);
            ASSERT_GT(length, 0.0);
            const double* got = &n[3 * mesh.getFaceVertexNormalIndices(f)[0]];
            for (int a = 0; a < 3; ++a)
                EXPECT_NEAR(got[a], expected[a] / length, 1e-5) << "face " << f << " tolerance " << tolerance;
            if (std::fabs(expected[0]) > 0.1 * length && std::fabs(expected[2]) > 0.1 * length)
                ++turned;
        }
        // The walls face away from the axes: their normals cannot come from the scopes unturned.
        EXPECT_GT(turned, 0u);
    }
}

namespace {

// A strip of textured quads (coordinates in [0, 1] on the colour map), every tenth followed by a
// quad below the weld's tolerance, which the weld collapses and removes.
std::unique_ptr<util::Mesh> texturedStrip(std::size_t quads, const util::Material& material) {
    auto mesh = quadStrip(quads, material);
    for (std::size_t q = 0; q < quads; q += 10) {
        const auto b = static_cast<std::uint32_t>(mesh->vertices.size());
        const float x = static_cast<float>(q) + 0.5f, t = 0.0001f;
        mesh->vertices.insert(mesh->vertices.end(), {{x, 0.f, 0.5f}, {x, 0.f, 0.5f + t}, {x + t, 0.f, 0.5f + t}, {x + t, 0.f, 0.5f}});
        mesh->faces.emplace_back(util::Mesh::IndexList{b, b + 1, b + 2, b + 3});
    }
    mesh->uvSets.resize(util::Mesh::UV_SET_COUNT);
    for (const util::Vector3<float>& v : mesh->vertices)
        mesh->uvSets[0].push_back({v.x / static_cast<float>(quads), v.z});
    for (util::Mesh::Polygon& face : mesh->faces)
        face.uvIndices.edit(0) = face.vertexIndices;
    mesh->updateFaceNormals();
    return mesh;
}

// The records' coordinates, texture coordinates, face indices and texture regions as text.
std::vector<std::string> describeTextured(const std::vector<Record>& records) {
    std::vector<std::string> lines = describe(records);
    for (std::size_t r = 0; r < records.size(); ++r)
        for (const auto& mesh : records[r].getGeometry()->getMeshes()) {
            for (double c : mesh->getUVCoords(0))
                lines[r] += " " + std::to_string(c);
            for (double c : mesh->getTextureRegions(0))
                lines[r] += " " + std::to_string(c);
            for (std::uint32_t region : mesh->getFaceTextureRegionIndices(0))
                lines[r] += " " + std::to_string(region);
        }
    return lines;
}

} // namespace

// Textured places apart, merged into one large mesh and welded on the workers each on its own:
// the faces the weld removes leave the texture regions of the faces after them (each place's
// second strip, on another texture, has its own region in the atlas) as in the weld of the merged
// mesh on the calling thread.
TEST(EncodePreparatorLeaves, PlacesWeldedApartKeepTheTextureRegionsOfTheirFaces) {
    const auto textured = [](const std::wstring& name, std::uint8_t value) {
        auto* bytes = new std::uint8_t[64 * 64 * 3];
        std::fill(bytes, bytes + 64 * 64 * 3, value);
        util::Material material = namedMaterial(L"facade");
        const util::CoreShaderKeyIndices& k = util::getCoreShaderKeyIndices(material.ownValues());
        const auto colour = std::make_shared<util::SimpleTexture>(name, 64, 64, 3, bytes);
        material.setTextureArrayItem(k.diffuseMap, 0, colour, colour->getName());
        return material;
    };
    const util::Material first = textured(L"a.png", 90), second = textured(L"b.png", 160);
    std::vector<std::unique_ptr<InitialShapeScene>> places;
    for (std::uint64_t i = 0; i < 3; ++i)
        places.push_back(std::make_unique<InitialShapeScene>(i, L"lot" + std::to_wstring(i),
                                                             std::array<double, 3>{0.0, 0.0, 5.0 * static_cast<double>(i)}));
    const auto addAll = [&](Preparator& p) {
        for (std::size_t i = 0; i < places.size(); ++i) {
            const auto id = static_cast<std::int32_t>(2 * i);
            p.handle->add(nullptr, places[i]->shape(texturedStrip(12000, first), id), nullptr, {});
            p.handle->add(nullptr, places[i]->shape(texturedStrip(2000, second), id + 1), nullptr, {});
        }
    };
    const Flags flags = Flags().createTextureAtlases(true).atlasRepeatingTextures(true).mergeVertices(true);
    Preparator plain;
    addAll(plain);
    const std::vector<Record> expected = plain.fetch(flags);
    ASSERT_EQ(expected.size(), 1u);
    ASSERT_EQ(faceCount(expected[0]), 3u * 14000u);
    const auto& regions = expected[0].getGeometry()->getMeshes().at(0)->getFaceTextureRegionIndices(0);
    ASSERT_EQ(std::set<std::uint32_t>(regions.begin(), regions.end()).size(), 2u);
    Preparator onThreads;
    addAll(onThreads);
    StartedOnThreads tasks;
    onThreads.handle->setEncodeTasks(&tasks);
    EXPECT_EQ(describeTextured(onThreads.fetch(flags)), describeTextured(expected));
}

// Copies started while the grouping goes on give the records of the fetch on the calling thread,
// merged or not: runs of three lots at a place of their own, whose copies start while later
// places are grouped, and at the end lots back at the first five places, which are complete only
// then.
TEST(EncodePreparatorLeaves, PlacesCopiedWhileLaterOnesAreGroupedGiveTheSameRecords) {
    Derivations d(partsFile(3, true));
    for (int i = 0; i < 330; ++i) {
        const int place = i < 300 ? i / 3 : (i / 3) % 5;
        d.addLot(L"lot" + std::to_wstring(i), derivationtest::lot(12.0 * (place % 10), 0, 9.0 * (place / 10)));
    }
    for (const bool merge : {true, false}) {
        Flags flags;
        flags.mergeByMaterial(merge).mergeVertices(true);
        Preparator plain;
        d.addLeaves(plain);
        const std::vector<std::string> expected = describe(plain.fetch(flags));
        ASSERT_FALSE(expected.empty());
        Preparator started;
        d.addLeaves(started);
        StartedOnThreads tasks;
        started.handle->setEncodeTasks(&tasks);
        EXPECT_EQ(describe(started.fetch(flags)), expected) << "merged " << merge;
        EXPECT_EQ(tasks.starts, 1);
    }
}
