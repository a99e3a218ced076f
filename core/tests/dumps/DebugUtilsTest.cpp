/*
 * Pins the exact text that the debug helpers write for attributes, meshes, materials, trim planes,
 * bounding boxes, reports and shape trees. Most tests build a small object, dump it into a string
 * stream and compare the result with a literal, so a changed space or number format fails them.
 * The Graphviz tests write a file into a temporary directory and read it back as bytes. Where a
 * log message is expected, the test sets the global log level and installs a capturing handler
 * before the call that logs.
 */
#include "moxx/DebugUtils.h"

#include "attributes/AttributablePayload.h"
#include "core/moxx/geometry/TrimPlaneImpl.h"
#include "moxx/BoundingBox.h"
#include "moxx/Geometry.h"
#include "moxx/LogFormatter.h"
#include "moxx/Material.h"
#include "moxx/MaterialBuilder.h"
#include "moxx/Mesh.h"
#include "moxx/MeshBuilder.h"
#include "moxx/Reports.h"
#include "moxx/Texture.h"
#include "moxx/TextureBuilder.h"
#include "moxx/URI.h"
#include "testsupport/CapturingLogHandler.h"
#include "testsupport/Command.h"
#include "testsupport/TempDir.h"
#include "testsupport/TestShape.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>

using moxx::DebugUtils::dump;

namespace {

// Uses a fresh stream, so numbers appear with the standard default of six significant digits.
std::wstring dumpText(const moxx::Attributable& a) {
    std::wostringstream out;
    dump(out, a);
    return out.str();
}

// Binary mode keeps line breaks and UTF-8 bytes exactly as written, which the literal comparisons
// rely on.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::shared_ptr<moxx::Texture> makeTexture(const std::wstring& uri) {
    moxx::TextureBuilder builder;
    return builder.createTextureAndReset(moxx::URI::create(uri), 1, 1, moxx::Texture::GREY8, new std::uint8_t[1]{7});
}

// Sets the library's log level for one test and puts the old one back.
class LevelScope {
public:
    // The initializer reads the old level before the body changes it; the other way round, the
    // destructor would restore the new level.
    explicit LevelScope(mox::LogLevel level) : previous(mox::getLogLevel()) { mox::setLogLevel(level); }
    // Runs on every way out of the test, including the early return of a failed ASSERT, so the
    // level does not leak into later tests.
    ~LevelScope() { mox::setLogLevel(previous); }

private:
    mox::LogLevel previous;
};

} // namespace

TEST(DebugUtilsAttributes, EachTypeHasItsLine) {
    AttributablePayload p;
    moxx::AttributableSetter& set = p;
    set.setInt(L"a", 3);
    set.setString(L"b", L"x");
    set.setFloat(L"c", 1.0 / 3.0);
    set.setBool(L"d", 1);
    set.setFloatArray(L"e", {});
    set.setStringArray(L"f", {L"p", L"q"});
    set.setBoolArray(L"g", {1, 0});
    set.setIntArray(L"h", {-1, 2});
    const std::map<std::wstring, std::wstring> lines = {
        {L"a", L"a : PT_INT = 3\n"},
        {L"b", L"b : PT_STRING = x\n"},
        {L"c", L"c : PT_FLOAT = 0.333333\n"},
        {L"d", L"d : PT_BOOL = true\n"},
        {L"e", L"e : PT_FLOAT_ARRAY[0] = [ ]\n"},
        {L"f", L"f : PT_STRING_ARRAY[2] = [ p q ]\n"},
        {L"g", L"g : PT_BOOL_ARRAY[2] = [ true false ]\n"},
        {L"h", L"h : PT_INT_ARRAY[2] = [ -1 2 ]\n"},
    };
    // The lines follow the object's own key order.
    std::wstring expected;
    // The expected text is put together in key order, so the test does not depend on how the
    // payload sorts its keys. A key that is not in the map makes at() throw.
    for (const std::wstring& key : static_cast<const moxx::Attributable&>(p).getKeys())
        expected += lines.at(key);
    // The loop above would accept a lost key, since it would simply expect one line less; the
    // count catches that.
    EXPECT_EQ(static_cast<const moxx::Attributable&>(p).getKeys().size(), lines.size());
    EXPECT_EQ(dumpText(p), expected);
}

