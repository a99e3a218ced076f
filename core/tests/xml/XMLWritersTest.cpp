/*
 * Checks the exact bytes that the XML attribute and element writers put on a stream, and the
 * number format used for floating-point attributes. Table tests hold each writer call as a
 * callable, run it into a string stream and compare the result with literal text. Two further
 * tests go through files in a temporary directory and a shell command: python3 recomputes the
 * float texts, and xmllint parses a document assembled from the writers. Both programs must be
 * installed, since a command that can't be found ends with a non-zero status and fails the test.
 */
#include "testsupport/TempDir.h"
#include "util/XMLUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <string>

namespace {

using namespace util::XMLUtils;

// Taking a callable lets one table mix writers with different parameter lists.
std::string written(const std::function<void(std::ostream&)>& write) {
    std::ostringstream out;
    write(out);
    return out.str();
}

// Runs a shell command and returns its exit status (-1 when it could not run).
int run(const std::string& command) {
    // std::system gives a wait status, not the exit code itself, so it has to be unpacked. A
    // command ended by a signal also comes out as -1.
    const int rc = std::system(command.c_str());
    return (rc != -1 && WIFEXITED(rc)) ? WEXITSTATUS(rc) : -1;
}

// Zero and magnitudes from 0.001 up to but excluding 100000 use plain notation, the rest an
// exponent of at least two digits. There is at least one fraction digit, so 100000 becomes
// "1.0e05". Negative zero loses its sign while a negative NaN keeps it.
TEST(AttributeFloat, FormatTable) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {0.0, "0.0"},
        {-0.0, "0.0"},
        {1.0, "1.0"},
        {0.5, "0.5"},
        {-2.25, "-2.25"},
        {0.001, "0.001"},
        {12345.5, "12345.5"},
        {100000.0, "1.0e05"},
        {1e-7, "1.0e-07"},
        {1e300, "1.0e300"},
        {nan, "nan"},
        {-nan, "-nan"},
        {inf, "inf"},
        {-inf, "-inf"},
        // Just below the notation limits.
        {0.0009765625, "9.765625e-04"},
        {99999.5, "99999.5"},
        // Sixteen fraction digits, rounded half up, leading zeros of the fraction kept.
        {0.1, "0.1"},
        {1.0 / 3.0, "0.3333333333333333"},
        {2.0 / 3.0, "0.6666666666666666"},
        {1.05, "1.05"},
        {1000.0625, "1000.0625"},
        // The last doubles below 1 and below the scientific limit: sixteen fraction digits at
        // most, trailing zeros dropped.
        {std::nextafter(1.0, 0.0), "0.9999999999999998"},
        {std::nextafter(100000.0, 0.0), "99999.999999999985448"},
        {1048576.0, "1.048576e06"},
        {-std::ldexp(1.0, -20), "-9.5367431640625e-07"},
        {1e10, "1.0e10"},
        {-4.2e-3, "-0.0042"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatAttributeFloat(c.value), c.text) << "value " << c.value;

    // Starts from a non-empty string to show that the append form keeps what is already there.
    std::string appended = "x=";
    appendAttributeFloat(appended, 2.5);
    EXPECT_EQ(appended, "x=2.5");
}

