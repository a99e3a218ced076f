// The FBX record layer: files another writer made (assimp's binary 7.5 and ASCII exports, and the
// 7.4 rewrite with compressed arrays) and crafted files that break each size rule.
#include "fbx/file/ObjectGraph.h"
#include "fbx/file/Records.h"

#include "testsupport/Command.h"
#include "testsupport/OutsideChecker.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Fixture directory from a build macro; file names are appended with a leading slash.
const std::string DATA = MOX_CODECS_TEST_DATA;

// Appends the low 32 bits in little-endian order, so 0x12345678 becomes 78 56 34 12. The wide
// parameter accepts container sizes without a cast, and higher bits are dropped.
void putU32(Bytes& b, std::uint64_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A hand-made binary record (version 7400 layout); offsets are patched when written.
struct Raw {
    std::string name;
    // Written as given and not derived from properties, so a test can declare a count that the
    // bytes do not match.
    std::uint32_t propertyCount = 0;
    // Already encoded: each property's type code followed by its data.
    Bytes properties;
    std::vector<Raw> children;
};

// Writes a 13-byte header for each record (end offset, property count, property byte length, name
// length), then name, properties and children. End offsets count from the start of out, so the
// file header must already be in it.
void writeRecords(Bytes& out, const std::vector<Raw>& records) {
    for (const Raw& r : records) {
        const std::size_t start = out.size();
        // Placeholder for the end offset, which is known once the children are written.
        putU32(out, 0);
        putU32(out, r.propertyCount);
        putU32(out, r.properties.size());
        out.push_back(static_cast<std::uint8_t>(r.name.size()));
        out.insert(out.end(), r.name.begin(), r.name.end());
        out.insert(out.end(), r.properties.begin(), r.properties.end());
        // A nested list ends with a header-sized block of zeros; a record without children has no
        // such block.
        if (!r.children.empty()) {
            writeRecords(out, r.children);
            out.insert(out.end(), 13, 0);
        }
        // Taken after the children and their terminator, since the end offset covers both. The
        // field is reached by index because the recursion may have reallocated the buffer.
        const std::size_t end = out.size();
        for (int i = 0; i < 4; ++i)
            out[start + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(end >> (8 * i));
    }
}

// The file header takes 27 bytes: 21 of magic, two fixed bytes and the version. The first record
// therefore starts at offset 27, and with a one-letter name its properties start at 27 + 13 + 1 =
// 41, the offset many expected reasons name. The version changes just the header field, not the
// record layout.
Bytes binaryFile(const std::vector<Raw>& records, std::uint32_t version = 7400) {
    const char magic[] = "Kaydara FBX Binary  ";
    // Twenty characters plus the literal's own terminating zero give the 21 bytes copied below.
    Bytes out(magic, magic + 21);
    out.push_back(0x1a);
    out.push_back(0x00);
    putU32(out, version);
    writeRecords(out, records);
    // The zero block that ends the top-level list, so a file without records is 40 bytes long.
    out.insert(out.end(), 13, 0);
    return out;
}

// Five bytes: the type code and the value in two's complement.
Bytes intProperty(std::int32_t v) {
    Bytes b{'I'};
    putU32(b, static_cast<std::uint32_t>(v));
    return b;
}

// Parses bytes that must be accepted. A failure is recorded but does not stop the test, because
// gtest's fatal assertions need a void function; callers assert on the content before they index
// into it.
fbx::Document read(const Bytes& bytes, std::string& reason) {
    fbx::Document document;
    EXPECT_TRUE(fbx::readDocument(bytes.data(), bytes.size(), document, reason)) << reason;
    return document;
}

// The counterpart of read: the bytes must be refused, and the reason is returned for the caller to
// compare.
std::string failure(const Bytes& bytes) {
    fbx::Document document;
    std::string reason;
    EXPECT_FALSE(fbx::readDocument(bytes.data(), bytes.size(), document, reason));
    return reason;
}

const fbx::Record* geometryOf(const fbx::Document& d) {
    const fbx::Record* objects = d.find("Objects");
    return objects != nullptr ? objects->child("Geometry") : nullptr;
}

// assimp exports the PLY fixture as binary 7.5 and as ASCII; the script rewrites the binary as
// 7.4 with every array compressed.
class OtherWritersFiles : public ::testing::Test {
protected:
    // Runs before each test of the fixture, so the exports are made anew every time. A failed
    // assertion here keeps the test body from running on incomplete files.
    void SetUp() override {
        if (!testsupport::haveProgram("assimp"))
            MOX_SKIP_WITHOUT_CHECKER("assimp not installed: scripts/install-deps.sh installs it");
        const std::string ply = testsupport::shellQuote(DATA + "/quad-and-triangles.ply");
        const auto at = [&](const char* name) { return testsupport::shellQuote((dir.path() / name).string()); };
        ASSERT_EQ(testsupport::runCommand("assimp export " + ply + " " + at("b75.fbx") + " -ffbx >/dev/null").exitCode,
                  0);
        ASSERT_EQ(testsupport::runCommand("assimp export " + ply + " " + at("a.fbx") + " -ffbxa >/dev/null").exitCode,
                  0);
        // Has to come after the first export, because the script takes b75.fbx as its input.
        ASSERT_EQ(testsupport::runCommand("/usr/bin/python3 " + testsupport::shellQuote(DATA + "/fbx_rewrite.py") +
                                          " " + at("b75.fbx") + " " + at("b74.fbx"))
                      .exitCode,
                  0);
    }
    Bytes file(const char* name) { return testsupport::readFileBytes(dir.path() / name); }
    // Shared by SetUp, which writes the files, and file(), which reads them back during the test.
    testsupport::TempDir dir;
};

TEST_F(OtherWritersFiles, BinaryRewriteAndAsciiGiveOneTree) {
    std::string reason;
    const fbx::Document b75 = read(file("b75.fbx"), reason);
    const fbx::Document b74 = read(file("b74.fbx"), reason);
    const fbx::Document ascii = read(file("a.fbx"), reason);
    EXPECT_TRUE(b75.binary);
    EXPECT_EQ(b75.version, 7500u);
    EXPECT_EQ(b74.version, 7400u);
    EXPECT_FALSE(ascii.binary);
    EXPECT_EQ(ascii.version, 7500u);
    // 64-bit headers and raw arrays against 32-bit headers and compressed arrays: equal records.
    EXPECT_EQ(b75.records, b74.records);

    const fbx::Record* binaryGeometry = geometryOf(b74);
    const fbx::Record* asciiGeometry = geometryOf(ascii);
    ASSERT_NE(binaryGeometry, nullptr);
    ASSERT_NE(asciiGeometry, nullptr);
    const fbx::Property& vertices = binaryGeometry->child("Vertices")->properties.at(0);
    EXPECT_EQ(vertices.type, 'd');
    EXPECT_EQ(vertices.numbers.size(), 21u); // the fixture's 7 points
    // The ASCII numbers must match the binary doubles exactly, with no tolerance for digits lost
    // in printing.
    EXPECT_EQ(asciiGeometry->child("Vertices")->properties.at(0).numbers, vertices.numbers);
    const fbx::Property& indices = binaryGeometry->child("PolygonVertexIndex")->properties.at(0);
    EXPECT_EQ(indices.type, 'i');
    EXPECT_EQ(asciiGeometry->child("PolygonVertexIndex")->properties.at(0).integers, indices.integers);
    // Object names: "name\0\x01Class" in binary files, "Class::name" in ASCII ones.
    EXPECT_EQ(binaryGeometry->properties.at(0).integer, asciiGeometry->properties.at(0).integer);
    // The explicit length of 10 matters: without it the string would end at its leading zero byte,
    // and an empty string is found in any text.
    EXPECT_NE(binaryGeometry->properties.at(1).text.find(std::string("\0\x01Geometry", 10)), std::string::npos);
    // rfind with position 0 can match at the start alone, which makes this a prefix test.
    EXPECT_EQ(asciiGeometry->properties.at(1).text.rfind("Geometry::", 0), 0u);
}

// The same objects and connections from the binary and the ASCII form; properties the object
// does not write come from its class template.
TEST_F(OtherWritersFiles, ObjectsConnectionsAndTemplatesAlikeInBothForms) {
    for (const char* name : {"b74.fbx", "a.fbx"}) {
        std::string reason;
        const fbx::Document d = read(file(name), reason);
        const fbx::ObjectGraph graph(d);
        // Id 0 stands for the document itself, so its children are the top-level objects.
        const std::vector<const fbx::Object*> roots = graph.children(0);
        ASSERT_EQ(roots.size(), 1u) << name;
        const fbx::Object& model = *roots[0];
        EXPECT_EQ(model.className, "Model");
        EXPECT_EQ(model.subclass, "Mesh");
        // The class part of the stored name is stripped in both notations, which leaves nothing
        // for an unnamed model.
        EXPECT_EQ(model.name, "");
        const std::vector<const fbx::Object*> attached = graph.children(model.id);
        ASSERT_EQ(attached.size(), 2u);
        EXPECT_EQ(attached[0]->className, "Geometry");
        EXPECT_EQ(attached[1]->className, "Material");
        // Compares addresses: going down and back up must reach the same object, not an equal
        // copy.
        EXPECT_EQ(graph.parents(attached[0]->id).at(0), &model);

        const fbx::Record* own = graph.findProperty(model, "InheritType");
        ASSERT_NE(own, nullptr);
        // The model's own record supplies InheritType, while RotationPivot below is found through
        // the class template; the caller uses the same call for both.
        EXPECT_EQ(fbx::propertyNumbers(*own), std::vector<double>{1});
        const fbx::Record* fromTemplate = graph.findProperty(model, "RotationPivot");
        ASSERT_NE(fromTemplate, nullptr);
        EXPECT_EQ(fbx::propertyNumbers(*fromTemplate), (std::vector<double>{0, 0, 0}));
        EXPECT_EQ(graph.findProperty(model, "rotationpivot"), nullptr); // names match exactly
    }
}

TEST(FBXObjectGraph, DuplicatesUnknownIdsAndPropertyConnections) {
    // An OO line connects a child id to a parent id; an OP line also names the property it feeds.
    // The text defines id 5 twice and connects id 77, which no object has.
    const std::string text = "Objects:  {\n"
                             "  Model: 5, \"Model::first\", \"Null\" {\n  }\n"
                             "  Model: 5, \"Model::second\", \"Null\" {\n  }\n"
                             "  Texture: 7, \"Texture::wood\", \"\" {\n  }\n"
                             "  Material: 9, \"Material::m\", \"\" {\n  }\n"
                             "}\n"
                             "Connections:  {\n"
                             "  C: \"OO\", 5, 0\n  C: \"OO\", 77, 0\n"
                             "  C: \"OP\", 7, 9, \"DiffuseColor\"\n  C: \"OO\", 9, 5\n"
                             "}\n";
    std::string reason;
    const fbx::Document d = read(Bytes(text.begin(), text.end()), reason);
    const fbx::ObjectGraph graph(d);
    // Four objects are written and three remain: for a repeated id the first definition is kept,
    // as the name check on the next line shows.
    ASSERT_EQ(graph.objects().size(), 3u);
    EXPECT_EQ(graph.find(5)->name, "first");
    EXPECT_EQ(graph.children(0).size(), 1u); // 77 is no object
    const std::vector<const fbx::Object*> sources = graph.propertySources(9, "DiffuseColor");
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sources[0]->name, "wood");
    EXPECT_TRUE(graph.children(9).empty()); // a property connection is no child
    EXPECT_EQ(graph.children(5).at(0)->className, "Material");
}

// Every prefix of a real file, and every 32-bit field of its first records set to hostile
// values, ends with a reason or a tree; never outside the data (the sanitizer presets run this).
TEST_F(OtherWritersFiles, TruncatedAndCorruptedFilesEndWithAReason) {
    const Bytes whole = file("b74.fbx");
    // Cuts at each byte through the first 4096, where the file header and first records lie, and
    // at every 64th byte after that to limit the number of parses.
    for (std::size_t n = 0; n < whole.size(); n += (n < 4096 ? 1 : 64)) {
        const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
        fbx::Document d;
        std::string reason;
        // A damaged file may still parse, and that is accepted; what is not allowed is a refusal
        // with an empty reason.
        if (!fbx::readDocument(cut.data(), cut.size(), d, reason)) {
            EXPECT_FALSE(reason.empty()) << n;
        }
    }
    // Smallest values, the signed and unsigned maxima, and a number just past the end of the file
    // for fields that are read as offsets.
    const std::uint32_t hostile[] = {0, 1, 0x7FFFFFFF, 0xFFFFFFFF, static_cast<std::uint32_t>(whole.size() + 1)};
    // Starts at the first record, after the 27-byte file header, and stops while four whole bytes
    // remain so that the write stays inside the copy.
    for (std::size_t at = 27; at + 4 <= std::min<std::size_t>(whole.size(), 1200); at += 4) {
        for (std::uint32_t value : hostile) {
            // A fresh copy each time, so exactly one place is damaged per parse.
            Bytes bad = whole;
            std::memcpy(bad.data() + at, &value, 4);
            fbx::Document d;
            std::string reason;
            if (!fbx::readDocument(bad.data(), bad.size(), d, reason)) {
                EXPECT_FALSE(reason.empty()) << at;
            }
        }
    }
}

TEST(FBXBinaryRecords, PropertiesOfEveryTypeAndNestedChildren) {
    Bytes props;
    // Little-endian bytes: FE FF is the 16-bit value -2, 00 00 C0 3F is the float 1.5, and eight
    // FF bytes are the 64-bit value -1.
    const Bytes y{'Y', 0xFE, 0xFF}, c{'C', 1}, f{'F', 0, 0, 0xC0, 0x3F},
        l{'L', 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    for (const Bytes* p : {&y, &c, &f, &l})
        props.insert(props.end(), p->begin(), p->end());
    // The declared length of 3 must carry the text across its embedded zero byte.
    Bytes s{'S'};
    putU32(s, 3);
    s.insert(s.end(), {'a', '\0', 'b'});
    props.insert(props.end(), s.begin(), s.end());
    // A raw array: two elements, encoding 0, 8 bytes of data.
    Bytes array{'i'};
    putU32(array, 2);
    putU32(array, 0);
    putU32(array, 8);
    // Reuses the encoding of a single integer but skips its first byte, since array elements have
    // no type code of their own.
    const Bytes values = intProperty(-5);
    array.insert(array.end(), values.begin() + 1, values.end());
    putU32(array, 7);
    props.insert(props.end(), array.begin(), array.end());

    Raw child{"Child", 1, intProperty(42), {}};
    // Six properties: four scalars, the string and the array. Their order in the buffer fixes the
    // indices checked below.
    const Bytes file = binaryFile({Raw{"Top", 6, props, {child}}});
    std::string reason;
    const fbx::Document d = read(file, reason);
    ASSERT_EQ(d.records.size(), 1u);
    const fbx::Record& top = d.records[0];
    ASSERT_EQ(top.properties.size(), 6u);
    EXPECT_EQ(top.properties[0].integer, -2);
    EXPECT_EQ(top.properties[1].integer, 1);
    EXPECT_EQ(top.properties[2].number, 1.5);
    EXPECT_EQ(top.properties[3].integer, -1);
    EXPECT_EQ(top.properties[4].text, std::string("a\0b", 3));
    EXPECT_EQ(top.properties[5].integers, (std::vector<std::int64_t>{-5, 7}));
    ASSERT_EQ(top.children.size(), 1u);
    EXPECT_EQ(top.children[0].name, "Child");
    EXPECT_EQ(top.children[0].properties[0].integer, 42);
}

// An array property: type, count, encoding, byte length, then the data.
Bytes arrayProperty(char type, std::uint32_t count, std::uint32_t encoding, const Bytes& data) {
    // The byte length is taken from data and is thus correct, while count and encoding are free to
    // contradict it.
    Bytes b{static_cast<std::uint8_t>(type)};
    putU32(b, count);
    putU32(b, encoding);
    putU32(b, data.size());
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

Bytes deflated(const Bytes& raw) {
    // compressBound gives the largest size the result can need; compress then replaces size with
    // the real one, and the buffer is cut to it.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes out(size);
    EXPECT_EQ(compress(out.data(), &size, raw.data(), static_cast<uLong>(raw.size())), Z_OK);
    out.resize(size);
    return out;
}

// Compressed arrays inflate a window at a time into their elements; the stream must end right
// after the declared count.
TEST(FBXBinaryRecords, CompressedArraysSpanningManyWindowsDecodeExactly) {
    constexpr std::uint32_t COUNT = 50001; // 400 KB of doubles: several inflate windows
    Bytes doubles, ints;
    std::vector<double> numbers;
    std::vector<std::int64_t> integers;
    for (std::uint32_t i = 0; i < COUNT; ++i) {
        // Multiples of a quarter in this range are exact in binary, so the decoded values can be
        // compared for equality.
        numbers.push_back(i * 0.25 - 7);
        std::uint64_t bits;
        std::memcpy(&bits, &numbers.back(), 8);
        // Low half first, then the high half, which gives the eight little-endian bytes of the
        // double.
        putU32(doubles, bits);
        putU32(doubles, bits >> 32);
        // The product wraps at 32 bits and the cast gives it a sign: i = 1 yields -1640531535.
        // Negative values show that elements are sign-extended when they are stored as 64-bit
        // integers.
        integers.push_back(static_cast<std::int32_t>(i * 2654435761u));
        putU32(ints, static_cast<std::uint32_t>(integers.back()));
    }
    Bytes props = arrayProperty('d', COUNT, 1, deflated(doubles));
    const Bytes intArray = arrayProperty('i', COUNT, 1, deflated(ints));
    props.insert(props.end(), intArray.begin(), intArray.end());
    std::string reason;
    const fbx::Document d = read(binaryFile({Raw{"A", 2, props, {}}}), reason);
    ASSERT_EQ(d.records.size(), 1u);
    EXPECT_EQ(d.records[0].properties[0].numbers, numbers);
    EXPECT_EQ(d.records[0].properties[1].integers, integers);

    // The stream holds 400008 bytes. Declaring 400000 leaves data over and declaring 400016 runs
    // short; both must be refused.
    for (const std::uint32_t declared : {COUNT - 1, COUNT + 1})
        EXPECT_NE(failure(binaryFile({Raw{"A", 1, arrayProperty('d', declared, 1, deflated(doubles)), {}}}))
                      .find("compressed array does not inflate to its " + std::to_string(declared * 8) + " bytes"),
                  std::string::npos)
            << declared;
}

// The declared count is held against the caps before the array is allocated or inflated: a
// deflate stream of a few hundred KB may declare gigabytes.
TEST(FBXBinaryRecords, ArraysPastTheCapsAreRefusedBeforeAllocation) {
    // One element more than the cap has room for, at 8 bytes each.
    const std::uint64_t elements = common::MAX_FBX_ARRAY_BYTES / 8 + 1;
    const Bytes junk(elements * 8 / 1000, 0x78); // within the deflate ratio
    EXPECT_NE(failure(binaryFile({Raw{"A", 1, arrayProperty('d', static_cast<std::uint32_t>(elements), 1, junk), {}}}))
                  .find("FBX: array of " + std::to_string(elements) + " elements exceeds the limit of " +
                        std::to_string(common::MAX_FBX_ARRAY_BYTES) + " bytes per array at offset 41"),
              std::string::npos);

    // All arrays of a file together, with small caps: eight elements of 8 bytes each fit.
    const fbx::ArrayCaps caps{64, 128};
    // These take 32 bytes in the file but count as 64 against the caps, because integers are held
    // as 64-bit values.
    const Bytes eight = arrayProperty('i', 8, 0, Bytes(32, 1));
    // Calls the binary reader directly, since that is where the test can pass its own caps;
    // returns an empty string on success.
    const auto readWith = [&](const std::vector<Raw>& records) {
        const Bytes file = binaryFile(records);
        fbx::Document document;
        std::string reason;
        return fbx::readBinaryDocument(file.data(), file.size(), document, reason, caps) ? "" : reason;
    };
    // Two arrays of 64 bytes reach the file cap of 128 exactly, so a limit itself is still
    // allowed.
    EXPECT_EQ(readWith({Raw{"A", 1, eight, {}}, Raw{"B", 1, eight, {}}}), "");
    // Nine bytes in the file, yet 9 * 8 = 72 bytes once decoded, which is over 64.
    EXPECT_EQ(readWith({Raw{"A", 1, arrayProperty('b', 9, 0, Bytes(9, 1)), {}}}),
              "FBX: array of 9 elements exceeds the limit of 64 bytes per array at offset 41");
    // Each record takes 14 + 45 = 59 bytes, so the third starts at 27 + 118 = 145 and its property
    // at 159.
    EXPECT_EQ(readWith({Raw{"A", 1, eight, {}}, Raw{"B", 1, eight, {}}, Raw{"C", 1, eight, {}}}),
              "FBX: arrays exceed the limit of 128 bytes per file at offset 159");
}

// Each size rule broken by one crafted file: the reason names it and the offset of the record or
// field.
TEST(FBXBinaryRecords, EveryBrokenSizeIsRefusedWithItsReason) {
    // Like arrayProperty, it lets count and encoding disagree with the data while the byte length
    // stays true, so a case breaks one rule at a time.
    auto arrayOf = [](char type, std::uint32_t count, std::uint32_t encoding, const Bytes& data) {
        Bytes b{static_cast<std::uint8_t>(type)};
        putU32(b, count);
        putU32(b, encoding);
        putU32(b, data.size());
        b.insert(b.end(), data.begin(), data.end());
        return b;
    };
    const Bytes tenBytes(10, 0x78);
    struct Case {
        const char* what;
        Bytes file;
        const char* reason;
    };
    std::vector<Case> cases;
    cases.push_back({"old version", binaryFile({}, 6100), "unsupported FBX version 6100"});
    const Bytes empty = binaryFile({});
    // 24 bytes keep the magic and the two fixed bytes but just one of the version's four. The
    // reason names offset 21, where the header continues after the magic.
    cases.push_back(
        {"short header", Bytes(empty.begin(), empty.begin() + 24), "FBX: header runs past its end at offset 21"});
    cases.push_back(
        {"unknown type", binaryFile({Raw{"R", 1, {'Q'}, {}}}), "FBX: unknown property type code 81 at offset 41"});
    // Nine properties cannot fit in five bytes. The fault lies in the record header, so the offset
    // is the record's start and not 41.
    cases.push_back({"count beyond bytes", binaryFile({Raw{"R", 9, intProperty(1), {}}}),
                     "FBX: property count 9 beyond the property bytes at offset 27"});
    // One integer ends at 41 + 5 = 46, and the extra byte lies beyond the single declared
    // property.
    Bytes two = intProperty(1);
    two.push_back(0);
    cases.push_back({"bytes left over", binaryFile({Raw{"R", 1, two, {}}}),
                     "FBX: properties do not fill their declared bytes at offset 46"});
    // Two doubles need 16 bytes when stored raw.
    cases.push_back({"raw array size", binaryFile({Raw{"R", 1, arrayOf('d', 2, 0, Bytes(8, 0)), {}}}),
                     "FBX: raw array of 2 elements in 8 bytes at offset 41"});
    // The count is held against the compressed length first: ten bytes cannot expand that far, so
    // this reason appears instead of the one about the array cap.
    cases.push_back({"2^31 doubles behind 10 bytes",
                     binaryFile({Raw{"R", 1, arrayOf('d', 0x80000000u, 1, tenBytes), {}}}),
                     "FBX: compressed array of 2147483648 elements in 10 bytes at offset 41"});
    // Eight bytes out of ten is a believable size, so this case reaches zlib, which rejects the
    // data: the leading 0x7878 is not a multiple of 31, as a zlib header must be.
    cases.push_back({"bad zlib", binaryFile({Raw{"R", 1, arrayOf('i', 2, 1, tenBytes), {}}}),
                     "FBX: compressed array does not inflate to its 8 bytes at offset 41"});
    cases.push_back({"unknown encoding", binaryFile({Raw{"R", 1, arrayOf('i', 1, 2, Bytes(4, 0)), {}}}),
                     "FBX: unknown array encoding 2 at offset 41"});
    // Announces 1000 characters and supplies none; the text would begin at 41 + 1 + 4 = 46.
    Bytes string{'S'};
    putU32(string, 1000);
    cases.push_back({"string past its end", binaryFile({Raw{"R", 1, string, {}}}),
                     "FBX: string property runs past its end at offset 46"});
    // Starts as one level, and 64 rounds of wrapping make it 65, one more than is allowed.
    Raw deep{"D", 0, {}, {}};
    for (int i = 0; i < 64; ++i)
        deep = Raw{"D", 0, {}, {deep}};
    cases.push_back({"65 levels", binaryFile({deep}), "records nested deeper than 64 levels"});
    Bytes endPastFile = binaryFile({Raw{"R", 1, intProperty(1), {}}});
    // Overwrites the lowest byte of the end offset, turning 46 into 240 in a file of 59 bytes.
    endPastFile[27] = 0xF0; // the end offset beyond the file
    cases.push_back({"end offset", endPastFile, "FBX: record end offset 240 outside its record at offset 27"});
    Bytes childOverrun = binaryFile({Raw{"P", 0, {}, {Raw{"C", 1, intProperty(1), {}}}}});
    // The child really ends at 60. An end of 80 still lies inside the 86-byte file, so the
    // parent's bound is what must catch it.
    childOverrun[41] = 80; // the child's end offset beyond its parent's (73)
    cases.push_back({"child past parent", childOverrun, "FBX: record end offset 80 outside its record at offset 41"});

    for (const Case& c : cases) {
        const std::string reason = failure(c.file);
        // Searches for the expected text within the reason, so wording around it does not matter.
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.what << ": " << reason;
    }
}

TEST(FBXAsciiRecords, TokensValuesArraysAndChildren) {
    // Covers a leading comment, escaped quotes, a bare word, signed and exponent numbers, and
    // arrays with fractions, with integers and with no values.
    const std::string text = "; a comment\n"
                             "FBXHeaderExtension:  {\n  FBXVersion: 7400\n}\n"
                             "Objects:  {\n"
                             "  Model: 12, \"Model::a &quot;b&quot;\", \"Mesh\" {\n"
                             "    Shading: T\n"
                             "    Scale: -1.5e+2, +7, 9223372036854775808\n"
                             "    Vertices: *3 {\n      a: 1,2.5,-3\n    }\n"
                             "    Ints: *2 {\n a: 4,-5\n}\n"
                             "    Empty: *0 {\n a: \n}\n"
                             "  }\n"
                             "}\n";
    std::string reason;
    const fbx::Document d = read(Bytes(text.begin(), text.end()), reason);
    EXPECT_FALSE(d.binary);
    EXPECT_EQ(d.version, 7400u);
    const fbx::Record* model = d.find("Objects")->child("Model");
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->properties.size(), 3u);
    // Even a small whole number gets the 64-bit type, since ASCII text carries no type codes.
    EXPECT_EQ(model->properties[0].type, 'L');
    EXPECT_EQ(model->properties[0].integer, 12);
    EXPECT_EQ(model->properties[1].text, "Model::a \"b\"");
    EXPECT_EQ(model->child("Shading")->properties[0].text, "T");
    const auto& scale = model->child("Scale")->properties;
    // The type is chosen for each value: the exponent form makes this one a double, while +7
    // beside it stays an integer. 9223372036854775808 is one past the largest signed 64-bit value
    // and falls back to double.
    EXPECT_EQ(scale[0].type, 'D');
    EXPECT_EQ(scale[0].number, -150.0);
    EXPECT_EQ(scale[1].integer, 7);
    EXPECT_EQ(scale[2].type, 'D'); // beyond 64 bits
    // The values inside the braces become one array property of the record itself. A single
    // fraction makes the whole array doubles; without one, as in Ints, it holds integers.
    EXPECT_EQ(model->child("Vertices")->properties[0].numbers, (std::vector<double>{1, 2.5, -3}));
    EXPECT_EQ(model->child("Ints")->properties[0].integers, (std::vector<std::int64_t>{4, -5}));
    // With no values to judge by, an empty array gets the 64-bit integer type.
    EXPECT_EQ(model->child("Empty")->properties[0].type, 'l');
}

TEST(FBXAsciiRecords, MalformedTextIsRefusedWithItsLine) {
    // 65 blocks are opened and none is closed; the depth limit has to be reported before the
    // missing braces.
    std::string deep;
    for (int i = 0; i < 65; ++i)
        deep += "K: {\n";
    const struct {
        std::string text;
        const char* reason;
    } cases[] = {
        {"hello world", "not an FBX file"},
        {std::string("\x01\x02 binary", 9), "not an FBX file"},
        {"A: \"open\n\n", "FBX: unterminated string on line 1"},
        {"A: {\n B: 1\n", "FBX: '{' is never closed on line 1"},
        {"A: *3 {\n a: 1,2\n}", "FBX: array declares 3 values and holds 2 on line 1"},
        {"A: *2 {\n a: 1,2,3\n}", "FBX: array declares 2 values and holds 3 on line 1"},
        {"A: *2 {\n a: 1,2\n", "FBX: array is never closed on line 1"},
        {"A: *999999 {\n a: 1\n}", "FBX: array of 999999 values is longer than the file on line 1"},
        {"A: *1 {\n a: x\n}", "FBX: array value 'x' is no integer on line 1"},
        {"A: 1,\n}", "FBX: expected a value after ',' on line 2"},
        {deep, "records nested deeper than 64 levels"},
    };
    for (const auto& c : cases) {
        const std::string reason = failure(Bytes(c.text.begin(), c.text.end()));
        // The text is cut to 20 characters in the message, which keeps the nested case readable.
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.text.substr(0, 20) << ": " << reason;
    }
}

} // namespace
