// The constant pool: slots, texts in modified UTF-8, value texts and the validation pass.
#include "RulesTestSupport.h"

#include "moxx/StatusException.h"
#include "rules/ConstantPool.h"
#include "testsupport/CapturingLogHandler.h"
#include "testsupport/Command.h"
#include "testsupport/OutsideChecker.h"
#include "testsupport/TempDir.h"
#include "util/RuntimeErrorST.h"
#include "util/common/StringUtils.h"

#include <cmath>
#include <fstream>
#include <limits>

using namespace rulestest;
using testsupport::lbc::parse;

namespace {

// Builds a string from numeric byte values. Taking int avoids the narrowing error that values
// above 127 would cause in a list of signed char, and zero bytes are kept because no C string is
// involved.
std::string bytesOf(std::initializer_list<int> values) {
    std::string s;
    for (int v : values)
        s += static_cast<char>(v);
    return s;
}

// Reading each byte as unsigned char keeps values from 0x80 up from turning negative before they
// are formatted. The result names a case in failure output and passes its bytes to the Java
// program.
std::string hexOf(const std::string& bytes) {
    std::string hex;
    for (unsigned char b : bytes)
        hex += util::StringUtils::toHexByte(b);
    return hex;
}

// A byte sequence that is not valid modified UTF-8, with the message expected for it.
struct MalformedCase {
    std::string bytes;
    std::string message;
};

// One table serves both the decoder's test and the comparison with Java, so the two cannot drift
// apart. It is built on the first call and then reused.
const std::vector<MalformedCase>& malformedCases() {
    // Offsets count from the start of the text. In 41 C3 41 the lead byte C3 announces two bytes,
    // the second is no continuation byte, and the position after the pair, 1 + 2 = 3, is reported.
    // In 41 E3 81 41 the three-byte group would end at 4, and 3 is reported, the last byte of the
    // group.
    static const std::vector<MalformedCase> cases = {
        {bytesOf({0x41, 0xE0, 0x80}), "malformed input: partial character at end"},
        {bytesOf({0x41, 0xC3}), "malformed input: partial character at end"},
        {bytesOf({0x41, 0xC3, 0x41}), "malformed input around byte 3"},
        {bytesOf({0x41, 0xE3, 0x81, 0x41}), "malformed input around byte 3"},
        {bytesOf({0x41, 0xF0}), "malformed input around byte 1"},
        {bytesOf({0x80}), "malformed input around byte 0"},
    };
    return cases;
}

} // namespace

TEST(ConstantPool, CountOneHoldsOnlyTheEmptySlot) {
    testsupport::lbc::ClassFile file = parse("class T\n");
    std::vector<std::uint8_t> bytes = file.bytes();
    // Pool count 1 with no entries: then this_class 0 and super_class 0 lie inside the pool.
    std::vector<std::uint8_t> header(bytes.begin(), bytes.begin() + 8);
    // After the first eight bytes (magic and version) come pool count 1, access flags 0x0021,
    // this_class 0, super_class 0 and four zero counts for interfaces, fields, methods and
    // attributes.
    header.insert(header.end(), {0x00, 0x01, 0x00, 0x21, 0x00, 0x00, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0});
    auto info = readClass(header);
    ASSERT_EQ(info->constant_pool->entries.size(), 1u);
    EXPECT_EQ(info->constant_pool->entries[0], nullptr);
    // Index 0 is accepted because it is below the count of 1, but slot 0 is empty, so the pointer
    // is null. Code that uses this_class has to allow for that.
    EXPECT_EQ(info->this_class, nullptr);
}

// The slots come out as long 3 and 4, text 5, double 6 and 7. The second slot of each wide entry
// stays null, so a walk over the pool must expect null pointers beyond slot 0 as well.
TEST(ConstantPool, LongAndDoubleTakeTwoSlots) {
    // #1 Utf8, #2 Class, then a Long at #3 and a Utf8 at #5.
    auto info = readClass(std::string("class T\npool long:7\npool utf8:after\npool double:0.5\n"));
    const auto& entries = info->constant_pool->entries;
    EXPECT_NE(dynamic_cast<const CPELong*>(entries[3].get()), nullptr);
    EXPECT_EQ(entries[4], nullptr);
    ASSERT_NE(dynamic_cast<const CPEUtf8*>(entries[5].get()), nullptr);
    EXPECT_EQ(entries[5]->valueText(), "after");
    // An entry knows its own slot number, and the skipped slot 4 is counted in it.
    EXPECT_EQ(entries[5]->index, 5);
    EXPECT_NE(dynamic_cast<const CPEDouble*>(entries[6].get()), nullptr);
    EXPECT_EQ(entries[7], nullptr);
    EXPECT_EQ(entries.size(), info->constant_pool_count);
}