// The float format checked against an independent implementation of the same rules in python3
// over many random doubles (random bit patterns and random magnitudes).
TEST(AttributeFloat, AgreesWithPythonOverRandomValues) {
    testsupport::TempDir dir;
    const auto values = dir.path() / "values.txt";
    const auto script = dir.path() / "check.py";
    {
        // The block closes the stream, so the values are flushed to disk before python3 reads
        // them.
        std::ofstream out(values);
        // A fixed seed repeats the same generator sequence on each run, so a mismatch can be
        // reproduced.
        std::mt19937_64 rng(20240611);
        std::uniform_real_distribution<double> exponent(-12.0, 12.0);
        // Hides the helper function of the same name inside this block. It counts accepted values
        // only: a non-finite bit pattern is skipped without changing the parity, so the same
        // branch tries again and both kinds end at 2000.
        int written = 0;
        while (written < 4000) {
            double d;
            if (written % 2 == 0) {
                const std::uint64_t bits = rng();
                // Copying the bytes reinterprets the bit pattern without breaking the aliasing
                // rules.
                std::memcpy(&d, &bits, sizeof d);
                if (!std::isfinite(d))
                    continue;
            } else {
                // Random bit patterns spread over the whole exponent range and seldom land in the
                // plain notation range. These magnitudes, from 1e-12 to 1e12, cover it and both of
                // its limits.
                d = std::pow(10.0, exponent(rng)) * ((rng() & 1) ? -1.0 : 1.0);
            }
            char hex[64];
            // Hexadecimal notation carries the double exactly, so float.fromhex restores the same
            // value and a difference can only come from the formatting.
            std::snprintf(hex, sizeof hex, "%a", d);
            out << hex << ' ' << formatAttributeFloat(d) << '\n';
            ++written;
        }
    }
    {
        std::ofstream out(script);
        // For 0.0009765625 the script finds exponent -4, scales to 9.765625 and joins 9, the
        // fraction and "e-04". Below 1e-308 it scales in two steps, because 10 to the 309th
        // doesn't fit a double. A fraction that rounds up to 10 to the 16th carries into the
        // integer part. It prints at most five mismatches, and exits with 1 if there was at least
        // one.
        out << R"PY(import math, sys
def fmt(v):
    if math.isnan(v): return ('-' if math.copysign(1, v) < 0 else '') + 'nan'
    if math.isinf(v): return ('-' if v < 0 else '') + 'inf'
    neg = math.copysign(1, v) < 0
    a = abs(v)
    sci = not (a == 0 or 0.001 <= a < 100000)
    e = 0
    if sci:
        e = math.floor(math.log10(a))
        if e >= 0: a = a / float(10 ** e)
        elif -e > 308: a = a * 1e308 * float(10 ** (-e - 308))
        else: a = a * float(10 ** -e)
    ip = math.floor(a)
    p = float(10 ** 16)
    fd = math.floor((a - ip) * p + 0.5)
    if fd >= p:
        fd -= p
        ip += 1
    fd = int(fd); ip = int(ip)
    frac = str(fd).rjust(16, '0').rstrip('0') if fd else '0'
    out = ('-' if neg and not (ip == 0 and fd == 0) else '') + str(ip) + '.' + frac
    if sci:
        out += 'e' + ('-' if e < 0 else '') + ('0' if abs(e) < 10 else '') + str(abs(e))
    return out
bad = 0
for line in open(sys.argv[1]):
    h, t = line.split()
    r = fmt(float.fromhex(h))
    if r != t:
        bad += 1
        if bad <= 5: print(h, t, r)
sys.exit(1 if bad else 0)
)PY";
    }
    // The single quotes keep a path with spaces as one shell argument.
    EXPECT_EQ(run("python3 '" + script.string() + "' '" + values.string() + "'"), 0);
}