// The precision comes from the caller's stream: with 3 digits, 1/3 is written as 0.333 instead of
// 0.333333.
TEST(DebugUtilsAttributes, NumbersFollowTheStreamSettings) {
    AttributablePayload p;
    static_cast<moxx::AttributableSetter&>(p).setFloat(L"c", 1.0 / 3.0);
    std::wostringstream out;
    out.precision(3);
    dump(out, p);
    EXPECT_EQ(out.str(), L"c : PT_FLOAT = 0.333\n");
}

// Keys "blob" (blind data, a type without text form) and "n" (int 1).
class BlindAndInt : public moxx::Attributable {
public:
    const std::vector<std::wstring>& getKeys() const override { return keys; }
    bool hasKey(const std::wstring& key) const override { return key == L"blob" || key == L"n"; }
    std::uint8_t getType(const std::wstring& key) const override { return key == L"blob" ? PT_BLIND_DATA : PT_INT; }
    // Getters that do not fit either key throw, so a dump that reads an attribute through the
    // wrong one fails the test instead of printing a made-up value.
    std::uint8_t getBool(const std::wstring&) const override { throw std::invalid_argument("unknown key"); }
    std::int32_t getInt(const std::wstring&) const override { return 1; }
    double getFloat(const std::wstring&) const override { throw std::invalid_argument("unknown key"); }
    const std::wstring& getString(const std::wstring&) const override { throw std::invalid_argument("unknown key"); }
    const std::vector<std::uint8_t>& getBoolArray(const std::wstring&) const override {
        throw std::invalid_argument("unknown key");
    }
    const std::vector<std::int32_t>& getIntArray(const std::wstring&) const override {
        throw std::invalid_argument("unknown key");
    }
    const std::vector<double>& getFloatArray(const std::wstring&) const override {
        throw std::invalid_argument("unknown key");
    }
    const std::vector<std::wstring>& getStringArray(const std::wstring&) const override {
        throw std::invalid_argument("unknown key");
    }
    void* getBlindData(const std::wstring&) const override { return nullptr; }

private:
    // "blob" comes first, so the line for "n" proves that the dump carries on after a skipped key.
    std::vector<std::wstring> keys{L"blob", L"n"};
};

TEST(DebugUtilsAttributes, UnknownTypeIsSkippedWithADebugLine) {
    // The skip is reported at debug level, so that level has to be on before the dump runs.
    const LevelScope level(mox::LOG_DEBUG);
    testsupport::CapturingLogHandler log({mox::LOG_DEBUG});
    EXPECT_EQ(dumpText(BlindAndInt()), L"n : PT_INT = 1\n");
    const auto messages = log.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], L"DebugUtils::dump(): ignored atttribute 'blob' with type 9");
}

