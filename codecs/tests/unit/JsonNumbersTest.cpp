/*
 * Pins down the exact text the JSON number writer produces for doubles, with and without rounding
 * to a step. One table of values feeds two tests: the first compares the text alone, in an array
 * and in an object, the second lets Python parse the finite values and compares them with values
 * calculated here. Each piece of JSON is produced through written, which hands a fresh rapidjson
 * writer to the given function.
 */
#include "common/JsonNumbers.h"

#include "testsupport/Command.h"
#include "testsupport/TempDir.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using common::json::Precision;

// One value with its expected JSON text. The text includes the quotes where a value that is not
// finite is written as a string.
struct Case {
    double value;
    bool rounded; // through the record of the step 0.001
    const char* text;
};

const double NaN = std::numeric_limits<double>::quiet_NaN();
const double INF = std::numeric_limits<double>::infinity();

const std::vector<Case>& cases() {
    // Plain notation covers 0.001 and 99999.5, while 0.000123 and 100000 take an exponent of at
    // least two digits. Negative zero loses its sign. With the step 0.001, 1.23456 becomes 1235
    // steps, and 1235 * 0.001 is the double printed as 1.2350000000000001; 0.0004 lies below one
    // step and becomes 0.0.
    static const std::vector<Case> table = {
        {2, false, "2.0"},
        {2.5, false, "2.5"},
        {0.1, false, "0.1"},
        {12.5, false, "12.5"},
        {99999.5, false, "99999.5"},
        {2.05, false, "2.0499999999999998"},
        {3.14159, false, "3.1415899999999999"},
        {100000, false, "1.0e05"},
        {150000, false, "1.5e05"},
        {0.000123, false, "1.23e-04"},
        {0.00001, false, "1.0e-05"},
        {-0.00001, false, "-1.0e-05"},
        {0.001, false, "0.001"},
        {0, false, "0.0"},
        {-0.0, false, "0.0"},
        {-2.5, false, "-2.5"},
        {1e300, false, "1.0e300"},
        {5e-324, false, "4.940656458412466e-324"},
        {0.0004, true, "0.0"},
        {-0.0004, true, "0.0"},
        {1.23456, true, "1.2350000000000001"},
        {0.5, true, "0.5"},
        {NaN, false, "\"nan\""},
        {NaN, true, "\"nan\""},
        {-INF, true, "\"-inf\""},
        {INF, false, "\"+inf\""},
    };
    return table;
}

// The record is static because the tests pass its address on to the writer.
const Precision& milli() {
    static const Precision p = common::json::makePrecision(0.001);
    return p;
}

// The callback must write one complete root value. Each call gets its own buffer and writer, so
// nothing carries over from one expectation to the next.
std::string written(const std::function<void(rapidjson::Writer<rapidjson::StringBuffer>&)>& write) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    write(writer);
    return buffer.GetString();
}

TEST(JsonNumbers, EveryCaseAloneInsideArraysAndObjects) {
    EXPECT_EQ(milli().digits, 3u);
    EXPECT_EQ(milli().inverse, 1000.0);
    EXPECT_EQ(milli().step, 0.001);
    // A step as fine as 1e-16 must be kept as given and not collapse to zero.
    EXPECT_EQ(common::json::makePrecision(1e-16).step, 1e-16);

    for (const Case& c : cases()) {
        SCOPED_TRACE(c.text);
        // A null record means that the value is written without rounding.
        const Precision* p = c.rounded ? &milli() : nullptr;
        const std::string text = c.text;
        EXPECT_EQ(written([&](auto& w) { common::json::writeDouble(w, c.value, p); }), text);
        // The number follows an Int and then another number, so both separators are checked: 2.5
        // gives [1,2.5,2.5]. A number written past rapidjson's own bookkeeping would lose its
        // comma.
        EXPECT_EQ(written([&](auto& w) {
                      w.StartArray();
                      w.Int(1);
                      common::json::writeDouble(w, c.value, p);
                      common::json::writeDouble(w, c.value, p);
                      w.EndArray();
                  }),
                  "[1," + text + "," + text + "]");
        // Here the number is a member's value: it needs the colon before it and must leave the
        // writer ready for the comma and the next key.
        EXPECT_EQ(written([&](auto& w) {
                      w.StartObject();
                      w.Key("a");
                      common::json::writeDouble(w, c.value, p);
                      w.Key("b");
                      w.Bool(true);
                      w.EndObject();
                  }),
                  "{\"a\":" + text + ",\"b\":true}");
    }
    // An unrounded record leaves the digits alone.
    const Precision none = common::json::makePrecision(1e-16);
    EXPECT_EQ(written([&](auto& w) { common::json::writeDouble(w, 2.05, &none); }), "2.0499999999999998");
}