TEST(ConstantPool, ADoubleInTheLastSlotIsStoredWithoutItsSecondSlot) {
    testsupport::lbc::ClassFile file = parse("class T\nsuper_class 0\n");
    file.pool().doubleValue(1.5);
    // The pool has to be complete before nextIndex is read, because writing the file may still add
    // entries.
    file.bytes();
    // If the double starts at slot n, nextIndex is n + 2. The written count n + 1 leaves n as the
    // last slot, so the second half of the double would lie outside the pool.
    file.poolCountOverride = static_cast<std::uint16_t>(file.pool().nextIndex() - 1);
    auto info = readClass(file.bytes());
    const auto& entries = info->constant_pool->entries;
    ASSERT_EQ(entries.size(), info->constant_pool_count);
    // The list must not grow past the count to make room for the missing half; the double itself
    // is the last element.
    EXPECT_NE(dynamic_cast<const CPEDouble*>(entries.back().get()), nullptr);
}

TEST(ConstantPool, ModifiedUtf8KeepsItsBytesUnlessASurrogateIsEncoded) {
    // C0 80, the two-byte form of U+0000, stays as it is because the text holds no surrogate. Two
    // cases further on the same bytes become a single 00, since a surrogate pair causes the whole
    // text to be encoded anew.
    EXPECT_EQ(decodeModifiedUtf8(bytesOf({0x41, 0xC0, 0x80, 0x42})), bytesOf({0x41, 0xC0, 0x80, 0x42}));
    EXPECT_EQ(decodeModifiedUtf8(bytesOf({0xC3, 0xA9})), bytesOf({0xC3, 0xA9}));
    EXPECT_EQ(decodeModifiedUtf8(""), "");
    // A surrogate pair becomes one four-byte sequence; then every unit is re-encoded (C0 80 too).
    EXPECT_EQ(decodeModifiedUtf8(bytesOf({0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80})), bytesOf({0xF0, 0x9F, 0x98, 0x80}));
    EXPECT_EQ(decodeModifiedUtf8(bytesOf({0xC0, 0x80, 0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80})),
              bytesOf({0x00, 0xF0, 0x9F, 0x98, 0x80}));
    // Unpaired surrogates are dropped; a high one takes the unit after it along.
    EXPECT_EQ(decodeModifiedUtf8(bytesOf({0x41, 0xED, 0xB8, 0x80, 0x42})), "AB");
    EXPECT_EQ(decodeModifiedUtf8(bytesOf({0x41, 0xED, 0xA0, 0xBD})), "A");
    EXPECT_EQ(decodeModifiedUtf8(bytesOf({0xED, 0xA0, 0xBD, 0x41, 0x42})), "B");

    // Read from a file: the pool keeps the text as decoded.
    testsupport::lbc::ClassFile file = parse("class T\n");
    // utf8Raw stores the given bytes unchanged, while utf8 first converts ordinary UTF-8 to the
    // modified form, so the emoji is written as a surrogate pair and has to be joined again on
    // reading.
    const std::uint16_t kept = file.pool().utf8Raw({0x41, 0xC0, 0x80, 0x42});
    const std::uint16_t joined = file.pool().utf8("\xF0\x9F\x98\x80");
    auto info = readClass(file.bytes());
    EXPECT_EQ(info->constant_pool->entries[kept]->valueText(), bytesOf({0x41, 0xC0, 0x80, 0x42}));
    EXPECT_EQ(info->constant_pool->entries[joined]->valueText(), "\xF0\x9F\x98\x80");
}

TEST(ConstantPool, MalformedModifiedUtf8FailsAtTheRightOffset) {
    for (const MalformedCase& c : malformedCases())
        EXPECT_EQ(failureOf([&] { decodeModifiedUtf8(c.bytes); }), c.message) << hexOf(c.bytes);
    testsupport::lbc::ClassFile file = parse("class T\n");
    file.pool().utf8Raw({0x41, 0xC3, 0x41});
    // The offset is still 3 when the text is read from a file: it counts within the text, not
    // within the file.
    EXPECT_EQ(failureOf([&] { readClass(file.bytes()); }), "malformed input around byte 3");
}

