/*
 * Flattens small hand-made shape trees into the plain arrays of a ShapeTreeExtraction and checks
 * the result by following the offsets back. The fixture declares four rule attributes and sets
 * them on the root. The tests then build a tree, or a lone root, run the extractor and look values
 * up from the catalogue through a shape's record and its group blocks to the pools of numbers and
 * characters. Further cases cover interning, local edits, refused input, and an external Python
 * decoder that reads a text dump of the arrays.
 */
#include "testsupport/HandMadeTree.h"

#include "generate/HostRequests.h"
#include "generate/ShapeTreeExtractor.h"
#include "testsupport/TempDir.h"
#include "values/RuleAttributeTable.h"
#include "vm/SRTracker.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace {

// Takes the length before the offset, in the order a string's value pair stores them, so a pair
// can be passed on as it is.
std::wstring textAt(const ShapeTreeExtraction& x, std::int32_t length, std::int32_t offset) {
    return std::wstring(x.characters.begin() + offset, x.characters.begin() + offset + length);
}

// The catalogue entry of a name: (type, group, slot), or group -1.
std::array<std::int32_t, 3> entryOf(const ShapeTreeExtraction& x, const std::wstring& name) {
    // The catalogue starts with the number of entries, followed by five integers each: name
    // length, name offset, type, group and slot. Entry 2 thus starts at index 1 + 5 * 2 = 11.
    const std::int32_t d = x.attributeCatalogue[0];
    for (std::int32_t i = 0; i < d; ++i) {
        const std::int32_t* e = &x.attributeCatalogue[1 + 5 * i];
        if (textAt(x, e[0], e[1]) == name)
            return {e[2], e[3], e[4]};
    }
    return {0, -1, 0};
}

// The value pair of a name for the shape with the given number.
std::pair<std::int32_t, std::int32_t> pairOf(const ShapeTreeExtraction& x, std::int32_t number,
                                             const std::wstring& name) {
    const auto e = entryOf(x, name);
    const std::int32_t record = x.shapeRecordOffsets[number];
    // A record holds three leading fields and then one block offset per group, so group 2 is found
    // at record + 5. The slot counts from the start of that block. The name must be in the
    // catalogue: group -1 would read a leading field as an offset.
    const std::int32_t block = x.shapeRecords[record + 3 + e[1]];
    return {x.valuePairs[block + e[2]], x.valuePairs[block + e[2] + 1]};
}

// Two shapes for which this gives the same offset share one block.
std::int32_t blockOf(const ShapeTreeExtraction& x, std::int32_t number, int group) {
    return x.shapeRecords[x.shapeRecordOffsets[number] + 3 + group];
}

struct Extraction : testsupport::HandMadeTree, ::testing::Test {
    void SetUp() override {
        declare(L"height", ATTR_FLOAT);
        declare(L"label", ATTR_STRING);
        declare(L"flag", ATTR_BOOL);
        declare(L"heights", ATTR_FLOATARRAY);
        // Negative zero and the empty string below are chosen because both must end up at fixed
        // places: index 0 and the pair (0, 0).
        setRootFloat(L"height", -0.0);
        setRootString(L"label", L"");
        setRootBool(L"flag", true);
        setRootFloatArray(L"heights", {0.0, 2.5});
    }
};