// Each attribute starts with a newline and a tab and ends without a newline, so consecutive
// writers line up by themselves. The smallest integers are included because their magnitude
// doesn't fit the same signed type.
TEST(XMLWriters, ScalarAttributes) {
    struct Case {
        std::function<void(std::ostream&)> write;
        const char* text;
    };
    const Case cases[] = {
        {[](std::ostream& o) { writeBoolAttribute(o, L"b", true); },
         "\n\t<attribute key=\"b\" value=\"true\" type=\"bool\"/>"},
        {[](std::ostream& o) { writeBoolAttribute(o, L"b", false); },
         "\n\t<attribute key=\"b\" value=\"false\" type=\"bool\"/>"},
        {[](std::ostream& o) { writeIntAttribute(o, L"i", std::numeric_limits<std::int32_t>::min()); },
         "\n\t<attribute key=\"i\" value=\"-2147483648\" type=\"int\"/>"},
        {[](std::ostream& o) { writeIntAttribute(o, L"i", 42); },
         "\n\t<attribute key=\"i\" value=\"42\" type=\"int\"/>"},
        {[](std::ostream& o) { writeInt64Attribute(o, L"l", std::numeric_limits<std::int64_t>::min()); },
         "\n\t<attribute key=\"l\" value=\"-9223372036854775808\" type=\"int64\"/>"},
        {[](std::ostream& o) { writeFloatAttribute(o, L"f", 100000.0); },
         "\n\t<attribute key=\"f\" value=\"1.0e05\" type=\"float\"/>"},
        // The key is written as it is, the string value escaped.
        {[](std::ostream& o) { writeStringAttribute(o, L"a&\"b", L"x&\"<>'\\y"); },
         "\n\t<attribute key=\"a&\"b\" value=\"x&amp;&quot;&lt;&gt;&apos;\\y\" type=\"str\"/>"},
        {[](std::ostream& o) { writeStringAttribute(o, L"", L""); },
         "\n\t<attribute key=\"\" value=\"\" type=\"str\"/>"},
        // UTF-8 output; an unpaired surrogate is dropped.
        {[](std::ostream& o) { writeStringAttribute(o, L"\u00e9", L"a\xD800z\U0001F600"); },
         "\n\t<attribute key=\"\xC3\xA9\" value=\"az\xF0\x9F\x98\x80\" type=\"str\"/>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(written(c.write), c.text);
}

// Arrays carry their values as item children in place of a value attribute, in array order and
// with nothing between them. An empty string still gets its item, whereas a count of 0 gives no
// items and may come with a null pointer.
TEST(XMLWriters, ArrayAttributes) {
    const bool bools[] = {true, false};
    const std::int32_t ints[] = {1, -2, std::numeric_limits<std::int32_t>::min()};
    const std::int64_t longs[] = {std::numeric_limits<std::int64_t>::max(), -1};
    const double doubles[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1.0};
    const wchar_t* strings[] = {L"a<b", L"", L"'q'"};
    struct Case {
        std::function<void(std::ostream&)> write;
        const char* text;
    };
    // The callables capture the arrays above by reference, so they must run within this test.
    const Case cases[] = {
        {[&](std::ostream& o) { writeBoolArrayAttribute(o, L"b", bools, 2); },
         "\n\t<attribute key=\"b\" type=\"bool_array\"><item>true</item><item>false</item></attribute>"},
        {[&](std::ostream& o) { writeIntArrayAttribute(o, L"a", ints, 3); },
         "\n\t<attribute key=\"a\" type=\"int_array\"><item>1</item><item>-2</item><item>-2147483648</item>"
         "</attribute>"},
        {[&](std::ostream& o) { writeInt64ArrayAttribute(o, L"l", longs, 2); },
         "\n\t<attribute key=\"l\" type=\"int64_array\"><item>9223372036854775807</item><item>-1</item>"
         "</attribute>"},
        {[&](std::ostream& o) { writeFloatArrayAttribute(o, L"f", doubles, 3); },
         "\n\t<attribute key=\"f\" type=\"float_array\"><item>nan</item><item>inf</item><item>1.0</item>"
         "</attribute>"},
        {[&](std::ostream& o) { writeStringArrayAttribute(o, L"s&", strings, 3); },
         "\n\t<attribute key=\"s&\" type=\"str_array\"><item>a&lt;b</item><item></item><item>&apos;q&apos;</item>"
         "</attribute>"},
        {[&](std::ostream& o) { writeStringArrayAttribute(o, L"e", nullptr, 0); },
         "\n\t<attribute key=\"e\" type=\"str_array\"></attribute>"},
        {[&](std::ostream& o) { writeFloatArrayAttribute(o, L"e", nullptr, 0); },
         "\n\t<attribute key=\"e\" type=\"float_array\"></attribute>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(written(c.write), c.text);
}

// Stores keep bool bytes as they were given; every non-zero byte reads as true.
TEST(XMLWriters, BoolArrayItemsAreNonZeroBytes) {
    const unsigned char bytes[] = {2, 0, 1, 255};
    bool values[4];
    // Copies raw bytes, since assigning 2 or 255 to a bool would turn it into 1 before the writer
    // saw it.
    std::memcpy(values, bytes, sizeof bytes);
    EXPECT_EQ(written([&](std::ostream& o) { writeBoolArrayAttribute(o, L"b", values, 4); }),
              "\n\t<attribute key=\"b\" type=\"bool_array\"><item>true</item><item>false</item><item>true</item>"
              "<item>true</item></attribute>");
}

TEST(XMLWriters, TextAndPointerElements) {
    // Element text goes out unescaped, unlike string attribute values: & and < appear as given,
    // and only the UTF-8 conversion applies.
    EXPECT_EQ(written([](std::ostream& o) { writeElement(o, "path", L"a&b<\u00fc"); }),
              "\n\t<path>a&b<\xC3\xBC</path>");
    // Pointers are padded to sixteen uppercase digits, so 0xAB12ef gains ten leading zeros. Null
    // follows the same form.
    EXPECT_EQ(written([](std::ostream& o) { writePointerElement(o, "ptr", reinterpret_cast<const void*>(0xAB12ef)); }),
              "\n\t<ptr>0x0000000000AB12EF</ptr>");
    EXPECT_EQ(written([](std::ostream& o) { writePointerElement(o, "ptr", nullptr); }),
              "\n\t<ptr>0x0000000000000000</ptr>");
}

// Every writer's output, with markup characters in the escaped values, is well-formed XML.
TEST(XMLWriters, XmllintAcceptsAllWriters) {
    const bool bools[] = {true};
    const std::int32_t ints[] = {-1};
    const std::int64_t longs[] = {1};
    const double doubles[] = {0.25, -1e-9};
    const wchar_t* strings[] = {L"& \" < > '"};
    std::ostringstream out;
    // The writers give fragments only, so the declaration and a single root element are added by
    // hand to make a complete document.
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<root>";
    writeBoolAttribute(out, L"b", true);
    writeIntAttribute(out, L"i", 3);
    writeInt64Attribute(out, L"l", -3);
    writeFloatAttribute(out, L"f", 1e300);
    writeStringAttribute(out, L"s", L"& \" < > ' \u20ac");
    writeBoolArrayAttribute(out, L"ba", bools, 1);
    writeIntArrayAttribute(out, L"ia", ints, 1);
    writeInt64ArrayAttribute(out, L"la", longs, 1);
    writeFloatArrayAttribute(out, L"fa", doubles, 2);
    writeStringArrayAttribute(out, L"sa", strings, 1);
    // Plain text on purpose: this writer doesn't escape, so markup here would make the document
    // malformed. The keys above are plain for the same reason.
    writeElement(out, "name", L"plain text");
    writePointerElement(out, "pointer", &out);
    out << "\n</root>\n";

    testsupport::TempDir dir;
    const auto file = dir.path() / "writers.xml";
    // The temporary stream is destroyed at the end of this statement, which closes the file before
    // xmllint opens it.
    std::ofstream(file) << out.str();
    // A failure prints the whole document, so the rejected markup can be read in the test log.
    EXPECT_EQ(run("xmllint --noout '" + file.string() + "'"), 0) << out.str();
}

} // namespace