// Checks the header lines of a mesh with and without texture coordinates. The number in
// parentheses counts single coordinates, not points: three vertices give (9) and three UV pairs
// give (6).
TEST(DebugUtilsMesh, FourLinesWithoutUVsAndOneLinePerFilledSet) {
    moxx::MeshBuilder builder;
    builder.setName(L"m");
    const double coords[] = {0, 0, 0, 1, 0, 0, 1, 0, 1.5};
    builder.addVertexCoords(coords, 9);
    const std::size_t face = builder.addFace();
    for (std::uint32_t i = 0; i < 3; ++i)
        builder.addFaceVertexIndex(face, i);
    std::wostringstream plain;
    // createShared leaves the builder's content in place, so the second mesh below can add UVs to
    // the same face without building it again.
    dump(plain, *builder.createShared());
    EXPECT_EQ(plain.str(), L"Mesh 'm'\n"
                           L"    faceCount    : 1\n"
                           L"    vertexCoords : (9) [ 0, 0, 0, 1, 0, 0, 1, 0, 1.5 ]\n"
                           L"    normalCoords : (0) [ ]\n");

    // Set 1 filled, set 0 empty: only set 1 gets a line.
    const double uvs[] = {0, 0, 1, 0, 1, 1};
    builder.addUVCoords(1, uvs, 6);
    // Each of the face's three corners gets its own index into UV set 1, in the same order as its
    // vertex indices.
    for (std::uint32_t i = 0; i < 3; ++i)
        builder.addFaceUVIndex(face, 1, i);
    std::wostringstream withUVs;
    dump(withUVs, *builder.createShared());
    EXPECT_NE(withUVs.str().find(L"    uvCoords(1) : (6) [ 0, 0, 1, 0, 1, 1 ]\n"), std::wstring::npos);
    EXPECT_EQ(withUVs.str().find(L"uvCoords(0)"), std::wstring::npos);
}

TEST(DebugUtilsMaterial, NameAttributesAndTextures) {
    moxx::MaterialBuilder builder;
    builder.setTextureArrayItem(L"diffuseMap", 0, makeTexture(L"memory://t/a.png"), L"a.png");
    const std::shared_ptr<moxx::Material> material = builder.createSharedAndReset();
    std::wostringstream out;
    dump(out, *material);
    const std::wstring text = out.str();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The name is taken from the material because the test sets none itself.
    EXPECT_EQ(text.rfind(L"Material, name = '" + material->name() + L"'\n", 0), 0u) << text;
    EXPECT_NE(text.find(L"diffuseMap : PT_TEXTURE_ARRAY = [ memory://t/a.png ]\n"), std::wstring::npos) << text;
    // Texture keys appear only in the texture part.
    EXPECT_EQ(text.find(L"diffuseMap : PT_"), text.find(L"diffuseMap : PT_TEXTURE_ARRAY"));
}

// The flags are printed as 0 and 1, unlike bool attributes, which print as true and false. The
// mesh dump starts on the plane's own line and continues below it. The two flags that the test
// leaves alone are expected to be 0.
TEST(DebugUtilsTrimPlane, FlagsEdgeAndMesh) {
    moxx::MeshBuilder builder;
    builder.setName(L"plane");
    const double v[] = {0, 0, 0, 1, 0, 0, 1, 0, 1};
    builder.addVertexCoords(v, 9);
    builder.addFace({0, 1, 2}, {}, 0, {}, {});
    auto* payload = new TrimPlaneImpl::Payload();
    // Six numbers hold the two end points of the edge, x, y and z each: (1, 2, 3) and (4.5, 5, 6).
    payload->origEdgeCoords = {1, 2, 3, 4.5, 5, 6};
    payload->isVertical = true;
    payload->mesh = builder.createShared();
    const TrimPlaneImpl plane(payload);
    std::wostringstream out;
    dump(out, plane);
    EXPECT_EQ(out.str(),
              L"TrimPlane, isHorizontal = 0, isVertical = 1, isLimited = 0, orig edge: (1, 2, 3) - (4.5, 5, 6), "
              L"mesh = Mesh 'plane'\n"
              L"    faceCount    : 1\n"
              L"    vertexCoords : (9) [ 0, 0, 0, 1, 0, 0, 1, 0, 1 ]\n"
              L"    normalCoords : (0) [ ]\n");
}

