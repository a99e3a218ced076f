// Occlusion through real derivations: the two passes within one model, occlusion sets filled by
// generateOccluders and consulted by generate.
#include "../generate/GenerateTestSupport.h"
#include "../occlusion/OcclusionFixtures.h"
#include "ContextTestSupport.h"
#include "DerivationTestSupport.h"

#include "generate/GenerateShapeTree.h"
#include "mox/Generate.h"
#include "mox/OcclusionSet.h"
#include "occlusion/InterOccluder.h"
#include "occlusion/IntraOccluder.h"
#include "occlusion/OcclusionSetImpl.h"
#include "testsupport/CapturingLogHandler.h"
#include "util/mesh/Mesh.h"
#include "vm/DerivationContext.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

using namespace derivationtest;
using namespace derivtest;

namespace {

// Type descriptors that the snippet helpers below splice into builtin signatures; a call has to
// name its argument types exactly as the selector and string are pushed.
const std::string TARGET = "Lcom/vorn/rx/TargetSelector;";
const std::string LABEL = "Ljava/lang/String;";

// std::to_string writes six decimals, so extrude(10) yields "ldc2_w 10.000000". The constant is a
// double, matching the D in the descriptor.
std::string extrude(double height) {
    return "    ldc2_w " + std::to_string(height) + "\n    invokestatic builtin:extrude(D)V\n";
}
// Without a target the snippet calls the inside() that takes no arguments, and label is ignored.
// With one, the selector is pushed before the label, in the order of the descriptor:
// printInside("intra", "building") pushes TargetSelector.intra, then "building", then calls inside
// with both.
std::string printInside(const std::string& target = "", const std::string& label = "") {
    const std::string call = target.empty() ? "    invokestatic builtin:inside()Z\n"
                                            : "    getstatic enum:TargetSelector." + target + "\n    ldc \"" + label +
                                                  "\"\n    invokestatic builtin:inside(" + TARGET + LABEL + ")Z\n";
    // print takes a Z and returns a Z, so the pop is needed to leave the stack as it was; the
    // snippets can then be joined in any number and order within one method.
    return call + "    invokestatic builtin:print(Z)Z\n    pop\n";
}
std::string label(const std::string& name) {
    return "    ldc \"" + name + "\"\n    invokestatic builtin:label(" + LABEL + ")V\n";
}

// The print texts of the tree's shapes, in id order.
std::vector<std::wstring> printsOf(const ShapeTree& tree) {
    // Null entries in shapesById and shapes that printed nothing are skipped, so a position in the
    // result is not a shape id. Two probes that print give two entries wherever they stand in the
    // tree.
    std::vector<std::wstring> out;
    for (const Shape* s : tree.shapesById)
        if (s != nullptr)
            if (const auto* text = tree.prints.find(s))
                out.push_back(*text);
    return out;
}

// The test's library must be started before and stay up across models.
struct Model {
    // shape holds a raw pointer to attributes, so a copied or moved Model would still point into
    // the old one. Keep it where it was constructed.
    TestInitialShape shape;
    FakeAttributeMap attributes;

    // All models put their rules under the same name, so derive from one model before constructing
    // the next.
    explicit Model(const std::string& rules) {
        putRule(L"test:/rule.lbc", rules);
        shape.geometry = lot();
        shape.attributes = &attributes;
        shape.startRule = L"Lot";
    }
    // The executor lives only for this call, while the caller owns the returned tree and reads it
    // after the executor is gone. Zero workers is the inline derivation the other counts are
    // compared with.
    std::unique_ptr<ShapeTree> derive(std::size_t workers = 0) {
        util::ThreadedExecutor executor(workers);
        return generateShapeTree(executor, shape, nullptr, nullptr, {}, 0, 0, false, false);
    }
};

} // namespace