// Runs the same byte sequences through DataInputStream.readUTF and expects the same messages,
// which ties the table to Java's real behaviour. Without a java program the test is skipped.
TEST(ConstantPool, JavaDataInputReportsTheSameUtf8Errors) {
    if (!testsupport::haveProgram("java"))
        MOX_SKIP_WITHOUT_CHECKER("java not installed");
    testsupport::TempDir dir;
    const auto source = dir.path() / "ReadUtf.java";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // java opens the file. The program puts the two-byte length that readUTF expects in front of
    // each text.
    std::ofstream(source) << R"(import java.io.*;
public class ReadUtf {
    public static void main(String[] args) {
        for (String hex : args) {
            byte[] b = new byte[2 + hex.length() / 2];
            b[0] = (byte) (hex.length() / 2 >> 8);
            b[1] = (byte) (hex.length() / 2);
            for (int i = 0; i < hex.length(); i += 2)
                b[2 + i / 2] = (byte) Integer.parseInt(hex.substring(i, i + 2), 16);
            try {
                new DataInputStream(new ByteArrayInputStream(b)).readUTF();
                System.out.println("ok");
            } catch (IOException e) {
                System.out.println(e.getMessage());
            }
        }
    }
}
)";
    // The java command is given the source file itself, so there is no separate compile step. The
    // bytes travel as hex digits because many of them could not be passed as plain arguments.
    std::string command = "java " + testsupport::shellQuote(source.string());
    for (const MalformedCase& c : malformedCases())
        command += " " + hexOf(c.bytes);
    // Error output is merged in, so that a failed start of java is shown by the assertion on the
    // exit code.
    const testsupport::CommandResult result = testsupport::runCommand(command + " 2>&1");
    ASSERT_EQ(result.exitCode, 0) << result.output;
    std::istringstream lines(result.output);
    // The program prints one line per argument in the order given, so lines and cases are matched
    // by position. If output is missing, line stays empty and the comparison fails.
    for (const MalformedCase& c : malformedCases()) {
        std::string line;
        std::getline(lines, line);
        EXPECT_EQ(line, c.message) << hexOf(c.bytes);
    }
}

TEST(ConstantPool, TagZeroIsUnknown) {
    testsupport::lbc::ClassFile file = parse("class T\n");
    std::vector<std::uint8_t> bytes = file.bytes();
    // Four bytes of magic, four of version and two of pool count put the first tag at offset 10.
    bytes[10] = 0; // the tag of slot 1
    std::string message;
    const std::string err = stderrOf([&] {
        // The exception is caught inside the lambda so that its type is checked as well as its
        // text, while stderrOf collects what is printed meanwhile.
        try {
            readClass(bytes);
        } catch (const util::RuntimeErrorST& e) {
            message = e.what();
        }
    });
    EXPECT_EQ(message, "Unknown tag");
    // The printed pair is slot and tag: slot 1, tag 0.
    EXPECT_EQ(err, "Unknown tag @ 1:0:\n");
}

// Such references pass when the file is read, because their indices lie inside the pool. The kinds
// of the slots are checked only when valueText is asked for, so a caller of valueText must be
// ready for an exception.
TEST(ConstantPool, ReferenceTextsCheckTheKindsOfTheirSlots) {
    // Methodrefs naming slot 0 as their class, and a Utf8 as their name-and-type.
    testsupport::lbc::ClassFile file = parse("class T\n");
    const std::uint16_t noClass = file.pool().raw({10, 0, 0, 0, 1});
    // Class slot 2 is the valid class T, so the check gets past the class and fails at slot 1,
    // which holds a text.
    const std::uint16_t noNat = file.pool().raw({10, 0, 2, 0, 1});
    const std::uint16_t good = file.pool().methodRef("T", "run", "()V");
    auto info = readClass(file.bytes());
    const auto& entries = info->constant_pool->entries;

    std::string message;
    // The printed line and the exception's message differ in wording and spacing, and both are
    // compared exactly.
    std::string err = stderrOf([&] { message = failureOf([&] { entries[noClass]->valueText(); }); });
    EXPECT_EQ(message, "Reading LBC error:  pool[0] != CPEClass");
    EXPECT_EQ(err, "CPERef : pool[0] != CPEClass \n");
    err = stderrOf([&] { message = failureOf([&] { entries[noNat]->valueText(); }); });
    EXPECT_EQ(message, "Reading LBC error:  pool[1] !=  CPENameAndType");
    EXPECT_EQ(err, "CPERef : pool[1] != CPENameAndType \n");
    EXPECT_EQ(entries[good]->valueText(), "T.run()V");
}

