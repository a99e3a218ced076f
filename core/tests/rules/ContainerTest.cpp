// The top-level layout of compiled rule files and the bounds of reading them.
#include "RulesTestSupport.h"

#include <boost/format.hpp>

using namespace rulestest;
using testsupport::lbc::assemble;
using testsupport::lbc::parse;

namespace {

const char* const EMPTY_CLASS = "class Empty\n";

// Builds the reader's message for an index outside the pool, so the tests below only supply the
// index and the pool count.
std::string indexMessage(int index, int count) {
    return (boost::format("Reading LBC failed (index %d not in pool (count %d)).") % index % count).str();
}

} // namespace

// The two outputs format the same number differently: the exception pads it to eight hex digits,
// the printed line does not, so 0x00000a01 appears there as 0xa01.
TEST(LBCContainer, BadMagicFailsAfterExactlyFourBytes) {
    struct Case {
        const char* magic;
        const char* message;
        const char* line;
    } cases[] = {
        {"0xCAFEBABF", "LBC file contains invalid magic word '0xcafebabf'", "invalid magic: 0xcafebabf\n"},
        {"0x00000A01", "LBC file contains invalid magic word '0x00000a01'", "invalid magic: 0xa01\n"},
    };
    for (const Case& c : cases) {
        std::istringstream in(asString(assemble(std::string("magic ") + c.magic + "\n")));
        std::string message;
        // ClassInfo is built directly on the stream, which leaves the stream at hand for asking
        // how far the reader got.
        const std::string err = stderrOf([&] { message = failureOf([&] { ClassInfo info(in); }); });
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(err, c.line);
        // tellg returns -1 while the stream is in a failed state, so the state is cleared before
        // the position is compared.
        in.clear();
        EXPECT_EQ(in.tellg(), 4);
    }
}

// Only the major number decides: 50 passes even with minor 65535, and 51 fails with minor 0.
// Version 65535 shows that the number is treated as unsigned, since as a signed value it would be
// -1 and pass.
TEST(LBCContainer, MajorVersionAboveFiftyIsRefusedWhateverTheMinor) {
    EXPECT_NO_THROW(readClass(std::string("version 50 65535\n")));
    EXPECT_NO_THROW(readClass(std::string("version 0 0\n")));
    std::string message;
    const std::string err = stderrOf([&] { message = failureOf([] { readClass(std::string("version 51 0\n")); }); });
    EXPECT_EQ(message, "LBC file contains bytecode of version 51.0, not supported.");
    EXPECT_EQ(err, "Unknown version51.0\n");
    EXPECT_EQ(failureOf([] { readClass(std::string("version 65535 7\n")); }),
              "LBC file contains bytecode of version 65535.7, not supported.");
}

TEST(LBCContainer, ThisClassMustLieInsideThePool) {
    testsupport::lbc::ClassFile file = parse(EMPTY_CLASS);
    file.bytes(); // completes the pool
    const int count = file.pool().nextIndex();

    // The last slot of the pool is the highest index accepted, and the count itself, one higher,
    // is the first one refused below.
    file.thisClassOverride = static_cast<std::uint16_t>(count - 1);
    EXPECT_NO_THROW(readClass(file.bytes()));

    file.thisClassOverride = static_cast<std::uint16_t>(count);
    std::string message;
    const std::string err = stderrOf([&] { message = failureOf([&] { readClass(file.bytes()); }); });
    EXPECT_EQ(message,
              (boost::format("Reading LBC failed (class index %d not in pool (count %d)).") % count % count).str());
    EXPECT_EQ(err, (boost::format("this_class_index not in pool: %d >= %d\n") % count % count).str());
}

TEST(LBCContainer, ReadingStopsAfterTheLastClassAttribute) {
    // The four appended bytes lie behind the last class attribute. The reader must neither consume
    // them nor complain, so a caller can go on reading from the same stream.
    const std::vector<std::uint8_t> bytes = assemble("class T\nappend DEADBEEF\n");
    std::istringstream in(asString(bytes));
    ClassInfo info(in);
    EXPECT_EQ(static_cast<std::size_t>(in.tellg()), bytes.size() - 4);
    EXPECT_EQ(in.get(), 0xDE);
}

TEST(LBCContainer, EmptyClassHasEmptyLists) {
    auto info = readClass(std::string(EMPTY_CLASS));
    EXPECT_EQ(info->magic, 0xCAFEBABEu);
    EXPECT_EQ(info->major_version, 50);
    EXPECT_TRUE(info->interfaces.empty());
    EXPECT_TRUE(info->fields.empty());
    EXPECT_TRUE(info->methods.empty());
    EXPECT_TRUE(info->attributes.empty());
    // this_class points at the entry owned by the pool and is no copy, so it is valid only as long
    // as the pool is.
    EXPECT_EQ(info->this_class, info->constant_pool->entries[2].get());
    EXPECT_EQ(info->constant_pool->thisClassIndex, 2);
    EXPECT_FALSE(info->synthetic);
    EXPECT_FALSE(info->deprecated);
}