// Each case derives one small model and compares all print texts. The expected strings end in a
// newline because print adds one to the text of the boolean.
TEST(IntraOcclusion, SecondPassSeesTheModelWithoutTheAskingShapesOwnParts) {
    backendtest::Started library;
    struct Case {
        const char* what;
        std::string rules;
        std::vector<std::wstring> prints;
    };
    const Case cases[] = {
        // Its only part is its own working copy: switched off, nothing is left to be inside.
        {"own parts", ruleFile({"Lot()V"}, method("Lot", "()V", extrude(10) + printInside())), {L"false\n"}},
        // The lower box inside the taller neighbour.
        {"neighbour",
         ruleFile({"Lot()V", "Big()V", "Probe()V"}, method("Lot", "()V", successor("Big()V") + successor("Probe()V")) +
                                                        method("Big", "()V", extrude(10)) +
                                                        method("Probe", "()V", extrude(5) + printInside())),
         {L"true\n"}},
        // The ancestor's labelled copy is on the asking shape's exclusion list...
        {"ancestor's copy",
         ruleFile({"Lot()V", "Probe()V"},
                  method("Lot", "()V", extrude(10) + label("building") + successor("Probe()V")) +
                      method("Probe", "()V", printInside("intra", "building"))),
         {L"false\n"}},
        // ...a sibling's is not.
        {"sibling's copy",
         ruleFile({"Lot()V", "Probe()V", "Other()V"},
                  method("Lot", "()V", extrude(10) + successor("Probe()V") + successor("Other()V")) +
                      method("Probe", "()V", printInside("intra", "building")) +
                      method("Other", "()V", label("building"))),
         {L"true\n"}},
    };
    for (const Case& c : cases) {
        Model model(c.rules);
        auto tree = model.derive();
        EXPECT_EQ(printsOf(*tree), c.prints) << c.what;
        // The occluder must exist in the cases that print false as well: it shows that the answer
        // comes from leaving out the asking shape's own or excluded copies, not from occlusion
        // being off.
        EXPECT_NE(tree->derivationContext->intraOccluder, nullptr) << c.what;
    }
}

namespace {

// Big and both probes start from the same lot, so each probe's box of height 5 lies within the box
// of height 10. Two probes ask, hence two prints, both true.
std::string neighbourFile() {
    return ruleFile({"Lot()V", "Big()V", "Probe()V"},
                    method("Lot", "()V", successor("Big()V") + successor("Probe()V") + successor("Probe()V")) +
                        method("Big", "()V", extrude(10)) + method("Probe", "()V", extrude(5) + printInside()));
}

// 70 probes, each below a shape of its own: with workers the wave goes out as whole subtrees, so
// the asking shapes and the leaves are made in a round.
std::string wideNeighbourFile() {
    // Big comes first, followed by 70 Mid shapes with one Probe each. Only the probes print, so
    // the tree carries 70 texts.
    std::string lot = successor("Big()V");
    for (int i = 0; i < 70; ++i)
        lot += successor("Mid()V");
    return ruleFile({"Lot()V", "Big()V", "Mid()V", "Probe()V"}, method("Lot", "()V", lot) +
                                                                    method("Big", "()V", extrude(10)) +
                                                                    method("Mid", "()V", successor("Probe()V")) +
                                                                    method("Probe", "()V", extrude(5) + printInside()));
}

} // namespace

// The same rules are derived inline and then with 1 and 4 workers, once for a narrow tree and once
// for a wide one. The number beside each rule file is how many shapes print.
TEST(IntraOcclusion, SameTreeForEveryWorkerCount) {
    backendtest::Started library;
    for (const auto& [rules, probes] : {std::pair{neighbourFile(), 2u}, std::pair{wideNeighbourFile(), 70u}}) {
        Model model(rules);
        // The derived tree is a temporary that dies at the end of this statement, so a Snapshot
        // must own what it keeps and not point into the tree.
        const Snapshot reference = snapshot(*model.derive(0));
        // The reference is checked by itself first; otherwise trees that were equally wrong at
        // every worker count would still compare equal.
        EXPECT_EQ(reference.prints.size(), probes);
        for (const auto& [id, text] : reference.prints)
            EXPECT_EQ(text, L"true\n") << id;
        for (std::size_t workers : {1u, 4u})
            EXPECT_TRUE(snapshot(*model.derive(workers)) == reference) << workers << " " << probes;
    }
}