// A String or Class entry gives the text of the entry it names only if that entry is itself a
// text. A String that names the integer 5 therefore gives an empty text and not 5, and slot 0
// gives an empty text without an exception.
TEST(ConstantPool, TextLookupsGoOneLevelToATextEntry) {
    // A String and a Class naming an Integer, a Class naming slot 0, a NameAndType of two texts.
    testsupport::lbc::ClassFile file = parse("class T\n");
    const std::uint16_t number = file.pool().integer(5);
    // Tag 8 is a String. The index is written as a zero high byte and one low byte, which is
    // enough because this pool has far fewer than 256 slots.
    const std::uint16_t stringOfNumber = file.pool().raw({8, 0, static_cast<std::uint8_t>(number)});
    const std::uint16_t classOfNothing = file.pool().raw({7, 0, 0});
    const std::uint16_t nat = file.pool().nameAndType("f", "(D)V");
    const std::uint16_t text = file.pool().string("hello");
    auto info = readClass(file.bytes());
    const auto& entries = info->constant_pool->entries;
    EXPECT_EQ(entries[stringOfNumber]->valueText(), "");
    EXPECT_EQ(entries[classOfNothing]->valueText(), "");
    EXPECT_EQ(entries[nat]->valueText(), "f(D)V");
    EXPECT_EQ(entries[text]->valueText(), "hello");
    EXPECT_EQ(entries[2]->valueText(), "T");
}

// Floats are written with up to 9 significant digits and doubles with up to 17, enough to read the
// same value back. Trailing zeros are dropped, so 2.0 becomes 2.
TEST(ConstantPool, NumberTexts) {
    EXPECT_EQ(floatText(0.1f), "0.100000001");
    EXPECT_EQ(floatText(8e-4f), "0.00079999998");
    EXPECT_EQ(doubleText(0.1), "0.10000000000000001");
    EXPECT_EQ(doubleText(1e300), "1.0000000000000001e+300");
    EXPECT_EQ(doubleText(2), "2");
    EXPECT_EQ(doubleText(std::numeric_limits<double>::quiet_NaN()), "nan");
    // The sign bit of a NaN shows in the text, so two NaN values can have different texts.
    EXPECT_EQ(doubleText(-std::numeric_limits<double>::quiet_NaN()), "-nan");
    EXPECT_EQ(floatText(std::numeric_limits<float>::infinity()), "infinity");
    EXPECT_EQ(doubleText(-std::numeric_limits<double>::infinity()), "-infinity");

    auto info = readClass(std::string("class T\npool int:-7\npool long:-9000000000\npool float:0.5\n"));
    const auto& entries = info->constant_pool->entries;
    EXPECT_EQ(entries[3]->valueText(), "-7");
    // The value does not fit into 32 bits, so a cut to int would show here. The long fills slots 4
    // and 5, which is why the float is at 6.
    EXPECT_EQ(entries[4]->valueText(), "-9000000000");
    EXPECT_EQ(entries[6]->valueText(), "0.5");
}

TEST(ConstantPool, ClassNameIndexOutsideThePoolFailsValidationWithStatus33) {
    testsupport::lbc::ClassFile file = parse("class T\n");
    file.pool().raw({7, 0, 0}); // name_index 0 passes
    file.bytes();
    // nextIndex is the slot that the entry added below will take, so one more is the final count.
    // Used as a name index it is the first value outside the pool.
    const int count = file.pool().nextIndex() + 1;
    // The index is split into high and low byte by hand, as raw entries take plain bytes.
    file.pool().raw({7, static_cast<std::uint8_t>(count >> 8), static_cast<std::uint8_t>(count)});
    // The handler has to exist before the file is read, because the reason for the failure goes to
    // the log and the exception is checked only for its status.
    testsupport::CapturingLogHandler log;
    try {
        readClass(file.bytes());
        FAIL() << "no exception";
    } catch (const moxx::StatusException& e) {
        EXPECT_EQ(e.getStatus(), mox::STATUS_LBC_ERROR);
    }
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_EQ(log.messages()[0], L"LBC file contains illegal name index).");
}

TEST(ConstantPool, NegativeUnicodeLengthIsALengthError) {
    testsupport::lbc::ClassFile file = parse("class T\n");
    // The four length bytes are read as the signed number -2 and rejected before any content is
    // read.
    file.pool().raw({2, 0xFF, 0xFF, 0xFF, 0xFE});
    EXPECT_THROW(readClass(file.bytes()), std::length_error);

    testsupport::lbc::ClassFile good = parse("class T\n");
    const std::uint16_t unicode = good.pool().unicode({'a', 0, 'b'});
    auto info = readClass(good.bytes());
    const auto* entry = dynamic_cast<const CPEUnicode*>(info->constant_pool->entries[unicode].get());
    ASSERT_NE(entry, nullptr);
    // The explicit length 3 keeps the zero byte and the b behind it; a plain literal would end
    // after the a.
    EXPECT_EQ(entry->value, std::string("a\0b", 3));
    EXPECT_EQ(entry->bytes.size(), 3u);
}
