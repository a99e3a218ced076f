// Rules that query the files of their package, run through mox::generate on real files: a folder
// resolve map of "file" URIs read by this plug-in, geometry read by the test geometry decoder,
// a raw texture, a table and a text file. What the rule found comes back as its print output.
#include "AdaptorsTestSupport.h"

#include "mox/AttributeMap.h"
#include "mox/Callbacks.h"
#include "mox/Generate.h"
#include "mox/InitialShape.h"
#include "moxx/MOXUtils.h"

#include "testsupport/AcceptingCallbacks.h"
#include "testsupport/LBCAssembler.h"
#include "testsupport/TempDir.h"
#include "testsupport/TestGeometryDecoder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace adaptorstest;

// Records the print output, the asset errors and the rule errors of a generate call.
class Recorder final : public testsupport::AcceptingCallbacks<> {
public:
    // Texts are joined as they arrive, with no separator added here, so the line ends in the
    // expected string come from the print calls themselves.
    std::wstring printed;
    std::vector<std::wstring> assetErrors;
    std::vector<std::wstring> ruleErrors;
    std::vector<std::wstring> generateErrors;

    // A null message is kept as an empty string, because building a wstring from null is
    // undefined; the error still counts when the test checks that the list is empty.
    mox::Status generateError(std::size_t, mox::Status, const wchar_t* message) override {
        generateErrors.emplace_back(message != nullptr ? message : L"");
        return mox::STATUS_OK;
    }
    // Key and message are joined into one string, so a single comparison covers both, as in
    // "missing.txt: Text file not found in ResolveMap."
    mox::Status assetError(std::size_t, mox::LumoErrorLevel, const wchar_t* key, const wchar_t*,
                           const wchar_t* message) override {
        assetErrors.push_back(std::wstring(key) + L": " + message);
        return mox::STATUS_OK;
    }
    mox::Status lumoError(std::size_t, std::int32_t, mox::LumoErrorLevel, std::int32_t, std::int32_t,
                          const wchar_t* message) override {
        ruleErrors.emplace_back(message);
        return mox::STATUS_OK;
    }
    mox::Status lumoPrint(std::size_t, std::int32_t, const wchar_t* text) override {
        printed += text;
        return mox::STATUS_OK;
    }
};

// Each query's result printed on a line of its own.
std::string call(const std::string& text, const std::string& builtin) {
    // Leaves the result of the built-in on the operand stack, so a print snippet that fits its
    // type has to follow. The text goes between the quotes as it is.
    return "    ldc \"" + text + "\"\n    invokestatic builtin:" + builtin + "\n";
}
// The order of the pushes matters: the path goes first and the value on top of it, so the selector
// call takes only the value and leaves its selector object there. The stack then holds path and
// selector, the two arguments of the built-in in their declared order.
std::string withSelector(const std::string& path, const std::string& type, const std::string& value,
                         const std::string& builtin) {
    return "    ldc \"" + path + "\"\n    ldc \"" + value + "\"\n    invokestatic selector:" + type +
           "\n    invokestatic builtin:" + builtin + "\n";
}
// These print built-ins return their argument, so each snippet drops it again to leave the stack
// empty for the next query. A double takes two stack slots and needs pop2; a string or a boolean
// takes one and needs pop.
const std::string PRINT_S = "    invokestatic builtin:print(Ljava/lang/String;)Ljava/lang/String;\n    pop\n";
const std::string PRINT_D = "    invokestatic builtin:print(D)D\n    pop2\n";
const std::string PRINT_Z = "    invokestatic builtin:print(Z)Z\n    pop\n";
// Turns the float array on the stack into a double, which is why PRINT_D comes after it.
const std::string SUM = "    invokestatic builtin:sum(Lcom/vorn/rx/FloatArray;)D\n";