TEST(IntraOcclusion, SwitchedOffBuildsNoOccluder) {
    backendtest::Started library;
    Model model(neighbourFile());
    // The switch is read from the initial shape's attributes, so it has to be set before derive.
    // With the same rules and the switch unset, both probes print true; here nothing is there to
    // be found and both print false.
    model.attributes.boolean(L"/lumoenv/occlDisableIntra", true);
    auto tree = model.derive();
    EXPECT_EQ(tree->derivationContext->intraOccluder, nullptr);
    EXPECT_EQ(printsOf(*tree), (std::vector<std::wstring>{L"false\n", L"false\n"}));
    EXPECT_TRUE(tree->intraOcclusionShapeIds.empty());
}

namespace {

// Records the print texts per initial shape.
class PrintCallbacks final : public gentest::DriverCallbacks {
public:
    // Texts are appended, so a shape that prints several times collects all its lines under one
    // key, and a shape that never prints has no entry. The key is the index within the request,
    // not within a test's whole list of lots. The lock guards the map against calls from several
    // threads.
    mox::Status lumoPrint(std::size_t i, std::int32_t, const wchar_t* text) override {
        std::lock_guard<std::mutex> guard(lock);
        prints[i] += text;
        return mox::STATUS_OK;
    }
    std::mutex lock;
    std::map<std::size_t, std::wstring> prints;
};

// The print encoder's options at their defaults.
gentest::MapPtr printOptions() {
    mox::AttributeMapBuilder* builder = mox::AttributeMapBuilder::create();
    builder->setString(L"name", L"LumoPrint.txt");
    builder->setInt(L"errorHandling", 2);
    gentest::MapPtr map(builder->createAttributeMap());
    builder->destroy();
    return map;
}

// Initial shapes for one request, all sharing one rule file and one attribute map. The list handed
// to the API holds raw pointers; the shapes are allocated singly so that these stay valid when the
// vector grows.
struct Lots {
    FakeAttributeMap attributes;
    std::vector<std::unique_ptr<TestInitialShape>> shapes;
    std::vector<const mox::InitialShape*> list;

    explicit Lots(const std::string& rules) { putRule(L"test:/rule.lbc", rules); }
    void add(double x, const std::wstring& name) {
        auto shape = std::make_unique<TestInitialShape>();
        shape->geometry = lot(x, 0, 0);
        shape->attributes = &attributes;
        shape->startRule = L"Lot";
        shape->name = name;
        // The pointer has to be taken before the move below, which leaves shape null.
        list.push_back(shape.get());
        shapes.push_back(std::move(shape));
    }
};

} // namespace