// Each attribute marks the class, field or method that holds it and nothing around it: the class
// is synthetic here while its method is not.
TEST(LBCContainer, SyntheticDeprecatedAndConstantValueSetTheirOwnersFlags) {
    auto info = readClass(testsupport::lbc::assemble(
        testsupport::lbc::readText(testsupport::lbc::fixtureFolder() / "attribute_kinds.lbca")));
    EXPECT_TRUE(info->synthetic);
    EXPECT_TRUE(info->deprecated);
    ASSERT_EQ(info->fields.size(), 1u);
    EXPECT_TRUE(info->fields[0]->hasConstantValue);
    EXPECT_TRUE(info->fields[0]->synthetic);
    EXPECT_TRUE(info->fields[0]->deprecated);
    ASSERT_EQ(info->methods.size(), 1u);
    EXPECT_TRUE(info->methods[0]->deprecated);
    EXPECT_FALSE(info->methods[0]->synthetic);
    EXPECT_EQ(info->methods[0]->attributes_count, 4u);
}

TEST(LBCContainer, DataThatEndsEarlyFails) {
    const std::vector<std::uint8_t> whole = assemble("class T\nfield x D\nend\n");
    // Cut inside the class header, inside the field record and just before the attribute count.
    for (std::size_t cut : {whole.size() - 1, whole.size() - 5, whole.size() - 9}) {
        std::vector<std::uint8_t> part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_EQ(failureOf([&] { readClass(part); }), "Reading LBC failed: unexpected end of data.") << cut;
    }
    // A length from the file that the data does not hold: read in chunks, failing at the end.
    EXPECT_EQ(failureOf([] { readClass(std::string("attribute Blob length=0x7FFFFFF0 0102\n")); }),
              "Reading LBC failed: unexpected end of data.");
}

TEST(LBCContainer, APoolTagReadAtTheEndIsTag255) {
    testsupport::lbc::ClassFile file = parse(EMPTY_CLASS);
    const std::vector<std::uint8_t> bytes = file.bytes();
    const int count = file.pool().nextIndex();
    // The header promises one entry more than the pool holds, so the reader looks for another tag
    // where the file has been cut off.
    file.poolCountOverride = static_cast<std::uint16_t>(count + 1);
    file.truncateTo = 10 + file.pool().bytes().size(); // header and pool only
    std::string message;
    const std::string err = stderrOf([&] { message = failureOf([&] { readClass(file.bytes()); }); });
    EXPECT_EQ(message, "Unknown tag");
    // The failed read comes back as -1, which is 255 as an unsigned byte, and so it is reported as
    // an unknown tag in slot count and not as an early end of data.
    EXPECT_EQ(err, (boost::format("Unknown tag @ %d:255:\n") % count).str());
}

TEST(LBCContainer, IndicesOutsideThePoolFail) {
    testsupport::lbc::ClassFile file = parse(EMPTY_CLASS);
    file.bytes();
    const int count = file.pool().nextIndex();

    // With count slots the valid indices are 0 to count - 1, so count is the smallest one that
    // fails.
    file.superClassOverride = static_cast<std::uint16_t>(count);
    EXPECT_EQ(failureOf([&] { readClass(file.bytes()); }), indexMessage(count, count));

    // A method reference naming slots 99 and 100 of a smaller pool, and a field name beyond it.
    testsupport::lbc::ClassFile ref = parse("class T\npool raw 0A00630064\n");
    const std::vector<std::uint8_t> refBytes = ref.bytes();
    // Both indices of the reference are too large, and the message names 99, the class index, so
    // that one is checked first.
    EXPECT_EQ(failureOf([&] { readClass(refBytes); }), indexMessage(99, ref.pool().nextIndex()));

    testsupport::lbc::ClassFile field = parse("class T\nfield x D\nend\n");
    std::vector<std::uint8_t> bytes = field.bytes();
    // Ten bytes of header and the pool are followed by eight for access flags, this_class,
    // super_class and interface count, two for the field count and two for the field's access
    // flags.
    const std::size_t nameIndexAt = 10 + field.pool().bytes().size() + 8 + 2 + 2;
    // Setting the high byte to 0x7F makes the index at least 32512 whatever the low byte is, far
    // beyond this small pool.
    bytes[nameIndexAt] = 0x7F;
    EXPECT_EQ(failureOf([&] { readClass(bytes); }),
              indexMessage((0x7F << 8) | bytes[nameIndexAt + 1], field.pool().nextIndex()));
}

TEST(LBCContainer, NestingDeeperThanTheLimitFails) {
    // An annotation value of nested arrays, 100 deep.
    std::string body = "u2=1 u2=utf8:LDeep; u2=1 u2=utf8:v";
    // Each round opens an array with one value, which is the next array; the text value added
    // after the loop closes the chain. With 100 levels the limit of 64 is passed long before that
    // value is reached.
    for (int i = 0; i < 100; ++i)
        body += " 5B u2=1";
    body += " 73 u2=utf8:x";
    EXPECT_EQ(failureOf([&] { readClass("class T\nattribute RuntimeVisibleAnnotations " + body + "\n"); }),
              "Reading LBC failed: structures nested more than 64 deep.");
}