TEST(DebugUtilsBox, ToGeometrySpansTheBox) {
    const moxx::BoundingBox box(std::vector<double>{-1, 2, 3}, std::vector<double>{1, 2.5, 7});
    const auto geometry = moxx::DebugUtils::toGeometry(box, L"");
    EXPECT_EQ(geometry->getURI()->getWideString(), L"BoundingBoxAsset");
    ASSERT_EQ(geometry->getMeshes().size(), 1u);
    const auto& mesh = *geometry->getMeshes()[0];
    EXPECT_EQ(mesh.getName(), L"BoundingBoxMesh");
    // Eight corners with three coordinates each make 24, so the six faces share their vertices.
    EXPECT_EQ(mesh.getVertexCoords().size(), 24u);
    // The box is rebuilt from the mesh's vertices. Its y and z ranges start above 0, at 2 and 3,
    // so an origin that slipped into the new box would pull the minimum down and fail the
    // comparison.
    moxx::BoundingBox spanned;
    for (std::size_t i = 0; i < mesh.getVertexCoords().size(); i += 3)
        spanned.add(mesh.getVertexCoords()[i], mesh.getVertexCoords()[i + 1], mesh.getVertexCoords()[i + 2]);
    EXPECT_EQ(spanned.getMin(), box.getMin());
    EXPECT_EQ(spanned.getMax(), box.getMax());

    // The geometry dump is the dump of its one mesh.
    std::wostringstream geometryText;
    dump(geometryText, *geometry);
    std::wostringstream meshText;
    dump(meshText, mesh);
    // Equal texts mean that the geometry adds no heading of its own.
    EXPECT_EQ(geometryText.str(), meshText.str());
    EXPECT_EQ(geometryText.str().rfind(L"Mesh 'BoundingBoxMesh'\n    faceCount    : 6\n", 0), 0u);
}

TEST(DebugUtilsBox, PerAxisInBothStreamsAndTheLogFormatter) {
    const moxx::BoundingBox box(std::vector<double>{0, 0, 0}, std::vector<double>{1, 2, 3});
    std::ostringstream narrow;
    // The operator is called by its full name because argument-dependent lookup searches moxx,
    // where BoundingBox lives, but not the nested DebugUtils namespace. Each printed pair is the
    // minimum and maximum of one axis, in the order x, y, z.
    moxx::DebugUtils::operator<<(narrow, box);
    EXPECT_EQ(narrow.str(), "[ (0, 1) (0, 2) (0, 3) ]");
    std::wostringstream wide;
    moxx::DebugUtils::operator<<(wide, box);
    EXPECT_EQ(wide.str(), L"[ (0, 1) (0, 2) (0, 3) ]");

    const LevelScope level(mox::LOG_INFO);
    testsupport::CapturingLogHandler log;
    // Both kinds of argument must come out of the formatter just as they do from the stream
    // operators, and the null report list must print as an empty one.
    moxx::LogError("box %1% and %2%") % box % std::shared_ptr<moxx::Reports>();
    const auto messages = log.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], L"box [ (0, 1) (0, 2) (0, 3) ] and reports {\n}");
}

TEST(DebugUtilsReports, NullAndFilledLists) {
    std::wostringstream none;
    // Written as a plain "<<", a shared_ptr could pick the standard library's operator, which
    // prints the address; the qualified call rules that out.
    moxx::DebugUtils::operator<<(none, std::shared_ptr<moxx::Reports>());
    EXPECT_EQ(none.str(), L"reports {\n}");

    auto reports = std::make_shared<moxx::Reports>();
    const auto k = testsupport::reportKey(L"k");
    reports->floats.emplace_back(k, 2.5);
    reports->bools.emplace_back(k, true);
    reports->strings.emplace_back(k, std::make_shared<const std::wstring>(L"s"));
    // Added after the float and the string on purpose: the output is grouped by type, bools first,
    // and keeps the order of insertion within a type, so z follows k.
    reports->bools.emplace_back(testsupport::reportKey(L"z"), false);
    std::wostringstream filled;
    moxx::DebugUtils::operator<<(filled, reports);
    EXPECT_EQ(filled.str(), L"reports {\n"
                            L"   bools  : [ (k = 1)  (z = 0) ]\n"
                            L"   floats : [ (k = 2.5) ]\n"
                            L"   strings: [ (k = s) ]\n"
                            L"}");
}