TEST(JsonNumbers, ArraysWithAndWithoutKey) {
    // An empty key writes the bare array, which may then stand as the root. Whole numbers still
    // get their ".0".
    EXPECT_EQ(written([](auto& w) { common::json::writeDoubleArray(w, "", std::vector<double>{1, 2}); }), "[1.0,2.0]");
    EXPECT_EQ(written([](auto& w) { common::json::writeDoubleArray(w, "", std::vector<double>{}); }), "[]");
    EXPECT_EQ(written([](auto& w) {
                  w.StartObject();
                  common::json::writeDoubleArray(w, "v", std::vector<double>{0.0004, 1.23456}, &milli());
                  common::json::writeDoubleArray(w, "w", std::vector<double>{});
                  w.EndObject();
              }),
              "{\"v\":[0.0,1.2350000000000001],\"w\":[]}");
}

// Python's json reads our numbers back as the values they stand for.
TEST(JsonNumbers, PythonReadsTheRoundedValuesBack) {
    // Values that are not finite are left out because they are written as strings. The loop that
    // builds the expected list must skip the same ones, or the two lists no longer line up.
    const std::string document = written([](auto& w) {
        w.StartArray();
        for (const Case& c : cases())
            if (!std::isnan(c.value) && !std::isinf(c.value))
                common::json::writeDouble(w, c.value, c.rounded ? &milli() : nullptr);
        w.EndArray();
    });
    std::string expected = "[";
    for (const Case& c : cases()) {
        if (std::isnan(c.value) || std::isinf(c.value))
            continue;
        double v = c.value;
        // The rounding is worked out here independently of the writer: 1.23456 * 1000 is 1234.56,
        // rint gives 1235, and times 0.001 that is the expected double. Anything smaller than a
        // step becomes zero.
        if (c.rounded)
            v = std::fabs(v) < 0.001 ? 0.0 : std::rint(v * 1000) * 0.001;
        char repr[64];
        // Seventeen significant digits identify a double uniquely, so Python parses back the same
        // value. The longest such text has 24 characters and fits the buffer.
        std::snprintf(repr, sizeof repr, "%.17g", v);
        // The string starts as "[", so a size above 1 means that a number is already there and a
        // comma is due.
        expected += std::string(expected.size() > 1 ? "," : "") + repr;
    }
    expected += "]";
    testsupport::TempDir dir;
    const auto file = dir.path() / "numbers.json";
    testsupport::writeFileBytes(file, document.data(), document.size());
    // The lengths are compared first because zip stops at the shorter list. A failed assert ends
    // Python with a non-zero exit code and prints both lists.
    const std::string script = "import json,sys\n"
                               "got=json.load(open(sys.argv[1]))\n"
                               "want=json.loads(sys.argv[2])\n"
                               "assert len(got)==len(want), (got, want)\n"
                               "assert all(a==b for a,b in zip(got,want)), (got, want)\n"
                               "print('ok')\n";
    const auto result = testsupport::runCommand(std::string(MOX_SYSTEM_PYTHON) + " -c " +
                                                testsupport::shellQuote(script) + " " +
                                                testsupport::shellQuote(file.string()) + " " +
                                                testsupport::shellQuote(expected));
    EXPECT_EQ(result.exitCode, 0) << document << "\n" << expected;
    EXPECT_EQ(result.output, "ok\n");
}

} // namespace