// generateOccluders fills one handle per lot, and generate takes the same handles in the same
// order so that each lot can leave its own model out of the query. Set and handles then serve two
// requests, inline and with 4 workers, before they are disposed.
TEST(InterOcclusion, GenerateSeesTheNeighboursThatGenerateOccludersAdded) {
    // Each lot extrudes and asks whether it overlaps another model; the lots at 0 and 5 overlap,
    // the one at 30 stands alone.
    const std::string overlaps = "    getstatic enum:TargetSelector.inter\n    invokestatic builtin:overlaps(" +
                                 TARGET + ")Z\n    invokestatic builtin:print(Z)Z\n    pop\n";
    backendtest::Started library;
    testsupport::CapturingLogHandler log;
    Lots lots(ruleFile({"Lot()V"}, method("Lot", "()V", extrude(10) + overlaps)));
    lots.add(0, L"first");
    lots.add(5, L"second");
    lots.add(30, L"alone");
    mox::OcclusionSet* set = mox::OcclusionSet::create();
    std::uint64_t handles[3] = {0, 0, 0};
    gentest::DriverCallbacks adding;
    ASSERT_EQ(mox::generateOccluders(lots.list.data(), 3, handles, nullptr, 0, nullptr, &adding, nullptr, set, nullptr),
              mox::STATUS_OK);
    for (std::uint64_t h : handles)
        EXPECT_NE(h, 0u);
    EXPECT_EQ(static_cast<OcclusionSetImpl*>(set)->getInterOccluder()->getModelCount(), 3u);

    for (int workers : {0, 4}) {
        PrintCallbacks callbacks;
        const wchar_t* ids[] = {L"com.vorn.mox.core.LumoPrintEncoder"};
        const gentest::MapPtr options = printOptions();
        const mox::AttributeMap* optionList[] = {options.get()};
        mox::AttributeMapBuilder* builder = mox::AttributeMapBuilder::create();
        builder->setInt(L"numberWorkerThreads", workers);
        moxx::MOXUtils::ObjectPtr<const mox::AttributeMap> generateOptions(builder->createAttributeMap());
        builder->destroy();
        ASSERT_EQ(mox::generate(lots.list.data(), 3, handles, ids, 1, optionList, &callbacks, nullptr, set,
                                generateOptions.get()),
                  mox::STATUS_OK)
            << (log.messages().empty() ? L"" : log.messages().back());
        // Comparing the whole map also checks that each lot printed exactly once; a second print
        // would give "true\ntrue\n".
        EXPECT_EQ(callbacks.prints,
                  (std::map<std::size_t, std::wstring>{{0, L"true\n"}, {1, L"true\n"}, {2, L"false\n"}}))
            << workers;
    }

    // Without its own handle a lot finds itself.
    PrintCallbacks callbacks;
    const wchar_t* ids[] = {L"com.vorn.mox.core.LumoPrintEncoder"};
    const gentest::MapPtr options = printOptions();
    const mox::AttributeMap* optionList[] = {options.get()};
    const std::uint64_t none[3] = {0, 0, 0};
    // Only the lot at 30 is requested, with handle 0. Its model from generateOccluders is still in
    // the set and now counts as another model, so the answer turns from false to true. As the
    // request's only shape it reports under index 0.
    ASSERT_EQ(mox::generate(lots.list.data() + 2, 1, none, ids, 1, optionList, &callbacks, nullptr, set, nullptr),
              mox::STATUS_OK);
    EXPECT_EQ(callbacks.prints[0], L"true\n");

    EXPECT_EQ(set->dispose(handles, 3), mox::STATUS_OK);
    EXPECT_EQ(static_cast<OcclusionSetImpl*>(set)->getInterOccluder()->getModelCount(), 0u);
    set->destroy();
}

// Whether a lot leaves a model behind depends on its shape and labels: a bare parcel does not, an
// extruded box does, and a parcel that is flat but labelled does too. Each case gets its own set,
// so no model carries over.
TEST(InterOcclusion, FlatParcelsAndSingleQuadsGiveHandleZero) {
    struct Case {
        const char* what;
        std::string code;
        bool occludes;
    };
    const Case cases[] = {
        {"flat parcel", "", false},
        {"extruded box", extrude(3), true},
        {"labelled parcel", label("parcel"), true},
    };
    backendtest::Started library;
    for (const Case& c : cases) {
        Lots lots(ruleFile({"Lot()V"}, method("Lot", "()V", c.code)));
        lots.add(0, L"lot");
        mox::OcclusionSet* set = mox::OcclusionSet::create();
        // Starting from a value other than 0 shows that the call itself wrote the zero for the
        // flat parcel.
        std::uint64_t handle = 99;
        gentest::DriverCallbacks callbacks;
        ASSERT_EQ(mox::generateOccluders(lots.list.data(), 1, &handle, nullptr, 0, nullptr, &callbacks, nullptr, set,
                                         nullptr),
                  mox::STATUS_OK)
            << c.what;
        EXPECT_EQ(handle != 0, c.occludes) << c.what;
        set->destroy();
    }
}

