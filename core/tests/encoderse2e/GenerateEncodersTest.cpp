// A host's whole generate request: an assembled rule file behind a resolve map, an initial shape
// away from the origin, memory output callbacks, the core's error, print, report and evaluation
// encoders, with the rules run on the calling thread and on four workers.
#include "../generate/GenerateTestSupport.h"

#include "mox/Generate.h"
#include "mox/OutputCallbacks.h"
#include "mox/ResolveMap.h"
#include "moxx/ReportingStrategy.h"
#include "moxx/Reports.h"
#include "moxx/ReportsAccumulator.h"
#include "moxx/Shape.h"
#include "moxx/ShapeIterator.h"
#include "moxx/ShapeUtils.h"
#include "moxx/URI.h"
#include "moxx/URIUtils.h"
#include "testsupport/LBCAssembler.h"
#include "testsupport/RecordingEncoder.h"
#include "util/common/StringUtils.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

const std::string S = "Ljava/lang/String;";

// A successor of the rule with that key: its rule index is the pool index of its method reference.
std::string successor(const std::string& rule) {
    return "    sipush rule:" + rule + "\n    iconst_2\n    invokestatic builtin:_$createShape()V\n";
}

std::string setString(const std::string& key, const std::string& value) {
    return "    ldc \"" + key + "\"\n    ldc \"" + value + "\"\n    invokestatic builtin:set(" + S + S + ")V\n";
}

// Lot writes a read-only key, prints, reports a string, a float and a bool (in that order), sets
// a colour map that does not resolve and makes a Part and a Fail successor; Part is a leaf that
// reports (p, 1); Fail pops the run's working copy, which fails its run. height is declared, 10.
const std::string RULES =
    "class Rules\ncompiler-version 1.16\npool rule:_$init()V\npool rule:Lot()V\n"
    "pool rule:Part()V\npool rule:Fail()V\n"
    "method Lot ()V\n  is-rule\n  code\n"
    "    ldc \"uid\"\n    ldc2_w 1.0\n    invokestatic builtin:set(" +
    S +
    "D)V\n"
    "    ldc \"hello\"\n    invokestatic builtin:print(" +
    S + ")" + S +
    "\n    pop\n"
    "    ldc \"s\"\n    ldc \"text\"\n    invokestatic builtin:report(" +
    S + S +
    ")V\n"
    "    ldc \"f\"\n    ldc2_w 2.5\n    invokestatic builtin:report(" +
    S +
    "D)V\n"
    "    ldc \"b\"\n    iconst_1\n    invokestatic builtin:report(" +
    S + "Z)V\n" + setString("material.colormap", "missing.png") + successor("Part()V") + successor("Fail()V") +
    "    return\n  end\nend\n"
    "method Part ()V\n  is-rule\n  code\n    ldc \"p\"\n    dconst_1\n    invokestatic builtin:report(" +
    S +
    "D)V\n    return\n  end\nend\n"
    "method Fail ()V\n  is-rule\n  code\n    invokestatic builtin:_$pop()V\n    return\n  end\nend\n"
    "method height ()D\n  is-attribute\n  code\n    ldc2_w 10.0\n    dreturn\n  end\nend\n"
    "method _$init ()V\n  code\n    ldc \"height\"\n    ldc2_w 10.0\n    invokestatic builtin:set(" +
    S + "D)V\n    return\n  end\nend\n";

// The compiled rule file in memory, named "rules.lbc" by the resolve map.
struct Package {
    std::vector<std::uint8_t> bytes;
    moxx::MOXUtils::ObjectPtr<const mox::ResolveMap> map;

    explicit Package(const std::string& rules = RULES) : bytes(testsupport::lbc::assemble(rules)) {
        const auto uri = moxx::URIUtils::createMemoryURI(bytes.data(), bytes.size(), L".lbc");
        mox::ResolveMapBuilder* builder = mox::ResolveMapBuilder::create();
        builder->addEntry(L"rules.lbc", uri->getWideString().c_str(), 0);
        map = moxx::MOXUtils::ObjectPtr<const mox::ResolveMap>(builder->createResolveMapAndReset());
        builder->destroy();
    }
};

// A unit quad at x 100 ... 101, z 5 ... 6.
gentest::ShapePtr shapeAt100(const mox::ResolveMap* map) {
    static const double coords[] = {100, 0, 5, 101, 0, 5, 101, 0, 6, 100, 0, 6};
    static const std::uint32_t indices[] = {0, 1, 2, 3};
    static const std::uint32_t counts[] = {4};
    static const gentest::MapPtr none = gentest::emptyMap();
    mox::InitialShapeBuilder* builder = mox::InitialShapeBuilder::create();
    builder->setGeometry(coords, 12, indices, 4, counts, 1, nullptr, 0);
    builder->setAttributes(L"rules.lbc", L"Lot", 7, L"lot", none.get(), map);
    gentest::ShapePtr shape(builder->createInitialShapeAndReset());
    builder->destroy();
    return shape;
}

