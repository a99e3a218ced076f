// The setback and setbackToArea rows: argument checks and their messages, the texture-coordinate
// set index, the area search and the failure report.
#include "SetbackRules.h"

#include "builtins/setback/SetbackFace.h"
#include "builtins/split/SplitNode.h"
#include "vm/ProcRunCache.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace setbacktest;

// The fourth field picks the operation run on the part's successor. With PART_A the front band's
// shapes come back under MARK_A, and with PART_B the remainder's come back under MARK_B.
const std::vector<Part> FRONT_AND_REST{{"front", 0, false, PART_A}, {"remainder", 0, false, PART_B}};
// Built from FRONT_AND_REST when the file's statics are initialised, so it has to stay below that
// definition.
const std::string PATTERN = patternCode("Setback", FRONT_AND_REST);

// Pushes the operands in descriptor order, the area (D) before the split pattern; swapping the two
// would not match the call's signature.
std::string toArea(double area) {
    return doubles({area}) + PATTERN + call("setbackToArea(DLcom/vorn/rx/SplitNode;)V");
}

double tolerance(double target) {
    return std::sqrt(target) * 0.00034526698300124393;
}

// A refused area is a warning and not a machine error: error stays 0, one message is logged and no
// successors are made. The limit itself is accepted, as 0.008 runs without a message.
TEST(SetbackBuiltins, TooSmallTargetAreasAreRefused) {
    auto small = runnerOn(toArea(0.005), {rectangle(10, 10)});
    Processor& p = small->run("Start");
    ASSERT_EQ(p.error, 0) << text(p.errorText);
    EXPECT_TRUE(p.successors.empty());
    EXPECT_EQ(messages(p), (std::vector<std::wstring>{L"[Method: 'Start'] setbackToArea(): Provided area 0.005 too "
                                                      L"small (<0.008). Keeping original geometry."}));
    auto least = runnerOn(toArea(0.008), {rectangle(10, 10)});
    Processor& q = least->run("Start");
    ASSERT_EQ(q.error, 0) << text(q.errorText);
    EXPECT_TRUE(q.lumoErrors.empty());
    EXPECT_EQ(q.successors.size(), 2u); // nearly all of the face is the band
}

// One array serves all faces of the shape, its entries running on from the first face's edges to
// the second's. Two squares therefore need 4 + 4 = 8 entries.
TEST(SetbackBuiltins, ArraySizesAreReportedAgainstTheCornerCount) {
    // The false argument makes the second ring a face of its own instead of a hole in the first.
    const util::Mesh two = footprint({{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{6, 0}, {10, 0}, {10, 4}, {6, 4}}}, false);
    struct Case {
        std::vector<double> distances;
        std::wstring warning;
    };
    // All three arrays give the same bands: the missing eighth entry defaults to 0, which is what
    // the full array holds there, and the ninth entry, 5, is ignored. Only the warning differs.
    const Case cases[] = {
        {{1, 0, 0, 0, 1, 0, 0, 0}, L""},
        {{1, 0, 0, 0, 1, 0, 0}, L"Provided array size smaller than face edge count, using default value (0)."},
        {{1, 0, 0, 0, 1, 0, 0, 0, 5}, L"Provided array size larger than face edge count, ignoring some values."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distances.size());
        auto r = runnerOn(floatArray(c.distances) + PATTERN +
                              call("setback(Lcom/vorn/rx/FloatArray;Lcom/vorn/rx/SplitNode;)V"),
                          {two});
        Processor& p = r->run("Start");
        ASSERT_EQ(p.error, 0) << text(p.errorText);
        if (c.warning.empty()) {
            EXPECT_TRUE(p.lumoErrors.empty());
        } else {
            // Comparing the whole list also checks that the warning comes once for the call, not
            // once for each face.
            EXPECT_EQ(messages(p), (std::vector<std::wstring>{L"[Method: 'Start'] setback(): " + c.warning}));
        }
        // Entries 0 and 4 are the front edges of the two faces.
        ASSERT_EQ(marked(p, MARK_A).size(), 1u);
        // Two bands, each 4 long and 1 deep, give 8. They share one successor because the front
        // part's repeat flag is false.
        EXPECT_NEAR(pivotArea(*marked(p, MARK_A)[0]), 8.0, 1e-3);
    }
    // Both arrays are too short for the four edges, with 3 entries and 1. Each gets its own
    // warning, the one for the maximum distances second and in different words.
    auto r = runnerOn(doubles({50}) + floatArray({0, 0, 0}) + floatArray({1}) + PATTERN +
                          call("setbackToArea(DLcom/vorn/rx/FloatArray;Lcom/vorn/rx/FloatArray;Lcom/vorn/rx/"
                               "SplitNode;)V"),
                      {rectangle(10, 10)});
    Processor& p = r->run("Start");
    ASSERT_EQ(p.error, 0) << text(p.errorText);
    EXPECT_EQ(messages(p),
              (std::vector<std::wstring>{
                  L"[Method: 'Start'] setbackToArea(): Provided array size smaller than face edge count, using "
                  L"default value (0).",
                  L"[Method: 'Start'] setbackToArea(): Provided array (maximum distances) size smaller than face "
                  L"edge count, ignoring some values."}));
}