TEST_F(Extraction, CatalogueRecordsAndBlocks) {
    context->rootShape->scopeSize = {2.f, 0.f, 3.f};
    buildTree();
    b->material.setDiffuseColor({0.5, 0.25, 1.0}); // a and a1 keep the root's material
    ShapeTreeExtraction x;
    ShapeTreeExtractor extractor(x);
    extractor.prepare(*tree);
    // Taken between the two calls: prepare has already given the array its final length, and
    // extract may only fill it in.
    const std::size_t pairCount = x.valuePairs.size();
    const auto capacity = x.valuePairs.capacity();
    extractor.extract(*tree);

    // D = 122 + the four rule attributes; exact groups, types and slots.
    ASSERT_EQ(x.attributeCatalogue[0], 126);
    // One leading count and 126 entries of five integers, 631 in all.
    EXPECT_EQ(x.attributeCatalogue.size(), 5u * 126 + 1);
    EXPECT_EQ(entryOf(x, L"_internal_mBBox"), (std::array<std::int32_t, 3>{1, 0, 2}));
    EXPECT_EQ(entryOf(x, L"initialShape.startRule"), (std::array<std::int32_t, 3>{0, 1, 14}));
    EXPECT_EQ(entryOf(x, L"material.specularmap"), (std::array<std::int32_t, 3>{0, 2, 164}));
    EXPECT_EQ(entryOf(x, L"comp.sel"), (std::array<std::int32_t, 3>{0, 3, 44}));
    EXPECT_EQ(entryOf(x, L"heights")[0], 4);
    EXPECT_EQ(entryOf(x, L"flag")[0], 2);
    EXPECT_EQ(entryOf(x, L".ID"), (std::array<std::int32_t, 3>{-1, 5, 0}));
    EXPECT_EQ(entryOf(x, L".attributesCoverage"), (std::array<std::int32_t, 3>{0, 5, 10}));

    // Four shapes, pre-order numbers root 0, a 1, a1 2, b 3; records in post-order.
    ASSERT_EQ(x.shapeRecordOffsets.size(), 4u);
    // Each of the four records takes 3 fields + 6 groups = 9 integers, and each of the three child
    // links one more: 36 + 3 = 39.
    EXPECT_EQ(x.shapeRecords.size(), 39u);
    EXPECT_EQ(x.shapeRecordOffsets[2], 0);          // a1 first
    // The records lie at 0 (a1), 9 (a, one child), 19 (b) and 28 (root), and the root's 9 + 2
    // integers end at 39.
    EXPECT_EQ(x.shapeRecordOffsets[0], 39 - 9 - 2); // root last, two children
    // A record's first field is the parent's number, with -1 for the root, and the child numbers
    // follow the six group offsets.
    EXPECT_EQ(x.shapeRecords[x.shapeRecordOffsets[0]], -1);
    EXPECT_EQ(x.shapeRecords[x.shapeRecordOffsets[0] + 9], 1);
    EXPECT_EQ(x.shapeRecords[x.shapeRecordOffsets[0] + 10], 3);
    EXPECT_EQ(x.shapeRecords[x.shapeRecordOffsets[2]], 1);

    // Pre-sized exactly: filled to its length, never grown.
    EXPECT_EQ(x.valuePairs.size(), pairCount);
    EXPECT_EQ(x.valuePairs.capacity(), capacity);
    // h = 2 materials, n = 4, m = 1, A = 4, S = 1: 2 * (166 + 8 + 6 + 4 + 8 + 92).
    EXPECT_EQ(pairCount, 2u * (83 * 2 + 2 * 4 + 6 + 4 * 1 + 8 + 23 * 4));

    // Shared blocks: one group 1, group 2 by material value, group 4 by attribute set, one
    // group 5 without local edits; group 3 per shape.
    for (int number = 1; number < 4; ++number) {
        EXPECT_EQ(blockOf(x, number, 1), blockOf(x, 0, 1));
        EXPECT_EQ(blockOf(x, number, 4), blockOf(x, 0, 4));
        EXPECT_EQ(blockOf(x, number, 5), blockOf(x, 0, 5));
        EXPECT_NE(blockOf(x, number, 3), blockOf(x, 0, 3));
    }
    EXPECT_EQ(blockOf(x, 1, 2), blockOf(x, 0, 2));
    // Shape b alone was given another colour, so it alone needs its own material block.
    EXPECT_NE(blockOf(x, 3, 2), blockOf(x, 0, 2));

    // Values: -0 is index 0, true is 1, the empty string (0, 0), a float array appended whole.
    EXPECT_EQ(pairOf(x, 0, L"height"), std::make_pair(1, 0));
    EXPECT_EQ(pairOf(x, 0, L"flag"), std::make_pair(1, 1));
    EXPECT_EQ(pairOf(x, 0, L"label"), std::make_pair(0, 0));
    const auto heights = pairOf(x, 0, L"heights");
    ASSERT_EQ(heights.first, 2);
    // The array's first element is 0.0, yet it isn't folded into index 0: the elements must lie
    // next to each other, so they come after the reserved 0.0 and 1.0.
    EXPECT_GT(heights.second, 1);
    EXPECT_EQ(x.numbers[heights.second], 0.0);
    EXPECT_EQ(x.numbers[heights.second + 1], 2.5);
    EXPECT_EQ(pairOf(x, 0, L".ID"), std::make_pair(1, -1));
    // The colour 0.5, 0.25, 1.0 becomes 128, 64 and 255, written as 80, 40 and ff. The pair's
    // first number is the length, 7 with the # sign.
    EXPECT_EQ(x.valuePairs[blockOf(x, 3, 2) + entryOf(x, L"material.color.rgb")[2]], 7); // "#8040ff"
    const auto rgb = pairOf(x, 3, L"material.color.rgb");
    EXPECT_EQ(textAt(x, rgb.first, rgb.second), L"#8040ff");
    const auto name = pairOf(x, 0, L"initialShape.name");
    EXPECT_EQ(textAt(x, name.first, name.second), L"lot 7");

    // The symbol of a rule without parameters, and the box of a scope with size 0 on y.
    const auto symbol = pairOf(x, 0, L"_internal_mShapeSymbol");
    EXPECT_EQ(textAt(x, symbol.first, symbol.second), L"Lot()()");
    const auto box = pairOf(x, 0, L"_internal_mBBox");
    ASSERT_EQ(box.first, 6);
    // The six numbers are the minimum x, y, z and then the maximum, so entries three apart give
    // the extent along one axis.
    EXPECT_NEAR(x.numbers[box.second + 3] - x.numbers[box.second], 2.0, 1e-6);
    // The flat y axis gets a thickness of 1e-5 in place of 0.
    EXPECT_NEAR(x.numbers[box.second + 4] - x.numbers[box.second + 1], 1e-5, 1e-9);
}