// Builds the assembler source of a rule file whose Lot rule runs the queries one after the other.
// Their order here is the order of the lines in the expected print output, so a query added or
// moved must be matched there.
std::string queries() {
    const std::string FA = "Lcom/vorn/rx/FloatArray;", SA = "Lcom/vorn/rx/StringArray;", S = "Ljava/lang/String;";
    std::string code;
    code += call("notes.txt", "fileExists(" + S + ")Z") + PRINT_Z;
    code += call("nothing.txt", "fileExists(" + S + ")Z") + PRINT_Z;
    code += call("notes.txt", "readTextFile(" + S + ")" + S) + PRINT_S;
    // The cells 1, 2, 3 and 4 add up to the printed 10.
    code += call("data/values.csv", "readFloatTable(" + S + ")" + FA) + SUM + PRINT_D;
    // The same table read as strings has no sum to print; str() turns it into one text, a "(2x2)"
    // line followed by the two rows.
    code += call("data/values.csv", "readStringTable(" + S + ")" + SA) + "    invokestatic builtin:str(" + SA + ")" +
            S + "\n" + PRINT_S;
    // The wall ends at y = 3 and the tip of the roof is at y = 4.5, with the lowest vertex at 0,
    // so the size along y is 4.5.
    code +=
        withSelector("house.tgeo", "AttributeSelector", "sy", "assetInfo(" + S + "Lcom/vorn/rx/AttributeSelector;)D") +
        PRINT_D;
    code += withSelector("house.tgeo", "NamingAttributeSelector", "m",
                         "assetNamingInfo(" + S + "Lcom/vorn/rx/NamingAttributeSelector;)" + S) +
            PRINT_S;
    code += withSelector("house.tgeo", "NamingAttributeSelector", "g",
                         "assetNamingInfo(" + S + "Lcom/vorn/rx/NamingAttributeSelector;)" + S) +
            PRINT_S;
    // The two image queries expect 2 and 3, the width and height given in the query part of the
    // map's URI for tex.raw.
    code +=
        withSelector("tex.raw", "AttributeSelectorXY", "sx", "imageInfo(" + S + "Lcom/vorn/rx/AttributeSelectorXY;)D") +
        PRINT_D;
    code +=
        withSelector("tex.raw", "AttributeSelectorXY", "sy", "imageInfo(" + S + "Lcom/vorn/rx/AttributeSelectorXY;)D") +
        PRINT_D;
    // The pattern names no folder, yet the answer is the full key "assets/notes.txt" with a
    // semicolon after it.
    code += call("*.txt", "fileSearch(" + S + ")" + S) + PRINT_S;
    // The failing read stands last and yields an empty string, so it adds just a line end to the
    // output. The earlier fileExists on "nothing.txt" answers false without an asset error, which
    // is why one error in total is expected.
    code += call("missing.txt", "readTextFile(" + S + ")" + S) + PRINT_S;
    // Method 0 is never run: rule index 0 stands for "NIL". The pool entries make both methods
    // linkable; initial shapes need the attribute initialiser.
    return "class Lot\ncompiler-version 1.16\npool rule:_$init()V\npool rule:Zero()V\npool rule:Lot()V\n"
           "method Zero ()V\n  is-rule\n  code\n    return\n  end\nend\n"
           "method Lot ()V\n  is-rule\n  startrule\n  code\n" +
           code + "    return\n  end\nend\n";
}