// The set index is rounded half to even and taken modulo 2^64 exactly: -1 is 2^64 - 1.
TEST(SetbackBuiltins, TextureSetIndexIsCheckedModulo2To64) {
    struct Case {
        double set;
        const wchar_t* error; // null: runs
    };
    // Indices 0 to 9 are accepted after rounding: 9.4 becomes 9 and -0.4 becomes 0, while 9.5 lies
    // halfway and goes to the even 10. The double nearest 1e30 is 10^30 + 19884624838656, and the
    // number in its message is the remainder of that exact value, not of 10^30.
    const Case cases[] = {
        {9.4, nullptr},
        {-0.4, nullptr},
        {9.5, L"Illegal uvset 10! Keeping original geometry."},
        {-1, L"Illegal uvset 18446744073709551615! Keeping original geometry."},
        {-10, L"Illegal uvset 18446744073709551606! Keeping original geometry."},
        {1e30, L"Illegal uvset 5076964154930102272! Keeping original geometry."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        auto r =
            runnerOn(doubles({3, c.set}) + PATTERN + call("setback(DDLcom/vorn/rx/SplitNode;)V"), {rectangle(10, 10)});
        Processor& p = r->run("Start");
        ASSERT_EQ(p.error, 0) << text(p.errorText);
        if (c.error == nullptr) {
            EXPECT_TRUE(p.lumoErrors.empty());
            EXPECT_EQ(p.successors.size(), 2u);
        } else {
            EXPECT_EQ(messages(p),
                      (std::vector<std::wstring>{L"[Method: 'Start'] setback(): " + std::wstring(c.error)}));
            EXPECT_TRUE(p.successors.empty());
        }
    }
}

// Infinity and NaN have no remainder modulo 2^64, so they are refused as they are. The method is
// called directly on the processor, not from rule code, and the message prefix therefore names the
// rule but no builtin.
TEST(SetbackBuiltins, NonFiniteSetIndexIsRefused) {
    auto r = runnerOn("", {rectangle(10, 10)});
    Processor& p = insideStart(*r);
    RX::SplitNodeParent pattern;
    p.setbackWithSetIndex(setback::SetbackParams(), INFINITY, pattern);
    p.setbackWithSetIndex(setback::SetbackParams(), NAN, pattern);
    ASSERT_EQ(p.lumoErrors.size(), 2u);
    EXPECT_EQ(p.lumoErrors[0]->getMessage(), L"[Method: 'Start'] Illegal uvset inf! Keeping original geometry.");
}

// The search ends with the remainder within its tolerance of the target, a band of about 5.
TEST(SetbackBuiltins, AreaSearchMeetsTheTarget) {
    // With a front edge of 10, a band of depth d leaves 10 * (10 - d), so a target of 50 is met at
    // d = 5.
    auto r = runnerOn(toArea(50), {rectangle(10, 10)});
    Processor& p = r->run("Start");
    ASSERT_EQ(p.error, 0) << text(p.errorText);
    ASSERT_EQ(marked(p, MARK_A).size(), 1u);
    ASSERT_EQ(marked(p, MARK_B).size(), 1u);
    EXPECT_NEAR(pivotArea(*marked(p, MARK_B)[0]), 50.0, 10.0 * tolerance(50) + 1e-3);
    EXPECT_NEAR(marked(p, MARK_A)[0]->scopeSize.z, 5.f, 2e-3);
}

// Above the face's area nothing is set back; maximum distances stop the bands first.
TEST(SetbackBuiltins, AreaSearchBounds) {
    // The target of 120 exceeds the face's 100, so the front part gets no successor and the
    // remainder is the whole face.
    auto above = runnerOn(toArea(120), {rectangle(10, 10)});
    Processor& p = above->run("Start");
    ASSERT_EQ(p.error, 0) << text(p.errorText);
    EXPECT_TRUE(marked(p, MARK_A).empty());
    ASSERT_EQ(marked(p, MARK_B).size(), 1u);
    EXPECT_NEAR(pivotArea(*marked(p, MARK_B)[0]), 100.0, 1e-3);

    // A target of 50 would need a front band 5 deep, but the maximum of 2 for that edge stops it
    // there, leaving 10 * 8 = 80. Missing the target this way is not an error.
    auto bounded = runnerOn(doubles({50}) + floatArray({1, 0, 0, 0}) + floatArray({2, 0, 0, 0}) + PATTERN +
                                call("setbackToArea(DLcom/vorn/rx/FloatArray;Lcom/vorn/rx/FloatArray;Lcom/vorn/rx/"
                                     "SplitNode;)V"),
                            {rectangle(10, 10)});
    Processor& q = bounded->run("Start");
    ASSERT_EQ(q.error, 0) << text(q.errorText);
    ASSERT_EQ(marked(q, MARK_B).size(), 1u);
    EXPECT_NEAR(pivotArea(*marked(q, MARK_B)[0]), 80.0, 1e-3);
}

// The search's records end in the state of the chosen distance, and it counts its evaluations.
TEST(SetbackBuiltins, AreaSearchLeavesTheRecordsAtTheChosenDistance) {
    // An L-shaped face of area 10 * 5 + 5 * 5 = 75.
    auto r = runnerOn("", {footprint({{{0, 0}, {10, 0}, {10, 10}, {5, 10}, {5, 5}, {0, 5}}})});
    Processor& p = insideStart(*r);
    const auto scoped = setback::scopeFrameMeshes(p);
    const util::Mesh::HoleMap holes(scoped[0]->holes);
    std::vector<std::unique_ptr<setback::SetbackFace>> records;
    records.push_back(std::make_unique<setback::SetbackFace>(*scoped[0], holes, 0, 0, 1, p.scratch->getTriangulator()));
    // The search works on prepared records: edges are selected first, then the distances and the
    // setback are computed at 0, and only then does fitToArea run.
    records[0]->selectEdges(p, 0, 5, 0.0, 0, setback::SETBACK_GAP);
    setback::SetbackParams params;
    params.area = 20;
    params.toArea = true;
    records[0]->computeDistances(params, 0.0);
    records[0]->computeSetback();
    int evaluations = 0;
    params.fitToArea(records, &evaluations);
    // More than two evaluations show that the search had to iterate; 51 is the most it may take.
    EXPECT_GT(evaluations, 2);
    EXPECT_LE(evaluations, 51);
    // Read from the record with no new computeSetback, so it passes only if the search left the
    // record at the distance it settled on.
    EXPECT_NEAR(records[0]->remainderArea(), 20.0, 10.0 * tolerance(20));
}

// A part whose operation sequence is no rule fails on its successor: "Setback failed." once, then
// the failure reaches the machine.
TEST(SetbackBuiltins, FailuresAreReportedAndPassedOn) {
    // Operation 1 stands where the other tests put PART_A or PART_B. No rule method has that
    // index, so the run ends with a machine error, unlike the refused arguments above, which leave
    // error at 0.
    auto r = runnerOn(doubles({3}) + patternCode("Setback", {{"front", 0, false, 1}}) +
                          call("setback(DLcom/vorn/rx/SplitNode;)V"),
                      {rectangle(10, 10)});
    Processor& p = r->run("Start");
    EXPECT_NE(p.error, 0);
    EXPECT_NE(p.errorText.find(L"no rule method with index 1"), std::wstring::npos) << text(p.errorText);
    EXPECT_EQ(messages(p), (std::vector<std::wstring>{L"[Method: 'Start'] setback(): Setback failed."}));
    EXPECT_TRUE(p.successors.empty());
}

} // namespace