TEST(InterOcclusion, WorkersQueryWhileModelsComeAndGo) {
    // 12 lots in pairs that overlap; each lot asks 8 times through its successors. Meanwhile
    // another thread adds and disposes models far away, which change no answer.
    std::string probe = "    getstatic enum:TargetSelector.inter\n    invokestatic builtin:overlaps(" + TARGET +
                        ")Z\n    invokestatic builtin:print(Z)Z\n    pop\n";
    std::string lot = extrude(10);
    for (int i = 0; i < 8; ++i)
        lot += successor("Probe()V");
    backendtest::Started library;
    Lots lots(ruleFile({"Lot()V", "Probe()V"}, method("Lot", "()V", lot) + method("Probe", "()V", probe)));
    // The pairs start at 0, 100, ... 500 and the partners stand 5 further on. A lot therefore
    // overlaps its partner but no other pair, and with its own handle passed, a true can only come
    // from the partner.
    for (int pair = 0; pair < 6; ++pair) {
        lots.add(100.0 * pair, L"left");
        lots.add(100.0 * pair + 5, L"right");
    }
    mox::OcclusionSet* set = mox::OcclusionSet::create();
    std::vector<std::uint64_t> handles(lots.list.size());
    gentest::DriverCallbacks adding;
    ASSERT_EQ(mox::generateOccluders(lots.list.data(), lots.list.size(), handles.data(), nullptr, 0, nullptr, &adding,
                                     nullptr, set, nullptr),
              mox::STATUS_OK);

    InterOccluder& occluder = *static_cast<OcclusionSetImpl*>(set)->getInterOccluder();
    // The group below holds a raw pointer to this mesh, so it is declared before the thread and
    // outlives it.
    const auto far = occltest::tetrahedron();
    std::atomic<bool> stop{false};
    std::thread churn([&] {
        const double origin[3] = {-5000, 0, 0};
        while (!stop) {
            // Each round disposes what it added, even when stop is set in between, so at most one
            // extra model is in the set at a time and none is left after the join.
            const std::uint64_t h = occluder.add(
                {InterOccluder::Group{{far.get()}, util::Matrix<float>(), util::Matrix<float>(), 0, nullptr}}, origin,
                "far");
            occluder.dispose({h});
        }
    });
    PrintCallbacks callbacks;
    const wchar_t* ids[] = {L"com.vorn.mox.core.LumoPrintEncoder"};
    const gentest::MapPtr options = printOptions();
    const mox::AttributeMap* optionList[] = {options.get()};
    mox::AttributeMapBuilder* builder = mox::AttributeMapBuilder::create();
    builder->setInt(L"numberWorkerThreads", 15);
    moxx::MOXUtils::ObjectPtr<const mox::AttributeMap> generateOptions(builder->createAttributeMap());
    builder->destroy();
    const mox::Status status = mox::generate(lots.list.data(), lots.list.size(), handles.data(), ids, 1, optionList,
                                             &callbacks, nullptr, set, generateOptions.get());
    // The thread is stopped and joined before the status is asserted: a failing ASSERT returns
    // from the test, and destroying a thread that is still joinable ends the process.
    stop = true;
    churn.join();
    ASSERT_EQ(status, mox::STATUS_OK);
    ASSERT_EQ(callbacks.prints.size(), lots.list.size());
    // Each of a lot's eight probes prints one line, so a single wrong answer during the churn
    // shows up as a different text.
    std::wstring eight;
    for (int i = 0; i < 8; ++i)
        eight += L"true\n";
    for (const auto& [i, text] : callbacks.prints)
        EXPECT_EQ(text, eight) << i;
    // The occluder used by the thread belongs to the set, so the set may go only after the join.
    set->destroy();
}
