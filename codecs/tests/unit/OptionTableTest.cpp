/*
 * Exercises the option table, in which one declaration per option drives reading, default values,
 * choice correction and annotations. A shared sample table binds keys to the members of a plain
 * struct; the tests build attribute maps, read them through the table and compare the struct, or
 * let the table write into a map and inspect that. A second table, which has keys but no bound
 * members, goes through the encoder info assembly to show the resulting annotation order. The
 * sample table is built on first use and shared by the tests, so a change to one of its rows
 * affects several of them.
 */
#include "UnitSupport.h"

#include "common/EncoderInfoAssembly.h"
#include "common/EncoderOptions.h"
#include "common/OptionTable.h"
#include "mox/EncoderInfo.h"
#include "mox/RuleFileInfo.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <stdexcept>
#include <vector>

namespace {

using namespace codecstest;
namespace o = common::options;

// The start values differ from what the table yields for an absent option (count 0 against 11,
// point 9 against 0, mode -1 against START_SHAPE), so a member that the read skips makes the
// "absent" case fail.
struct Values {
    bool flag = false;
    std::int32_t count = 0;
    double size = 0.0;
    std::wstring name;
    std::string narrow = "unread";
    std::int32_t mode = -1;
    std::array<double, 3> point{9.0, 9.0, 9.0};
};

// Keeps one string per distinct text and returns a reference to it. Map nodes do not move when
// others are added, so earlier references stay valid for the rest of the run.
const std::wstring& key(const wchar_t* text) {
    static std::map<std::wstring, std::wstring> keys;
    return keys.try_emplace(text, text).first->second;
}

const std::wstring& noText() {
    static const std::wstring text;
    return text;
}

// Leaves label and description empty, which also leaves out their annotations: "scale" below gets
// neither @Label nor @Description.
o::Term term(const wchar_t* name) {
    return o::Term{key(name), noText(), noText()};
}

// The lambda runs once, when the static is initialised. Each row ties a key and its kind to a
// member of Values, and the member's type has to suit that kind.
const o::OptionTable<Values>& table() {
    static const o::OptionTable<Values> t = [] {
        o::OptionTable<Values> t;
        t.flag(term(L"flag"), true, &Values::flag);
        t.integer(term(L"count"), 11, &Values::count).range(4, 16);
        t.number(term(L"size"), 0.5, &Values::size).range(0.0, 1.0);
        t.text(term(L"name"), L"base", &Values::name);
        // This row takes no default: an absent key reads as an empty string, and setDefaults
        // writes nothing for it.
        t.sharedText(term(L"narrow"), &Values::narrow);
        t.choice(term(L"mode"), o::fileGranularityEnumerants(), o::START_SHAPE, &Values::mode);
        t.point(term(L"point"), &Values::point);
        return t;
    }();
    return t;
}

MapPtr mapOf(const std::function<void(mox::AttributeMapBuilder&)>& fill) {
    BuilderPtr builder(mox::AttributeMapBuilder::create());
    fill(*builder);
    return MapPtr(builder->createAttributeMap());
}

// Starts from a fresh struct each time, so nothing carries over from one case to the next.
Values read(const MapPtr& map) {
    Values values;
    table().read(map.get(), values);
    return values;
}

// Absent, mistyped and unknown values read as the declared defaults, ranged ones are clamped,
// and a narrow member holds the text in UTF-8.
TEST(OptionTable, ReadsFallBackToTheDefaultsAndClampToTheRanges) {
    Library library;
    struct Case {
        const char* name;
        std::function<void(mox::AttributeMapBuilder&)> fill;
        std::function<void(const Values&)> check;
    };
    const Case cases[] = {
        {"absent", [](auto&) {},
         [](const Values& v) {
             EXPECT_TRUE(v.flag);
             EXPECT_EQ(v.count, 11);
             EXPECT_EQ(v.size, 0.5);
             EXPECT_EQ(v.name, L"base");
             // The empty text replaces the initial "unread", so the read does write this member
             // even when there is no key and no default.
             EXPECT_EQ(v.narrow, "");
             EXPECT_EQ(v.mode, o::START_SHAPE);
             EXPECT_EQ(v.point, (std::array<double, 3>{0.0, 0.0, 0.0}));
         }},
        {"mistyped or unknown",
         [](mox::AttributeMapBuilder& b) {
             // No conversion takes place between kinds: the text "false" does not clear the flag,
             // 5.0 is not taken as the integer 5 although that lies in the range, and the integer
             // 1 is not widened to a float.
             b.setString(L"flag", L"false");
             b.setFloat(L"count", 5.0);
             b.setInt(L"size", 1);
             b.setBool(L"name", true);
             // Values are matched with their case, so the lower-case spelling counts as unknown.
             b.setString(L"mode", L"memory_budget");
             // A point needs three numbers; with two, the whole point reads as zeros rather than
             // being filled in part.
             const double two[2] = {1.0, 2.0};
             b.setFloatArray(L"point", two, 2);
         },
         [](const Values& v) {
             EXPECT_TRUE(v.flag);
             EXPECT_EQ(v.count, 11);
             EXPECT_EQ(v.size, 0.5);
             EXPECT_EQ(v.name, L"base");
             EXPECT_EQ(v.mode, o::START_SHAPE);
             EXPECT_EQ(v.point, (std::array<double, 3>{0.0, 0.0, 0.0}));
         }},
        {"out of range",
         [](mox::AttributeMapBuilder& b) {
             // Unlike a mistyped value, one of the right kind is moved to the nearest bound and
             // not replaced by the default: 40 becomes 16, not 11, and -2.0 becomes 0.0, not 0.5.
             b.setInt(L"count", 40);
             b.setFloat(L"size", -2.0);
         },
         [](const Values& v) {
             EXPECT_EQ(v.count, 16);
             EXPECT_EQ(v.size, 0.0);
         }},
        {"set",
         [](mox::AttributeMapBuilder& b) {
             b.setBool(L"flag", false);
             // The lower bound itself, which is kept: the range includes its ends.
             b.setInt(L"count", 4);
             b.setFloat(L"size", 0.25);
             b.setString(L"name", L"h\u00e4us");
             b.setString(L"narrow", L"h\u00e4us");
             b.setString(L"mode", L"MEMORY_BUDGET");
             const double three[3] = {1.0, 2.0, 3.0};
             b.setFloatArray(L"point", three, 3);
         },
         [](const Values& v) {
             EXPECT_FALSE(v.flag);
             EXPECT_EQ(v.count, 4);
             EXPECT_EQ(v.size, 0.25);
             EXPECT_EQ(v.name, L"h\u00e4us");
             // The umlaut takes two bytes in UTF-8, c3 a4. The escape ends before the "u", which
             // is no hexadecimal digit.
             EXPECT_EQ(v.narrow, "h\xc3\xa4us");
             EXPECT_EQ(v.mode, o::MEMORY_BUDGET);
             EXPECT_EQ(v.point, (std::array<double, 3>{1.0, 2.0, 3.0}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(read(mapOf(c.fill)));
    }
}

// The defaults carry the declared types (a choice as its row's value, no default for a shared
// text), and the choice write replaces an unknown value by the default row and keeps a known one.
TEST(OptionTable, DefaultsAndChoiceWritesFollowTheDeclarations) {
    Library library;
    const MapPtr defaults = mapOf([](mox::AttributeMapBuilder& b) { table().options().setDefaults(b); });
    EXPECT_EQ(defaults->getType(L"flag"), mox::Attributable::PT_BOOL);
    EXPECT_EQ(defaults->getInt(L"count"), 11);
    EXPECT_EQ(defaults->getFloat(L"size"), 0.5);
    EXPECT_EQ(optionText(defaults, L"name"), L"base");
    // A map carries a choice as its text, whereas the read above turns it into an id.
    EXPECT_EQ(optionText(defaults, L"mode"), L"START_SHAPE");
    EXPECT_EQ(defaults->getType(L"point"), mox::Attributable::PT_FLOAT_ARRAY);
    EXPECT_FALSE(defaults->hasKey(L"narrow"));

    for (const auto& [given, written] :
         {std::pair{L"bogus", L"START_SHAPE"}, std::pair{L"MEMORY_BUDGET", L"MEMORY_BUDGET"}}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(given)));
        const MapPtr requested = mapOf([&](mox::AttributeMapBuilder& b) { b.setString(L"mode", given); });
        // The result starts empty and the request is passed separately, so "mode" is present here
        // because writeChoices wrote it, also when the known value needed no change.
        const MapPtr corrected =
            mapOf([&](mox::AttributeMapBuilder& b) { table().options().writeChoices(requested.get(), b); });
        EXPECT_EQ(optionText(corrected, L"mode"), written);
    }
}

// Per option the row comes first, then the annotations in the order they are declared.
TEST(OptionTable, AnnotationsFollowTheRowInDeclaredOrder) {
    Library library;
    // Static storage lets the lambdas passed to the assembly use the table without capturing it.
    static const o::KeyedOptionTable annotated = [] {
        o::KeyedOptionTable t;
        t.choice(o::Term{key(L"pick"), key(L"Pick"), key(L"Pick one.")}, o::fileGranularityEnumerants(), 0)
            .at(5, o::GROUP_GENERAL)
            .perLayerNumber(0)
            .hidden();
        t.emptyTexts(o::Term{key(L"layers"), key(L"Layers"), noText()})
            .at(6, o::GROUP_LAYER)
            .enumerants(o::existingFilesEnumerants())
            .perLayerText(L"")
            .hidden();
        // The range is declared after hidden here, so @Range follows @Hidden in the expectation,
        // the reverse of "pick", whose range comes from the row itself.
        t.number(term(L"scale"), 1.0).hidden().range(0.5, 2.0);
        t.point(term(L"where")).at(7, o::GROUP_GEOMETRY);
        return t;
    }();
    const mox::EncoderInfo* info = common::assembleEncoderInfo(
        {.type = mox::CT_GEOMETRY,
         .id = L"test.TableEncoder",
         .name = L"",
         .description = L"",
         .extensions = {},
         .icon = ""},
        {.buildDefaults = [](mox::AttributeMapBuilder& b) { annotated.options().setDefaults(b); },
         .validator = nullptr,
         .annotate = [](moxx::EncodeOptionsAnnotator& a) { annotated.options().annotate(a); }});
    // An assertion that ends the test, as the lines after it dereference the pointer.
    ASSERT_NE(info, nullptr);
    const auto names = [&](const wchar_t* option) {
        std::vector<std::wstring> out;
        for (std::size_t i = 0; i < info->getAnnotationCount(option); ++i)
            out.emplace_back(info->getAnnotation(option, i)->getName());
        return out;
    };
    using Names = std::vector<std::wstring>;
    // Traced for "pick": the row gives label, description, order and group, its enumerants give
    // @Range, then perLayerNumber and hidden add theirs. "layers" has no description, so that
    // entry is missing.
    EXPECT_EQ(names(L"pick"),
              (Names{L"@Label", L"@Description", L"@Order", L"@Group", L"@Range", L"@PerLayer", L"@Hidden"}));
    EXPECT_EQ(names(L"layers"), (Names{L"@Label", L"@Order", L"@Group", L"@Range", L"@PerLayer", L"@Hidden"}));
    EXPECT_EQ(names(L"scale"), (Names{L"@Hidden", L"@Range"}));
    EXPECT_EQ(names(L"where"), (Names{L"@Order", L"@Group", L"@Point3D"}));
    // The info is a raw pointer and has to be released by hand; the names were copied into strings
    // before.
    info->destroy();
}

// A read of a key the table does not declare, or as another kind, is a programming error.
TEST(OptionTable, ReadingAnUndeclaredOptionThrows) {
    const o::OptionEntries& options = table().options();
    // The map is null in both throwing reads, so the declaration is checked whatever the map
    // holds. "count" exists but is an integer, and reading it as a flag fails just like an unknown
    // key.
    EXPECT_THROW(options.readFlag(nullptr, L"missing"), std::logic_error);
    EXPECT_THROW(options.readFlag(nullptr, L"count"), std::logic_error);
    // With a matching declaration a null map is fine and gives the default.
    EXPECT_EQ(options.readInteger(nullptr, L"count"), 11);
}

} // namespace