// Encoder options as a host passes them (the key set of the core encoders: block name and error handling), or with
// workers >= 0 the generate options.
gentest::MapPtr options(const wchar_t* name, int workers = -1, bool withShapeId = false) {
    mox::AttributeMapBuilder* builder = mox::AttributeMapBuilder::create();
    if (name != nullptr) {
        builder->setString(L"name", name);
        builder->setInt(L"errorHandling", 2);
    }
    if (workers >= 0)
        builder->setInt(L"numberWorkerThreads", workers);
    if (withShapeId)
        builder->setInt(L"shapeId", 0);
    gentest::MapPtr map(builder->createAttributeMap());
    builder->destroy();
    return map;
}

struct Output {
    mox::Status status;
    std::map<std::wstring, std::string> blocks; // by block name, the texts of equal names joined
    std::vector<double> leafBoxes;              // world boxes of the leaves, six numbers each
    std::vector<std::string> strategies;        // what each reporting strategy holds, as text
    std::string initialView;                    // what the initial-shape iterator hands out
};

// The float reports as "key=value ..." or "none" for the empty pointer.
std::string floatsOf(const std::shared_ptr<moxx::Reports>& reports) {
    if (!reports)
        return "none";
    std::string text;
    for (const auto& [key, value] : reports->floats)
        text += util::StringUtils::toUTF8(*key) + "=" + std::to_string(value).substr(0, 3) + " ";
    return text;
}

// The three strategies on the tree: root R (Lot: f 2.5) with children P (Part: p 1) and L2 (Fail,
// failed, a leaf without reports); P's working copy L1 is P's leaf child.
void readStrategies(moxx::GenerateContext& context, std::size_t i, std::vector<std::string>& out) {
    std::uint32_t l1 = 0, part = 0, l2 = 0, root = 0;
    auto leaves = moxx::LeafIterator::create(context, i);
    while (const auto leaf = leaves->getNext()) {
        const bool failed = !leaf->getLumoErrors().empty();
        (failed ? l2 : l1) = static_cast<std::uint32_t>(leaf->getID());
        (failed ? root : part) = static_cast<std::uint32_t>(leaf->getParentID());
    }
    const auto leaf = moxx::LeafShapeReportingStrategy::create(context, i, moxx::AppendingReportsAccumulator::create());
    const auto single =
        moxx::SingleShapeReportingStrategy::create(context, i, moxx::AppendingReportsAccumulator::create());
    const auto all = moxx::AllShapesReportingStrategy::create(context, i, moxx::AppendingReportsAccumulator::create());
    out = {floatsOf(leaf->getShapeReports(l1)),
           floatsOf(leaf->getShapeReports(l2)),
           floatsOf(leaf->getShapeReports(part)),
           floatsOf(single->getShapeReports(root)),
           floatsOf(single->getShapeReports(part)),
           floatsOf(single->getShapeReports(l1)),
           floatsOf(all->getReports())};
}