TEST_F(Extraction, InterningFoldsNegativeZeroAndNeverSharesNaN) {
    ShapeTreeExtraction x;
    ShapeTreeExtractor extractor(x);
    EXPECT_EQ(extractor.internNumber(0.0), 0);
    EXPECT_EQ(extractor.internNumber(-0.0), 0);
    EXPECT_EQ(extractor.internNumber(1.0), 1);
    const auto first = extractor.internNumber(2.5);
    EXPECT_EQ(extractor.internNumber(2.5), first);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN isn't equal to itself, so a lookup can't find an earlier one and each call adds a new
    // entry.
    EXPECT_NE(extractor.internNumber(nan), extractor.internNumber(nan));
    // These are 0.0, 1.0, 2.5 and the two NaNs. The repeated values and -0.0 added nothing.
    EXPECT_EQ(x.numbers.size(), 5u);
    EXPECT_EQ(extractor.internString(L""), 0);
    const auto at = extractor.internString(L"abc");
    EXPECT_EQ(extractor.internString(L"abc"), at);
    // "abc" is stored once, and the empty string takes no space although it has an offset.
    EXPECT_EQ(x.characters.size(), 3u);
}

TEST_F(Extraction, RootOnlyWithLocalEditsWritesCoverage) {
    tree = std::make_shared<ShapeTree>(context, *context->rootShape);
    auto data = std::make_shared<SRData>();
    SRDataNode node;
    node.written = {std::make_shared<const std::wstring>(L"height")};
    node.read = {std::make_shared<const std::wstring>(L"label")};
    node.path = {0};
    data->nodes.push_back(node);
    // One successor with the path 0, 1 and one with an empty path, to show how both are written.
    data->successorPaths = {{0, 1}, {}};
    tree->setLocalEdits(tree->root->id, data);
    tree->root->ruleIndex = 0;
    ShapeTreeExtraction x;
    extractShapeTree(*tree, x);
    // A lone root has no child links, so only the 3 + 6 fixed integers remain.
    EXPECT_EQ(x.shapeRecords.size(), 9u);
    EXPECT_EQ(x.shapeRecords[0], -1);
    EXPECT_EQ(x.shapeRecords[2], 0);
    const auto symbol = pairOf(x, 0, L"_internal_mShapeSymbol");
    EXPECT_EQ(textAt(x, symbol.first, symbol.second), L"()");
    const auto usage = pairOf(x, 0, L".attributesUsageTree");
    // The node's path comes first, then a name that was written as it stands and a name that was
    // read with a ! in front.
    EXPECT_EQ(textAt(x, usage.first, usage.second), L"0:height;!label;|");
    const auto paths = pairOf(x, 0, L".perChildAttributeUsagePath");
    // Steps are joined by a dot and each path ends in a bar, so the empty path still leaves its
    // own bar and the number of successors can be counted.
    EXPECT_EQ(textAt(x, paths.first, paths.second), L"0.1||");
    const auto coverage = pairOf(x, 0, L".attributesCoverage");
    EXPECT_EQ(textAt(x, coverage.first, coverage.second), L"1|height:1|!label:1|");
}