TEST(DebugUtilsGraphviz, RootWithoutReports) {
    testsupport::TempDir dir;
    const std::filesystem::path path = dir.path() / "tree.dot";
    testsupport::TestShapeIterator shapes({testsupport::TestShape::make(1)});
    dump(shapes, path.wstring());
    // The root hangs from a node 0 that is not a shape. Inside the label the line breaks are the
    // two characters backslash and n, which Graphviz turns into breaks, while the statements end
    // in real line breaks.
    EXPECT_EQ(readFile(path), "digraph {\n0 -> 1;\n1 [label=\"1\\nreports {\\n}\"];\n}\n");
}

// Quotes and backslashes in report texts are escaped, so Graphviz reads the file; the non-ASCII
// file name and text go out as UTF-8.
TEST(DebugUtilsGraphviz, EscapedLabelsPassDot) {
    testsupport::TempDir dir;
    // The name is spelled here as UTF-8 bytes and passed to dump as wide characters; reading the
    // file back works only if both lead to the same name.
    const std::string path = dir.path().string() + "/b\xc3\xa4ume.dot";
    auto root = testsupport::TestShape::make(1);
    root->addStringReport(testsupport::reportKey(L"say"), L"a \"quoted\" \\ text \u00fc");
    root->addFloatReport(testsupport::reportKey(L"h"), 2.5);
    auto child = testsupport::TestShape::make(2, 1);
    // The quote in this key is covered only by running dot below: unescaped, it would end the
    // label too early.
    child->addBoolReport(testsupport::reportKey(L"ok\""), true);
    testsupport::TestShapeIterator shapes({root, child});
    dump(shapes, dir.path().wstring() + L"/b\u00e4ume.dot");

    const std::string text = readFile(path);
    EXPECT_NE(text.find("1 -> 2;\n"), std::string::npos);
    // In the file each quote is preceded by a backslash, the single backslash is doubled, and the
    // u umlaut is the two bytes c3 bc.
    EXPECT_NE(text.find("1 [label=\"1\\nreports {\\n   floats : [ (h = 2.5) ]\\n   strings: [ (say = a \\\"quoted\\\" "
                        "\\\\ text \xc3\xbc) ]\\n}\"];\n"),
              std::string::npos)
        << text;
    // A machine without Graphviz fails this test; it does not skip it.
    ASSERT_TRUE(testsupport::haveProgram("dot"));
    const auto result = testsupport::runCommand("dot -Tsvg " + testsupport::shellQuote(path));
    EXPECT_EQ(result.exitCode, 0);
    // The SVG shows the original text again, with one backslash and with the quotes as XML
    // entities, so dot has undone the escapes.
    EXPECT_NE(result.output.find("a &quot;quoted&quot; \\ text"), std::string::npos) << result.output;
}

TEST(DebugUtilsGraphviz, IteratorFailurePropagatesAndUnopenableFileIsSilent) {
    testsupport::TempDir dir;
    testsupport::TestShapeIterator failing({testsupport::TestShape::make(1), testsupport::TestShape::make(2, 1)}, 1);
    // The iterator's exception has to reach the caller; dump must not swallow it and leave a
    // shortened tree unnoticed.
    EXPECT_THROW(dump(failing, (dir.path() / "f.dot").wstring()), std::runtime_error);
    testsupport::TestShapeIterator shapes({testsupport::TestShape::make(1)});
    // The directory "missing" is never created, and opening a file for writing does not create it.
    EXPECT_NO_THROW(dump(shapes, (dir.path() / "missing" / "f.dot").wstring()));
    // Two calls for a single shape show that the walk still ran to its end although there was no
    // file to write to.
    EXPECT_EQ(shapes.getCalls(), 2u);
}