Output generate(int workers) {
    Package package;
    const gentest::ShapePtr shape = shapeAt100(package.map.get());
    auto script = std::make_shared<testsupport::EncoderScript>();
    Output out;
    script->onEncode = [&out](moxx::GenerateContext& context, std::size_t i) {
        auto leaves = moxx::LeafIterator::create(context, i);
        while (const auto leaf = leaves->getNext()) {
            std::vector<double> box;
            moxx::ShapeUtils::getBoundingBoxWorld(*leaf, box);
            out.leafBoxes.insert(out.leafBoxes.end(), box.begin(), box.end());
        }
        readStrategies(context, i, out.strategies);
        // The initial shape's own view: id 0, built from the request without a derivation.
        auto initial = moxx::InitialShapeIterator::create(context, i);
        const auto view = initial->getNext();
        out.initialView = view ? std::to_string(view->getID()) : "none";
        if (view) {
            std::vector<double> box;
            moxx::ShapeUtils::getBoundingBoxWorld(*view, box);
            out.initialView += " x" + std::to_string(static_cast<int>(box.at(0)));
        }
        out.initialView += initial->getNext() ? " more" : " end";
    };
    testsupport::registerRecordingEncoder(L"Boxes", script);

    moxx::MOXUtils::ObjectPtr<mox::MemoryOutputCallbacks> callbacks(
        mox::MemoryOutputCallbacks::create(mox::SimpleOutputCallbacks::SE_UTF8, L"errors.log"));
    const wchar_t* ids[] = {L"com.vorn.mox.core.LumoErrorEncoder", L"com.vorn.mox.core.LumoPrintEncoder",
                            L"com.vorn.mox.core.LumoReportEncoder", L"com.vorn.mox.core.AttributeEvalEncoder",
                            L"Boxes"};
    const gentest::MapPtr errors = options(L"LumoError.txt"), prints = options(L"LumoPrint.txt"),
                          reports = options(L"LumoReport.txt"), eval = options(L"LumoEval.txt", -1, true),
                          plain = options(nullptr), generateOptions = options(nullptr, workers);
    const mox::AttributeMap* encoderOptions[] = {errors.get(), prints.get(), reports.get(), eval.get(), plain.get()};
    const mox::InitialShape* shapes[] = {shape.get()};
    out.status = mox::generate(shapes, 1, nullptr, ids, 5, encoderOptions, callbacks.get(), nullptr, nullptr, nullptr,
                               generateOptions.get());
    for (std::size_t b = 0; b < callbacks->getNumBlocks(); ++b) {
        std::size_t size = 0;
        const std::uint8_t* bytes = callbacks->getBlock(b, &size);
        out.blocks[callbacks->getBlockName(b)] += std::string(reinterpret_cast<const char*>(bytes), size);
    }
    return out;
}

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

TEST(GenerateEncoders, HostGetsErrorsPrintsReportsAndValuesAlikeForAnyWorkerCount) {
    gentest::Library library(mox::LOG_NONE);
    ASSERT_EQ(library.status, mox::STATUS_OK);
    const Output inline_ = generate(0);
    ASSERT_EQ(inline_.status, mox::STATUS_OK);
    EXPECT_EQ(inline_.blocks.at(L"errors.log"), "");

    const std::string& errors = inline_.blocks.at(L"LumoError.txt");
    EXPECT_EQ(count(errors, "Can not set float attribute uid to 1.000000 (read-only)"), 1u) << errors;
    EXPECT_EQ(count(errors, "Generation failed: 'SPU: _$pop without a matching _$push'. Adding shape to leaves. "
                            "Error code: -1."),
              1u)
        << errors;
    EXPECT_EQ(count(errors, "AssetError      0 'missing.png' '' 'Texture not found in ResolveMap.'"), 1u) << errors;

    EXPECT_EQ(inline_.blocks.at(L"LumoPrint.txt"), "hello\r\n");
    const std::string& reports = inline_.blocks.at(L"LumoReport.txt");
    const std::size_t b = reports.find("'b' true"), f = reports.find("'f' 2.5"), s = reports.find("'s' 'text'");
    ASSERT_NE(s, std::string::npos) << reports;
    EXPECT_LT(b, f) << reports;
    EXPECT_LT(f, s) << reports;

    std::string all;
    for (const auto& [name, text] : inline_.blocks)
        all += text;
    EXPECT_EQ(count(all, "'height' 10  [evalFloat]"), 1u) << all;

    // The leaf Part sits on the quad at x 100 ... 101, z 5 ... 6; the failed Fail is a leaf too.
    ASSERT_EQ(inline_.leafBoxes.size(), 12u);
    EXPECT_EQ(inline_.leafBoxes[0], 100.0);
    EXPECT_EQ(inline_.leafBoxes[2], 5.0);
    EXPECT_EQ(inline_.leafBoxes[3], 101.0);
    EXPECT_EQ(inline_.leafBoxes[5], 6.0);

    // Leaf L1 holds its parent's value, then the root's; L2 the root's; P is no leaf. Single
    // shapes: R and P hold their own, L1 nothing. All shapes: R's, then P's.
    EXPECT_EQ(inline_.strategies,
              (std::vector<std::string>{"p=1.0 f=2.5 ", "f=2.5 ", "none", "f=2.5 ", "p=1.0 ", "none", "f=2.5 p=1.0 "}));

    EXPECT_EQ(inline_.initialView, "0 x100 end");

    const Output workers = generate(4);
    EXPECT_EQ(workers.status, mox::STATUS_OK);
    EXPECT_EQ(workers.blocks, inline_.blocks);
    EXPECT_EQ(workers.leafBoxes, inline_.leafBoxes);
    EXPECT_EQ(workers.strategies, inline_.strategies);
    EXPECT_EQ(workers.initialView, inline_.initialView);
}