TEST_F(Extraction, RefusalsWriteNothing) {
    buildTree();
    {
        // A target with data would break the fixed positions of 0.0 and 1.0.
        ShapeTreeExtraction x;
        x.numbers.push_back(7.0);
        // The refusal must come before the first write: the one number stays as it was and no
        // pairs appear.
        EXPECT_THROW(extractShapeTree(*tree, x), std::invalid_argument);
        EXPECT_EQ(x.numbers.size(), 1u);
        EXPECT_TRUE(x.valuePairs.empty());
    }
    {
        // A rule attribute whose stored type is none of the six, found before any write.
        declare(L"odd", ATTR_FLOAT);
        // Only a table entry made outside the setters can carry such a code; one thread here.
        const_cast<RuleAttributeTable&>(context->attributeStore.getAttributeTable()).getOrAddIndex(L"odd", 9);
        ShapeTreeExtraction x;
        try {
            extractShapeTree(*tree, x);
            FAIL() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "extracting shapetree attributes: unexpected type!");
        }
        // The bad type has to be found while the target is still untouched, so a caller who
        // catches the exception doesn't hold half-filled arrays.
        EXPECT_TRUE(x.numbers.empty());
        EXPECT_TRUE(x.attributeCatalogue.empty());
        EXPECT_TRUE(x.characters.empty());
    }
}

// Writes one line per array: its name, its length and its values, separated by spaces.
void dump(const ShapeTreeExtraction& x, const std::filesystem::path& path) {
    std::ofstream out(path);
    // 17 significant digits are enough to read every double back exactly.
    out.precision(17);
    // The unary plus below promotes small integer types, so that a byte is printed as a number and
    // not as a character.
    auto write = [&](const char* name, const auto& values) {
        out << name << ' ' << values.size();
        for (const auto& v : values)
            out << ' ' << +v;
        out << '\n';
    };
    write("attributeCatalogue", x.attributeCatalogue);
    write("shapeRecordOffsets", x.shapeRecordOffsets);
    write("shapeRecords", x.shapeRecords);
    write("valuePairs", x.valuePairs);
    write("stringArrayElements", x.stringArrayElements);
    write("numbers", x.numbers);
    // Characters go out as numeric codes, so spaces or non-ASCII text can't upset the line format.
    std::vector<std::uint32_t> codes(x.characters.begin(), x.characters.end());
    write("characters", codes);
    write("boolArrayElements", x.boolArrayElements);
}

std::string runPython(const std::filesystem::path& dumpFile) {
    const auto script = std::filesystem::path(MOX_TEST_SOURCE_DIR) / "decode_extraction.py";
    // Error output is merged into the normal output, so a Python traceback ends up in the text
    // that a failing test prints.
    const std::string command = "/usr/bin/python3 " + script.string() + " " + dumpFile.string() + " 2>&1";
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return "popen failed";
    char buffer[4096];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr)
        output += buffer;
    // The exit status isn't used; callers judge the run by how its output begins.
    pclose(pipe);
    return output;
}

TEST_F(Extraction, PythonDecoderAcceptsTheArrays) {
    // Non-ASCII text and a wide tree with local edits on one shape.
    setRootString(L"label", L"H\u00e4user \u6771");
    // The same 100 is given to the extraction as its origin below, so the two cancel and the
    // root's box starts at x = 0.
    context->initialShapeOrigin[0] = 100.0;
    buildTree();
    auto data = std::make_shared<SRData>();
    SRDataNode node;
    node.read = {std::make_shared<const std::wstring>(L"height")};
    data->nodes.push_back(node);
    tree->setLocalEdits(a->id, data);
    // Five copies of b beside the four shapes of the tree make the 9 that the decoder must report.
    for (int i = 0; i < 5; ++i) {
        auto* child = new Shape(*b, true);
        tree->addShape(b, child);
    }
    const double origin[3] = {100.0, 0.0, 0.0};
    ShapeTreeExtraction x;
    x.origin = origin;
    extractShapeTree(*tree, x);

    testsupport::TempDir dir;
    const auto file = dir.path() / "extraction.txt";
    dump(x, file);
    const std::string output = runPython(file);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    ASSERT_EQ(output.rfind("OK 9\n", 0), 0u) << output;
    // Line of the root: number 0, parent -1, id, symbol; its box starts at 0 after the origin.
    std::istringstream lines(output);
    std::string line;
    // The first line read is the decoder's OK line; the second one describes the root.
    std::getline(lines, line);
    std::getline(lines, line);
    EXPECT_EQ(line.rfind("0 -1 " + std::to_string(tree->root->id) + " Lot()() 0,0,0,1,1,1", 0), 0u) << line;

    // The decoder does see a broken invariant: a child record written after its parent.
    std::swap(x.shapeRecordOffsets[0], x.shapeRecordOffsets[1]);
    dump(x, file);
    EXPECT_EQ(runPython(file).rfind("FAIL", 0), 0u);
}

} // namespace