TEST(FileQueries, RulesReadTheFilesOfAFolderMap) {
    Library library;
    ASSERT_NE(library.handle, nullptr);
    // The decoder has to be registered before generate runs, since the ".tgeo" queries depend on
    // it.
    testsupport::registerTestGeometryDecoder();
    testsupport::TempDir dir;
    const std::vector<std::uint8_t> rules = testsupport::lbc::assemble(queries());
    testsupport::writeFileBytes(dir.path() / "rules.lbc", rules.data(), rules.size());
    writeText(dir.path() / "assets/notes.txt", "hello files");
    writeText(dir.path() / "assets/data/values.csv", "1;2\n3;4\n");
    writeText(dir.path() / "assets/house.tgeo", "g wall\nm brick\nv 0 0 0\nv 2 0 0\nv 2 3 0\nf 0 1 2\n"
                                                "g roof\nm tile\nv 0 3 0\nv 2 3 0\nv 1 4.5 0\nf 0 1 2\n");
    // 2 x 3 pixels of 3 bytes make 18 bytes, the amount that the width, height and format in this
    // entry's URI call for.
    writeText(dir.path() / "assets/tex.raw", std::string(2 * 3 * 3, '\x07'));

    mox::ResolveMapBuilder* builder = mox::ResolveMapBuilder::create();
    builder->addEntry(L"rules.lbc", fileURI(dir.path() / "rules.lbc").c_str(), 0);
    // The keys carry the "assets/" prefix while the rule asks for plain names such as "notes.txt".
    // The names are widened character by character, which is enough for ASCII.
    for (const char* file : {"notes.txt", "data/values.csv", "house.tgeo"})
        builder->addEntry((L"assets/" + std::wstring(file, file + std::strlen(file))).c_str(),
                          fileURI(dir.path() / "assets" / file).c_str(), 0);
    // The raw file is nothing but pixel bytes, so its dimensions have to travel in the URI.
    builder->addEntry(L"assets/tex.raw",
                      (fileURI(dir.path() / "assets/tex.raw") + L"?width=2&height=3&format=3").c_str(), 0);
    const MapPtr map(builder->createResolveMapAndReset());
    builder->destroy();

    moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder> attributes(mox::AttributeMapBuilder::create());
    // Created before any attribute is set on the builder, so the initial shape gets an empty map.
    moxx::MOXUtils::ObjectPtr<const mox::AttributeMap> none(attributes->createAttributeMap());
    moxx::MOXUtils::ObjectPtr<mox::InitialShapeBuilder> shapes(mox::InitialShapeBuilder::create());
    // A unit square in the plane y = 0: four vertices of three doubles, joined into one face of
    // four indices.
    const double coords[] = {0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 0, 0};
    const std::uint32_t indices[] = {0, 1, 2, 3}, counts[] = {4};
    shapes->setGeometry(coords, 12, indices, 4, counts, 1, nullptr, 0);
    // The rule file is named by its key in the resolve map, not by its path.
    shapes->setAttributes(L"rules.lbc", L"Lot", 0, L"lot", none.get(), map.get());
    moxx::MOXUtils::ObjectPtr<const mox::InitialShape> shape(shapes->createInitialShape());

    Recorder host;
    testsupport::CapturingLogHandler log;
    const mox::InitialShape* list[] = {shape.get()};
    const wchar_t* encoders[] = {L"com.vorn.mox.core.LumoPrintEncoder", L"com.vorn.mox.core.LumoErrorEncoder"};
    // The output encoders' own options: the block name, and failures not ignored.
    attributes->setInt(L"errorHandling", 0);
    attributes->setString(L"name", L"LumoPrint.txt");
    moxx::MOXUtils::ObjectPtr<const mox::AttributeMap> printOptions(attributes->createAttributeMap());
    // Only the name is set again; the errorHandling value set before the first map is meant for
    // both.
    attributes->setString(L"name", L"LumoError.txt");
    moxx::MOXUtils::ObjectPtr<const mox::AttributeMap> errorOptions(attributes->createAttributeMap());
    // Options pair with encoders by position, so both arrays must keep the same order.
    const mox::AttributeMap* options[] = {printOptions.get(), errorOptions.get()};
    // The lambda runs only when the assertion fails and then adds the captured log to the failure
    // text.
    ASSERT_EQ(mox::generate(list, 1, nullptr, encoders, 2, options, &host, nullptr, nullptr, nullptr, nullptr),
              mox::STATUS_OK)
        << [&] {
               std::string all;
               for (const auto& m : log.messages())
                   all += std::string(m.begin(), m.end()) + "\n";
               return all;
           }();
    EXPECT_TRUE(host.generateErrors.empty());
    // One line per query: existence, the text, the table's sum and cells, the house's height,
    // its materials and groups, the image's width and height, the search, the missing text.
    EXPECT_EQ(host.printed, L"true\nfalse\nhello files\n10\n(2x2)\n   1   2\n   3   4\n4.5\nbrick;tile;\n"
                            L"wall;roof;\n2\n3\nassets/notes.txt;\n\n")
        << std::string(host.printed.begin(), host.printed.end());
    // The one missing file: its record and its rule error.
    ASSERT_EQ(host.assetErrors.size(), 1u);
    EXPECT_EQ(host.assetErrors[0], L"missing.txt: Text file not found in ResolveMap.");
    ASSERT_EQ(host.ruleErrors.size(), 1u);
    // The failed read is reported with the method that made it, and generate still ends with
    // STATUS_OK because the rule goes on with an empty string.
    EXPECT_EQ(host.ruleErrors[0],
              L"[Method: 'Lot'] readTextFile(): Text file 'missing.txt' (project ''): error, using empty string.");
}

} // namespace