// Code that leaves a 2 x 3 rule array of the six values (given as operands of store) on the stack.
std::string array2x3(const std::string& newArray, const std::vector<std::string>& values, const std::string& store,
                     const std::string& type) {
    std::string code = "    bipush 6\n    " + newArray + "\n";
    for (std::size_t i = 0; i < values.size(); ++i)
        code += "    dup\n    bipush " + std::to_string(i) + "\n    " + values[i] + "\n    " + store + "\n";
    return code + "    iconst_2\n    invokestatic builtin:_$createArray([" + type.substr(0, type.find(')')) + "I)" +
           type.substr(type.find(')') + 1) + "\n";
}

TEST(GenerateEncoders, ArrayAttributesReachTheHostAsRowsOfColumns) {
    gentest::Library library(mox::LOG_NONE);
    ASSERT_EQ(library.status, mox::STATUS_OK);
    const std::string floats =
        array2x3("newarray double", {"dconst_1", "ldc2_w 2.0", "ldc2_w 3.0", "ldc2_w 4.0", "ldc2_w 5.0", "ldc2_w 6.0"},
                 "dastore", "D)Lcom/vorn/rx/FloatArray;");
    const std::string bools =
        array2x3("newarray boolean", {"iconst_1", "iconst_0", "iconst_1", "iconst_0", "iconst_0", "iconst_1"},
                 "bastore", "Z)Lcom/vorn/rx/BoolArray;");
    const std::string strings = array2x3("anewarray class:String",
                                         {"ldc \"a\"", "ldc \"b\"", "ldc \"c\"", "ldc \"d\"", "ldc \"e\"", "ldc \"f\""},
                                         "aastore", "Ljava/lang/String;)Lcom/vorn/rx/StringArray;");
    auto attribute = [](const std::string& name, const std::string& type, const std::string& code) {
        return "method " + name + " ()" + type + "\n  is-attribute\n  code\n" + code + "    areturn\n  end\nend\n";
    };
    auto set = [](const std::string& name, const std::string& type, const std::string& code) {
        return "    ldc \"" + name + "\"\n" + code + "    invokestatic builtin:set(" + S + type + ")V\n";
    };
    const std::string rules =
        "class Arrays\ncompiler-version 1.16\npool rule:_$init()V\npool rule:Lot()V\n"
        "method Lot ()V\n  is-rule\n  code\n    return\n  end\nend\n" +
        attribute("fa", "Lcom/vorn/rx/FloatArray;", floats) + attribute("ba", "Lcom/vorn/rx/BoolArray;", bools) +
        attribute("sa", "Lcom/vorn/rx/StringArray;", strings) + "method _$init ()V\n  code\n" +
        set("fa", "Lcom/vorn/rx/FloatArray;", floats) + set("ba", "Lcom/vorn/rx/BoolArray;", bools) +
        set("sa", "Lcom/vorn/rx/StringArray;", strings) + "    return\n  end\nend\n";
    Package package(rules);
    const gentest::ShapePtr shape = shapeAt100(package.map.get());
    moxx::MOXUtils::ObjectPtr<mox::MemoryOutputCallbacks> callbacks(
        mox::MemoryOutputCallbacks::create(mox::SimpleOutputCallbacks::SE_UTF8, L"errors.log"));
    const wchar_t* ids[] = {L"com.vorn.mox.core.AttributeEvalEncoder"};
    const gentest::MapPtr eval = options(L"LumoEval.txt", -1, true);
    const mox::AttributeMap* encoderOptions[] = {eval.get()};
    const mox::InitialShape* shapes[] = {shape.get()};
    ASSERT_EQ(mox::generate(shapes, 1, nullptr, ids, 1, encoderOptions, callbacks.get(), nullptr, nullptr, nullptr),
              mox::STATUS_OK);
    std::string all;
    for (std::size_t b = 0; b < callbacks->getNumBlocks(); ++b) {
        std::size_t size = 0;
        const std::uint8_t* bytes = callbacks->getBlock(b, &size);
        all += std::string(reinterpret_cast<const char*>(bytes), size);
    }
    // The default handler writes rows x columns.
    EXPECT_EQ(count(all, "'fa' (2x3) [1,2,3,4,5,6] [evalFloatArray]"), 1u) << all;
    EXPECT_EQ(count(all, "'ba' (2x3) [true,false,true,false,false,true] [evalBoolArray]"), 1u) << all;
    EXPECT_EQ(count(all, "'sa' (2x3) [a,b,c,d,e,f] [evalStringArray]"), 1u) << all;
}

} // namespace
