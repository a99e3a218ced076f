/*
 * Tests how feature attributes become I3S binary buffers, JSON descriptions and statistics. The
 * reports helper builds the per-feature input, and most tests then register names and types with
 * an AttributeManager, pass features and ids to createStorage, and compare what the write methods
 * produce. Registration comes before createStorage, which also feeds the statistics held by the
 * manager; statisticsOf reads these back as JSON. The binning is checked on hand-computed cases
 * and against numpy.
 */
#include "I3SSupport.h"

#include "i3s/AttributeManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

using namespace i3stest;
using PT = mox::Attributable;

using ReportsPtr = std::shared_ptr<moxx::Reports>;

// Each call allocates a new string, so a lookup in these tests can succeed only by comparing the
// text, not the pointer.
moxx::Reports::Key key(const std::wstring& k) {
    return std::make_shared<const std::wstring>(k);
}

// Builds the attributes of one feature. The list a pair is put in fixes its value type, so the
// same name may exist as a float and be absent as a bool.
ReportsPtr reports(std::vector<std::pair<std::wstring, bool>> bools, std::vector<std::pair<std::wstring, double>> floats,
                   std::vector<std::pair<std::wstring, std::wstring>> strings) {
    auto r = std::make_shared<moxx::Reports>();
    for (const auto& [k, v] : bools)
        r->bools.emplace_back(key(k), v);
    for (const auto& [k, v] : floats)
        r->floats.emplace_back(key(k), v);
    for (const auto& [k, v] : strings)
        r->strings.emplace_back(key(k), std::make_shared<const std::wstring>(v));
    return r;
}

TEST(I3SAttributes, BuffersOfEachValueType) {
    // Each of these three lambdas makes a feature with a single attribute. A null pointer in the
    // tables stands for a feature with no attributes at all.
    const auto flag = [](bool v) { return reports({{L"flag", v}}, {}, {}); };
    const auto height = [](double v) { return reports({}, {{L"height", v}}, {}); };
    const auto label = [](const std::wstring& v) { return reports({}, {}, {{L"label", v}}); };
    const struct {
        const char* name;
        // A temporary bound to this reference by the braced initialiser lives as long as the
        // array, so the loop below can still call it.
        const i3s::AttributeSerializer& serializer;
        std::wstring attribute;
        // A null feature and one without the named attribute still take a slot, which keeps values
        // aligned with the object ids: 0 for a bool, NaN for a double, an empty string for a
        // string.
        i3s::AttributeFeatures features;
        // Little-endian, starting with the feature count. Bools are 32-bit: 1 true, -1 false, 0
        // unknown. Doubles follow four padding bytes, so they begin at offset 8. Strings have the
        // total byte count, then each length, then the text, with terminating zeros counted: "ab"
        // and a missing value give lengths 3 and 1, total 4. U+1F600 takes four UTF-8 bytes plus
        // the zero, hence 5.
        std::string hex;
    } cases[] = {
        {"bool", i3s::BoolToDomainSerializer(), L"flag", {flag(true), nullptr, flag(false)},
         "03000000" "01000000" "00000000" "ffffffff"},
        {"double", i3s::DoubleSerializer(), L"height", {height(1.5), reports({}, {{L"other", 2}}, {})},
         "02000000" "00000000" "000000000000f83f" "000000000000f87f"},
        {"string", i3s::StringSerializer(), L"label", {label(L"ab"), nullptr},
         "02000000" "04000000" "03000000" "01000000" "616200" "00"},
        {"non-BMP string", i3s::StringSerializer(), L"label", {label(L"\U0001F600")},
         "01000000" "05000000" "05000000" "f09f988000"},
        {"key of another type", i3s::BoolToDomainSerializer(), L"height", {height(1)}, "01000000" "00000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hexOf(c.serializer.serialize(c.attribute, c.features)), c.hex);
    }
    // Throws even for an empty feature list: object ids are not looked up by attribute name but
    // come from the ids given to createStorage, as the next test shows.
    EXPECT_THROW(i3s::UInt32Serializer().serialize(L"OID", {}), std::runtime_error);
}

TEST(I3SAttributes, NodeBuffersStartWithTheObjectIdsAndFollowTheNameOrder) {
    i3s::AttributeManager manager;
    manager.registerAttributes({{L"b", PT::PT_STRING}});
    // Repeating b with the same type is accepted and keeps its index 1; the new names continue
    // with 2, 3 and 4. Index 0 belongs to the object ids.
    manager.registerAttributes({{L"a", PT::PT_FLOAT}, {L"b", PT::PT_STRING}, {L"c", PT::PT_INT}, {L"d", PT::PT_BOOL}});
    // A known name with another type is refused, and the earlier entry stays: a is still described
    // as a double further down.
    EXPECT_THROW(manager.registerAttributes({{L"a", PT::PT_BOOL}}), std::runtime_error);
    // The first id needs more than 32 bits, to show where ids are shortened and where they are
    // not.
    const auto storage = manager.createStorage({reports({}, {{L"a", 2.5}}, {{L"b", L"x"}}), nullptr, nullptr},
                                               {0x100000005ull, 7, 9});
    MemoryWriter writer;
    // The references are relative to the node, while the files are written under the prefix passed
    // as the last argument.
    const std::string refs = jsonOf([&](i3s::JsonWriter& json) {
        json.StartArray();
        manager.writeNodeAttributes(*storage, json, writer, L"nodes/4/");
        json.EndArray();
    });
    // Indices by registration (b 1, a 2, c 3, d 4), order by name; the int attribute has no buffer.
    EXPECT_EQ(refs, "[{\"href\":\"./attributes/f_0/0\"},{\"href\":\"./attributes/f_2/0\"},"
                    "{\"href\":\"./attributes/f_1/0\"},{\"href\":\"./attributes/f_4/0\"}]");
    // Must be an ASSERT, since the following lines index into files.
    ASSERT_EQ(writer.paths(), (std::vector<std::wstring>{L"nodes/4/attributes/f_0/0.bin", L"nodes/4/attributes/f_2/0.bin",
                                                         L"nodes/4/attributes/f_1/0.bin", L"nodes/4/attributes/f_4/0.bin"}));
    // Count 3, then the ids as 32-bit values: 0x100000005 keeps only its low half, 5.
    EXPECT_EQ(hexOf(writer.files[0].bytes), "03000000050000000700000009000000");
    EXPECT_TRUE(writer.files[0].compress);

    const std::string fields = jsonOf([&](i3s::JsonWriter& json) {
        json.StartArray();
        manager.writeFields(json);
        json.EndArray();
    });
    // The int attribute c is missing here and from the storage infos, in line with its having no
    // buffer. The bool is declared as an integer whose coded values -1, 0 and 1 are the numbers
    // BoolToDomainSerializer writes.
    EXPECT_EQ(fields, "[{\"name\":\"OID\",\"type\":\"vornFieldTypeOID\",\"alias\":\"OBJECTID\"},"
                      "{\"name\":\"a\",\"type\":\"vornFieldTypeDouble\",\"alias\":\"a\"},"
                      "{\"name\":\"b\",\"type\":\"vornFieldTypeString\",\"alias\":\"b\"},"
                      "{\"name\":\"d\",\"type\":\"vornFieldTypeInteger\",\"alias\":\"d\",\"domain\":{\"type\":"
                      "\"codedValue\",\"name\":\"d\",\"fieldType\":\"vornFieldTypeInteger\",\"codedValues\":[{\"name\":"
                      "\"Disabled\",\"code\":-1},{\"name\":\"Unknown\",\"code\":0},{\"name\":\"Enabled\",\"code\":1}]}}]");
    const std::string infos = jsonOf([&](i3s::JsonWriter& json) {
        json.StartArray();
        manager.writeFieldInfos(json);
        json.EndArray();
    });
    // Here c is listed, unlike in the fields, and the object id is the one entry marked invisible.
    EXPECT_EQ(infos, "[{\"fieldName\":\"OID\",\"label\":\"OBJECTID\",\"visible\":false},"
                     "{\"fieldName\":\"a\",\"label\":\"a\",\"visible\":true},{\"fieldName\":\"b\",\"label\":\"b\","
                     "\"visible\":true},{\"fieldName\":\"c\",\"label\":\"c\",\"visible\":true},{\"fieldName\":\"d\","
                     "\"label\":\"d\",\"visible\":true}]");
    const std::string storageInfos = jsonOf([&](i3s::JsonWriter& json) {
        json.StartArray();
        manager.writeStorageInfos(json);
        json.EndArray();
    });
    // These entries describe the buffers byte for byte, so they must change together with the
    // serializers. The string entry names a second header value, the total byte count, and puts
    // the lengths before the text. The keys f_0 to f_4 carry the registration index, as the paths
    // do.
    EXPECT_EQ(storageInfos,
              "[{\"name\":\"OID\",\"key\":\"f_0\",\"header\":[{\"property\":\"count\",\"valueType\":\"UInt32\"}],"
              "\"ordering\":[\"ObjectIds\"],\"objectIds\":{\"valueType\":\"UInt32\",\"valuesPerElement\":1}},"
              "{\"name\":\"a\",\"key\":\"f_2\",\"header\":[{\"property\":\"count\",\"valueType\":\"UInt32\"}],"
              "\"ordering\":[\"attributeValues\"],\"attributeValues\":{\"valueType\":\"Float64\",\"valuesPerElement\":1}},"
              "{\"name\":\"b\",\"key\":\"f_1\",\"header\":[{\"property\":\"count\",\"valueType\":\"UInt32\"},"
              "{\"property\":\"attributeValuesByteCount\",\"valueType\":\"UInt32\"}],\"ordering\":[\"attributeByteCounts\","
              "\"attributeValues\"],\"attributeByteCounts\":{\"valueType\":\"UInt32\",\"valuesPerElement\":1},"
              "\"attributeValues\":{\"valueType\":\"String\",\"encoding\":\"UTF-8\",\"valuesPerElement\":1}},"
              "{\"name\":\"d\",\"key\":\"f_4\",\"header\":[{\"property\":\"count\",\"valueType\":\"UInt32\"}],"
              "\"ordering\":[\"attributeValues\"],\"attributeValues\":{\"valueType\":\"Int32\",\"valuesPerElement\":1}}]");
    const std::string featureAttributes = jsonOf([&](i3s::JsonWriter& json) {
        json.StartObject();
        // The feature is found by its full 64-bit id, not by the shortened 5 of the buffer. Only
        // attributes it has a value for are listed, so c and d do not appear.
        manager.writeFeatureAttributes(*storage, 0x100000005ull, json);
        json.EndObject();
    });
    EXPECT_EQ(featureAttributes, "{\"attributes\":[{\"name\":\"a\",\"value\":2.5},{\"name\":\"b\",\"value\":\"x\"}]}");
}

TEST(I3SAttributes, WithoutAttributesNothingIsListedOrWritten) {
    i3s::AttributeManager manager;
    // The feature does carry an attribute, but its name was never registered, so it must leave no
    // trace.
    const auto storage = manager.createStorage({reports({}, {}, {{L"b", L"x"}})}, {1});
    MemoryWriter writer;
    const std::string all = jsonOf([&](i3s::JsonWriter& json) {
        json.StartObject();
        json.Key("f");
        json.StartArray();
        manager.writeFields(json);
        manager.writeStorageInfos(json);
        manager.writeFieldInfos(json);
        manager.writeStatisticsInfos(json, writer, L"");
        manager.writeNodeAttributes(*storage, json, writer, L"nodes/1/");
        json.EndArray();
        // Writes no "attributes" key either, which is why the object closes right after "f".
        manager.writeFeatureAttributes(*storage, 1, json);
        json.EndObject();
    });
    EXPECT_EQ(all, "{\"f\":[]}");
    // Even the object id buffer is left out when there are no attributes.
    EXPECT_TRUE(writer.files.empty());
    EXPECT_FALSE(manager.hasAttributes());
}

TEST(I3SAttributes, ThePopupTitleAvoidsNumericAndBoolNames) {
    const struct {
        i3s::AttributeManager::ReportTypes types;
        std::string title;
    } cases[] = {{{}, "name"},
                 {{{L"name", PT::PT_STRING}}, "name"},
                 {{{L"name", PT::PT_FLOAT}}, "name_1"},
                 {{{L"name", PT::PT_BOOL}, {L"name_1", PT::PT_FLOAT}, {L"name_2", PT::PT_STRING}}, "name_2"}};
    for (const auto& c : cases) {
        i3s::AttributeManager manager;
        manager.registerAttributes(c.types);
        EXPECT_EQ(manager.makePopupTitle(), c.title);
    }
}

// Returns the statistics file of one attribute as text. The JSON written beside it is discarded.
// The name must be registered, since at throws for an unknown one.
std::string statisticsOf(const i3s::AttributeManager& manager, const std::wstring& name) {
    MemoryWriter writer;
    jsonOf([&](i3s::JsonWriter& json) {
        json.StartArray();
        manager.writeStatisticsInfos(json, writer, L"");
        json.EndArray();
    });
    // The file name uses the registration index, so it is looked up here instead of being assumed.
    const std::wstring path = L"statistics/f_" + std::to_wstring(manager.getAttributes().at(name).index) + L"/0.json";
    return writer.text(path);
}

TEST(I3SAttributes, BoolStatisticsCountEachFeatureOnceAndTotalEveryStorage) {
    i3s::AttributeManager manager;
    manager.registerAttributes({{L"flag", PT::PT_BOOL}});
    std::vector<ReportsPtr> features;
    std::vector<std::uint64_t> ids;
    for (std::uint64_t i = 0; i < 12; ++i) {
        // Five true, five false and two features without attributes.
        features.push_back(i < 10 ? reports({{L"flag", i % 2 == 0}}, {}, {}) : nullptr);
        ids.push_back(i + 1);
    }
    manager.createStorage(features, ids);
    // The same features again in another node: values once, the total twice.
    manager.createStorage(features, ids);
    const std::string stats = statisticsOf(manager, L"flag");
    EXPECT_EQ(stats, "{\"stats\":{\"totalValuesCount\":24,\"mostFrequentValues\":[{\"value\":0,\"count\":14},"
                     "{\"value\":1,\"count\":5},{\"value\":-1,\"count\":5}],\"histogram\":{\"minimum\":-1,"
                     "\"maximum\":1,\"counts\":[5,14,5]}}}");
}

TEST(I3SAttributes, DoubleStatisticsBinsAndMostFrequentValues) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<double> values;
        // Only the nonzero bins. The bin is 256 * (v - min) / (max - min), at most 255: for 1, 2,
        // 3 the middle value gives 256 * 0.5 = 128, and the maximum gives 256 and is pulled back
        // to 255. Equal values have no range and share bin 0. With an infinite maximum the finite
        // values fall into bin 0 and infinity into the last.
        std::vector<std::pair<std::size_t, std::int32_t>> bins; // bin, count
    };
    const std::vector<Case> cases = {
        {"all equal", {4, 4, 4}, {{0, 3}}},
        {"minimum and maximum", {1, 2, 3}, {{0, 1}, {128, 1}, {255, 1}}},
        {"infinite maximum", {1, 2, inf}, {{0, 2}, {255, 1}}},
        {"NaN is not counted", {nan, 5, 6}, {{0, 1}, {255, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<double, std::uint32_t> counts;
        i3s::AttributeManager manager;
        manager.registerAttributes({{L"h", PT::PT_FLOAT}});
        std::vector<ReportsPtr> features;
        std::vector<std::uint64_t> ids;
        for (const double v : c.values) {
            features.push_back(reports({}, {{L"h", v}}, {}));
            // Ids must differ, because values are counted once per id; the size is read before the
            // push, so they run from 1.
            ids.push_back(ids.size() + 1);
        }
        manager.createStorage(features, ids);
        const auto& stats = manager.getAttributes().at(L"h").statistics;
        // The analyzer works from a map of value to count, so the order in which the features
        // arrived plays no part.
        const i3s::FloatAnalyzer analyzer(stats.doubleValueCounts);
        // The cast is unchecked and relies on the analyzer having made a FixedHistogram. The
        // reference is valid only while the analyzer lives.
        const auto& histogram = static_cast<const i3s::FloatAnalyzer::FixedHistogram&>(*analyzer.histogram);
        std::vector<std::int32_t> expected(256, 0);
        for (const auto& [bin, count] : c.bins)
            expected[bin] = count;
        // Vector equality also compares the sizes, so this fixes the number of bins at 256.
        EXPECT_EQ(histogram.counts, expected);
    }

    // 600 values, value v counted v times at most: the 500 most frequent, larger values first on ties.
    i3s::AttributeManager manager;
    manager.registerAttributes({{L"h", PT::PT_FLOAT}});
    std::vector<ReportsPtr> features;
    std::vector<std::uint64_t> ids;
    // 1 to 300 occur once and 301 to 600 twice. The 500 places go to the 300 doubled values first,
    // then to the 200 largest single ones, 300 down to 101.
    for (int v = 1; v <= 600; ++v)
        for (int k = 0; k < (v <= 300 ? 1 : 2); ++k) {
            features.push_back(reports({}, {{L"h", double(v)}}, {}));
            ids.push_back(ids.size() + 1);
        }
    manager.createStorage(features, ids);
    const std::string stats = statisticsOf(manager, L"h");
    EXPECT_NE(stats.find("\"mostFrequentValues\":[{\"value\":600.0,\"count\":2},{\"value\":599.0,\"count\":2}"),
              std::string::npos);
    // The closing bracket in the pattern proves that 101 is the last entry; the next check
    // confirms that 100 fell outside the limit.
    EXPECT_NE(stats.find("{\"value\":101.0,\"count\":1}]"), std::string::npos);
    EXPECT_EQ(stats.find("{\"value\":100.0,\"count\":1}"), std::string::npos);

    i3s::AttributeManager empty;
    empty.registerAttributes({{L"h", PT::PT_FLOAT}});
    // One feature without attributes, so the statistics have no value to work from.
    empty.createStorage({nullptr}, {1});
    const std::string none = statisticsOf(empty, L"h");
    // JSON has no NaN literal, hence the quoted "nan". The sum of nothing is 0, but the average
    // and the variance would divide by zero. Only the beginning is compared, as the bin counts
    // continue.
    const std::string start = "{\"stats\":{\"min\":\"nan\",\"max\":\"nan\",\"sum\":0.0,\"avg\":\"nan\",\"variance\":\"nan\",\"stddev\""
                                   ":\"nan\",\"histogram\":{\"minimum\":\"nan\",\"maximum\":\"nan\",\"counts\":[0,0,";
    EXPECT_EQ(none.substr(0, start.size()), start);
}

TEST(I3SAttributes, StringStatisticsCountValuesNotFeatures) {
    i3s::AttributeManager manager;
    manager.registerAttributes({{L"use", PT::PT_STRING}});
    manager.createStorage({reports({}, {}, {{L"use", L"shop"}}), reports({}, {}, {{L"use", L"home"}}),
                           reports({}, {}, {{L"use", L"shop"}}), nullptr, reports({}, {}, {{L"use", L"office"}})},
                          {1, 2, 3, 4, 5});
    // The null feature is not counted, so the total is 4, not 5, unlike the bool statistics, where
    // missing values count as unknown. Ties again put the larger value first: "office" before
    // "home".
    EXPECT_EQ(statisticsOf(manager, L"use"),
              "{\"stats\":{\"totalValuesCount\":4,\"mostFrequentValues\":[{\"value\":\"shop\",\"count\":2},"
              "{\"value\":\"office\",\"count\":1},{\"value\":\"home\",\"count\":1}]}}");
}

TEST(I3SAttributes, DoubleStatisticsAgreeWithNumpy) {
    if (!testsupport::haveProgram("python3"))
        MOX_SKIP_WITHOUT_CHECKER("python3 not available");
    testsupport::TempDir dir;
    // A trial run that only imports numpy, to tell a missing module from a failure of the real
    // script.
    if (runPython(dir, "import numpy\n", "").exitCode != 0)
        MOX_SKIP_WITHOUT_CHECKER("numpy not available");
    std::mt19937_64 random(2024);
    std::normal_distribution<double> normal(50.0, 12.0);
    std::map<double, std::uint32_t> counts;
    std::string values;
    for (int i = 0; i < 10000; ++i) {
        // Rounded so that values repeat.
        const double v = std::round(normal(random) * 100) / 100;
        ++counts[v];
        char text[32];
        // 17 significant digits are enough to read back exactly the same double, so both sides bin
        // identical numbers.
        std::snprintf(text, sizeof text, "%.17g\n", v);
        values += text;
    }
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before Python opens it.
    std::ofstream(dir.path() / "values.txt") << values;
    // The script uses the binning rule of the table above, including the limit of 255. numpy's var
    // and std divide by the number of values, not by one less.
    const auto result = runPython(
        dir,
        "import sys, numpy as np\n"
        "v = np.loadtxt(sys.argv[1])\n"
        "lo, hi = v.min(), v.max()\n"
        "bins = np.minimum((256 * ((v - lo) / (hi - lo))).astype(np.int64), 255)\n"
        "print(repr(v.sum()), repr(v.mean()), repr(v.var()), repr(v.std()))\n"
        "print(' '.join(str(c) for c in np.bincount(bins, minlength=256)))\n",
        testsupport::shellQuote((dir.path() / "values.txt").string()));
    ASSERT_EQ(result.exitCode, 0) << result.output;
    std::istringstream out(result.output);
    double sum, mean, variance, deviation;
    out >> sum >> mean >> variance >> deviation;
    const i3s::FloatAnalyzer a(counts);
    EXPECT_EQ(a.valueCount, 10000u);
    // The tolerance is relative, because the two sides may add the values in different orders and
    // round differently.
    EXPECT_NEAR(a.sum, sum, 1e-12 * std::fabs(sum));
    EXPECT_NEAR(a.average, mean, 1e-12 * std::fabs(mean));
    EXPECT_NEAR(a.variance, variance, 1e-12 * variance);
    EXPECT_NEAR(a.deviation, deviation, 1e-12 * deviation);
    const auto& histogram = static_cast<const i3s::FloatAnalyzer::FixedHistogram&>(*a.histogram);
    for (int bin = 0; bin < 256; ++bin) {
        // If the output runs out of numbers, the failed read leaves -1, which no bin count equals,
        // so a short answer cannot pass.
        int expected = -1;
        out >> expected;
        EXPECT_EQ(histogram.counts[bin], expected) << bin;
    }
}

} // namespace
