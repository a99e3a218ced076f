// Linking assembled rule files: every constant-pool slot the machine can use gets its entry.
#include "RulesTestSupport.h"

#include "mox/Log.h"
#include "moxx/StatusException.h"
#include "rules/RuleFileInfoImpl.h"
#include "testsupport/CapturingLogHandler.h"
#include "util/RuntimeErrorST.h"
#include "util/common/StringUtils.h"

#include <algorithm>

using namespace rulestest;
using Kind = LBC::CPEntry::Kind;
using testsupport::lbc::ClassFile;
using testsupport::lbc::parse;

namespace {

// A file whose one method holds the given instructions (each referenced entry lands in the pool
// in text order) before its return.
std::string calling(const std::string& instructions, const std::string& head = "class T\n") {
    // The text stops once the method is closed and the class needs no end line, so a caller can
    // append further methods, as the missing-Code case below does.
    return head + "method f ()V\n  code\n" + instructions + "\n    return\n  end\nend\n";
}

// Returns -1 for a slot without an entry, so one comparison covers both an empty slot and a wrong
// kind.
int kindAt(const LBC& lbc, int index) {
    const LBC::CPEntry* entry = entryAt(lbc, index);
    return entry != nullptr ? entry->kind : -1;
}

// Throws when the slot is empty or holds another kind, so a wrong slot ends the test with a
// message instead of a null dereference. Callers keep their LBC pointer while they use the
// returned reference.
const LBC::RuleMethod& ruleAt(const LBC& lbc, int index) {
    const LBC::CPEntry* entry = entryAt(lbc, index);
    if (entry == nullptr || entry->ruleMethod() == nullptr)
        throw std::runtime_error("no RULE_CALL entry at " + std::to_string(index));
    return *entry->ruleMethod();
}

// Links with a debug-level log attached and returns the log's messages.
std::vector<std::wstring> linkLogged(const std::vector<std::uint8_t>& bytes, std::shared_ptr<LBC>& lbc) {
    testsupport::CapturingLogHandler log;
    // The level is global to the process, so the previous value is put back for the tests that run
    // later.
    const mox::LogLevel before = mox::getLogLevel();
    mox::setLogLevel(mox::LOG_DEBUG);
    lbc = link(bytes);
    mox::setLogLevel(before);
    return log.messages();
}

} // namespace

// The part between the prefix com/vorn and the suffix /Builtins is free: rx, xyz or nothing at
// all. One more character at either end, a missing last letter or a lower-case b makes it an
// ordinary class.
TEST(LBCLinker, TheBuiltinClassIsNamedByPrefixSuffixAndLength) {
    struct Case {
        const char* className;
        bool builtin;
    } cases[] = {{"com/vorn/rx/Builtins", true},  {"com/vorn/Builtins", true},      {"com/vorn/xyz/Builtins", true},
                 {"com/vorn/Builtin", false},     {"xcom/vorn/rx/Builtins", false}, {"com/vorn/rx/builtins", false},
                 {"com/vorn/rx/Builtins2", false}};
    for (const Case& c : cases) {
        ClassFile file = parse("class T\n");
        const std::uint16_t ref = file.pool().methodRef(c.className, "abs", "(D)D");
        // The pool hands back the index of an equal entry, so this is the class that the method
        // reference above already uses. The expected error text quotes that index.
        const std::uint16_t owner = file.pool().classRef(c.className);
        auto lbc = link(file.bytes());
        EXPECT_EQ(kindAt(*lbc, ref), c.builtin ? Kind::BUILTIN_CALL : Kind::RULE_CALL) << c.className;
        if (c.builtin)
            EXPECT_EQ(*lbc->entries[ref]->builtinId(), 0);
        else
            EXPECT_EQ(lbc->errors.at(0),
                      L"Non-recognized method 'abs(D)D' (classIndex " + std::to_wstring(owner) + L").");
    }
}

// Array and string classes are recognized by the end of their names, which is why a/String
// competes with java/lang/String. The later pool entry takes the role and the slot of the earlier
// one stays empty. Adding the classes in this order is therefore part of the test.
TEST(LBCLinker, TheLastClassOfEachArraySuffixWins) {
    ClassFile file = parse("class T\n");
    const std::uint16_t first = file.pool().classRef("a/String");
    const std::uint16_t builtins = file.pool().classRef("com/vorn/rx/Builtins");
    const std::uint16_t floats = file.pool().classRef("com/vorn/rx/FloatArray");
    const std::uint16_t bools = file.pool().classRef("com/vorn/rx/BoolArray");
    const std::uint16_t strings = file.pool().classRef("com/vorn/rx/StringArray");
    const std::uint16_t last = file.pool().classRef("java/lang/String");
    const std::uint16_t other = file.pool().classRef("java/lang/Object");
    auto lbc = link(file.bytes());
    EXPECT_EQ(kindAt(*lbc, first), -1);
    EXPECT_EQ(kindAt(*lbc, last), Kind::STRING_CLASS);
    EXPECT_EQ(kindAt(*lbc, floats), Kind::FLOAT_ARRAY_CLASS);
    EXPECT_EQ(kindAt(*lbc, bools), Kind::BOOL_ARRAY_CLASS);
    EXPECT_EQ(kindAt(*lbc, strings), Kind::STRING_ARRAY_CLASS);
    // The builtin class, unrelated classes and the file's own class in slot 2 get no entry of
    // their own.
    EXPECT_EQ(kindAt(*lbc, builtins), -1);
    EXPECT_EQ(kindAt(*lbc, other), -1);
    EXPECT_EQ(kindAt(*lbc, 2), -1);
}

// Three of the four overloads start with a D and take a second argument; these are the call sites
// collected. The overload with a lone string is linked as a plain builtin and stays out of the
// list.
TEST(LBCLinker, HandleCallSitesListTheGetHandleOverloadsInPoolOrder) {
    ClassFile file = parse(calling("    invokestatic builtin:_$getHandle(DD)D\n"
                                   "    invokestatic builtin:_$getHandle(Ljava/lang/String;)D\n"
                                   "    invokestatic builtin:_$getHandle(DLjava/lang/String;)D\n"
                                   "    invokestatic builtin:_$getHandle(DZ)D\n"
                                   "    invokestatic builtin:extrude(D)V\n"
                                   "    invokestatic builtin:_$createShape(I)V\n"));
    // The text already created these references, so the lookups only fetch their indexes. If they
    // added new entries, the list below would hold more than three call sites.
    const std::uint16_t dd = file.pool().methodRef("com/vorn/rx/Builtins", "_$getHandle", "(DD)D");
    const std::uint16_t ds = file.pool().methodRef("com/vorn/rx/Builtins", "_$getHandle", "(DLjava/lang/String;)D");
    const std::uint16_t dz = file.pool().methodRef("com/vorn/rx/Builtins", "_$getHandle", "(DZ)D");
    const std::uint16_t s = file.pool().methodRef("com/vorn/rx/Builtins", "_$getHandle", "(Ljava/lang/String;)D");
    const std::uint16_t extrude = file.pool().methodRef("com/vorn/rx/Builtins", "extrude", "(D)V");
    const std::uint16_t create = file.pool().methodRef("com/vorn/rx/Builtins", "_$createShape", "(I)V");
    auto lbc = link(file.bytes());
    std::vector<std::int32_t> expected{dd, ds, dz};
    // Pool order means ascending index, so sorting keeps the expectation independent of the order
    // in which the lookups are written here.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(lbc->handleCallSites, expected);
    EXPECT_EQ(*lbc->entries[s]->builtinId(), 536);
    EXPECT_EQ(*lbc->entries[extrude]->builtinId(), 66);
    // Shape creation has a kind of its own and is not a BUILTIN_CALL with an id.
    EXPECT_EQ(kindAt(*lbc, create), Kind::CREATE_SHAPE);
    EXPECT_TRUE(lbc->errors.empty()) << lbc->errors.size();
}

// Four calls without a definition, differing in owner and return type. Only Missing, which is void
// and belongs to the file's own class, is accepted as a rule without a body; the other three are
// reported but still get entries.
TEST(LBCLinker, UndefinedRulesOfTheFileMustBeVoid) {
    ClassFile file = parse(calling("    invokestatic rule:Missing()V\n    invokestatic rule:Value()D\n"
                                   "    invokestatic builtin:noSuch(D)V\n    invokestatic method:a/B.c()V\n"));
    const std::uint16_t missing = file.pool().methodRef("T", "Missing", "()V");
    const std::uint16_t value = file.pool().methodRef("T", "Value", "()D");
    const std::uint16_t noSuch = file.pool().methodRef("com/vorn/rx/Builtins", "noSuch", "(D)V");
    const std::uint16_t other = file.pool().methodRef("a/B", "c", "()V");
    std::shared_ptr<LBC> lbc;
    const std::vector<std::wstring> log = linkLogged(file.bytes(), lbc);

    const LBC::RuleMethod& m = ruleAt(*lbc, missing);
    EXPECT_TRUE(m.isRule);
    EXPECT_TRUE(m.noBody);
    // There is no method in the file to point at, so the index is -1 and noBody tells this case
    // from a defined rule.
    EXPECT_EQ(m.methodIndex, -1);
    EXPECT_EQ(m.name, L"Missing");
    EXPECT_FALSE(ruleAt(*lbc, value).isRule);
    EXPECT_FALSE(ruleAt(*lbc, noSuch).isRule);
    EXPECT_FALSE(ruleAt(*lbc, other).isRule);
    // The key is the name followed by the descriptor, without the owner class; the value is the
    // pool index of the reference.
    EXPECT_EQ(lbc->methodsByKey.at(L"Missing()V"), missing);

    // Errors come in pool order of the references. The texts are compared exactly, including the
    // two blanks before "- not a rule".
    const std::vector<std::wstring> errors = {
        L"Illegal method 'Value()D' with undefined body  - not a rule (not void).",
        L"Non-recognized builtin method 'noSuch(D)V'.",
        L"Non-recognized method 'c()V' (classIndex " + std::to_wstring(file.pool().classRef("a/B")) + L").",
    };
    ASSERT_EQ(lbc->errors, errors);
    // Each error is logged when found (debug) and again at the end (error), in that order.
    for (const std::wstring& error : errors) {
        // The two searches cannot hit the same message, since the one written at the end wraps the
        // error in a longer sentence and find compares whole strings.
        const auto atOnce = std::find(log.begin(), log.end(), error);
        const auto atEnd = std::find(log.begin(), log.end(), L"LBC file contains error '" + error + L"'");
        EXPECT_NE(atOnce, log.end()) << error;
        EXPECT_NE(atEnd, log.end()) << error;
        EXPECT_LT(atOnce - log.begin(), atEnd - log.begin());
    }
}

// The kinds follow the descriptors: 0 for int and boolean, 1 for double, 2 for strings and arrays.
// The method named calls is needed because a method gets an entry only through a reference to it.
TEST(LBCLinker, LocalVariablesAreTypedFromTheirDescriptors) {
    auto lbc = link(std::string(R"(class T
method clean (DILjava/lang/String;)V
  params d i s
  local flag Z
  local floats Lcom/vorn/rx/FloatArray;
  local strings Lcom/vorn/rx/StringArray;
  local bools Lcom/vorn/rx/BoolArray;
  local ints [I
  local doubles [D
  local texts [Ljava/lang/String;
  code
    return
  end
end
method longs ()V
  local a [J
  local b J
  local c F
  code
    return
  end
end
method calls ()V
  code
    invokestatic rule:clean(DILjava/lang/String;)V
    invokestatic rule:longs()V
    return
  end
end
)"));
    const LBC::RuleMethod& clean = ruleAt(*lbc, lbc->methodsByKey.at(L"clean(DILjava/lang/String;)V"));
    EXPECT_TRUE(clean.isRule);
    EXPECT_FALSE(clean.noBody);
    EXPECT_EQ(clean.methodIndex, 0);
    EXPECT_EQ(clean.argumentCount, 3);
    EXPECT_EQ(clean.localKinds, (std::vector<std::int32_t>{1, 0, 2, 0, 2, 2, 2, 2, 2, 2}));
    EXPECT_EQ(clean.localElementKinds, (std::vector<std::int32_t>{-1, -1, -1, -1, 1, 2, 0, 0, 1, 2}));
    // Ten variables need eleven slots because the double d takes two: 2 for d, then 1 each for i,
    // s, flag and the six arrays.
    EXPECT_EQ(clean.slotCount, 11);
    EXPECT_EQ(clean.maxStack, 16);
    EXPECT_EQ(clean.code, (std::vector<std::uint8_t>{0xB1}));

    const LBC::RuleMethod& longs = ruleAt(*lbc, lbc->methodsByKey.at(L"longs()V"));
    // Being void and defined is not enough here: variables of unsupported types also keep the
    // method from being a rule.
    EXPECT_FALSE(longs.isRule);
    // The long array still counts as an object (2), while the unsupported scalars J and F fall
    // back to 0.
    EXPECT_EQ(longs.localKinds, (std::vector<std::int32_t>{2, 0, 0}));
    EXPECT_EQ(lbc->errors.at(0), L"Unexpected array type '[J' - not supported.");
    EXPECT_EQ(lbc->errors.at(1), L"Datatype 'J' not supported.");
    EXPECT_EQ(lbc->errors.at(2), L"Datatype 'F' not supported.");
}

// Without the table the argument count is 0 although the descriptor lists two doubles, and the
// method still links as a rule.
TEST(LBCLinker, AMethodWithoutLocalVariableTableHasNoArguments) {
    auto lbc = link(std::string("class T\nmethod r (DD)V\n  nolvt\n  code\n    return\n  end\nend\n"
                                "method f ()V\n  code\n    invokestatic rule:r(DD)V\n    return\n  end\nend\n"));
    const LBC::RuleMethod& r = ruleAt(*lbc, lbc->methodsByKey.at(L"r(DD)V"));
    EXPECT_TRUE(r.isRule);
    EXPECT_EQ(r.argumentCount, 0);
    EXPECT_TRUE(r.localKinds.empty());
}

// Here the table exists but has one variable for three parameters. The argument count then comes
// from the descriptor, so it is larger than localKinds; code that walks the arguments must not
// index localKinds with it unless isRule holds.
TEST(LBCLinker, FewerLocalVariablesThanParametersIsAnError) {
    auto lbc = link(std::string("class T\nmethod r (DDZ)V\n  params a\n  code\n    return\n  end\nend\n"
                                "method f ()V\n  code\n    invokestatic rule:r(DDZ)V\n    return\n  end\nend\n"));
    const LBC::RuleMethod& r = ruleAt(*lbc, lbc->methodsByKey.at(L"r(DDZ)V"));
    EXPECT_FALSE(r.isRule);
    EXPECT_EQ(r.argumentCount, 3);
    EXPECT_EQ(r.localKinds.size(), 1u);
    EXPECT_EQ(lbc->errors.at(0), L"Method 'r(DDZ)V' has fewer local variables than parameters.");
}

// The owner class decides. A field of the file's own class is an attribute: its index goes into
// attributeFieldRefs and its slot stays empty. A field of another class is looked up as an enum
// constant and gets an entry.
TEST(LBCLinker, FieldReferencesAreAttributesOrEnumConstants) {
    ClassFile file = parse(calling("    getstatic attr:height:D\n    getstatic enum:RoofType.hip\n"
                                   "    getstatic enum:Comp.street$side\n    getstatic enum:RoofType.mansard\n"
                                   "    putstatic attr:style$height:D\n"));
    const std::uint16_t height = file.pool().fieldRef("T", "height", "D");
    const std::uint16_t hip = file.pool().fieldRef("com/vorn/rx/RoofType", "hip", "Lcom/vorn/rx/RoofType;");
    const std::uint16_t side = file.pool().fieldRef("com/vorn/rx/Comp", "street$side", "Lcom/vorn/rx/Comp;");
    const std::uint16_t mansard = file.pool().fieldRef("com/vorn/rx/RoofType", "mansard", "Lcom/vorn/rx/RoofType;");
    const std::uint16_t style = file.pool().fieldRef("T", "style$height", "D");
    auto lbc = link(file.bytes());
    // The expectation is left unsorted, so it relies on the text above naming height before
    // style$height; reading and writing an attribute are listed alike.
    EXPECT_EQ(lbc->attributeFieldRefs, (std::vector<std::int32_t>{height, style}));
    EXPECT_EQ(kindAt(*lbc, height), -1);
    const auto& hipEnum = **lbc->entries[hip]->enumConstant();
    EXPECT_EQ(hipEnum.value, 1);
    EXPECT_EQ(hipEnum.name, L"RoofType.hip");
    EXPECT_EQ((*lbc->entries[side]->enumConstant())->value, 47);
    EXPECT_EQ((*lbc->entries[side]->enumConstant())->name, L"Comp.street$side");
    // A constant unknown to a known enum is no error: it links with the value -1. An unknown enum
    // type, tried below, stops linking with an exception.
    EXPECT_EQ((*lbc->entries[mansard]->enumConstant())->value, -1);
    EXPECT_TRUE(lbc->errors.empty());

    try {
        link(calling("    getstatic enum:Nope.x\n"));
        FAIL() << "no exception";
    } catch (const util::RuntimeErrorST& e) {
        EXPECT_STREQ(e.what(), "No enum 'Nope' found in map!");
    }
}

// Strings, ints, doubles and enum selectors get entries. Longs, floats, interface methods and
// helper entries leave null slots, so code that walks the entries has to expect nulls.
TEST(LBCLinker, ConstantsSelectorsAndNullSlots) {
    ClassFile file = parse(calling("    ldc \"na\\u{EF}ve\"\n    ldc 42\n    ldc2_w 2.5\n    ldc2_w long:7\n"
                                   "    ldc float:1.5\n    invokeinterface imethod:a/I.run()V 1\n"
                                   "    invokestatic selector:RoofType\n    invokestatic selector:SplitAxis\n"
                                   "    invokestatic method:x/Y.valueOf(Ljava/lang/String;)Lcom/vorn/rx/RoofType;\n"));
    auto& pool = file.pool();
    // The two bytes C3 AF are the UTF-8 form of U+00EF, the character escaped in the text above.
    // The linked constant is compared as wide text.
    const std::uint16_t text = pool.string("na\xC3\xAFve");
    const std::uint16_t number = pool.integer(42);
    const std::uint16_t real = pool.doubleValue(2.5);
    const std::uint16_t longValue = pool.longValue(7);
    const std::uint16_t floatValue = pool.floatValue(1.5f);
    const std::uint16_t iface = pool.interfaceMethodRef("a/I", "run", "()V");
    const std::uint16_t roof =
        pool.methodRef("com/vorn/rx/RoofType", "valueOf", "(Ljava/lang/String;)Lcom/vorn/rx/RoofType;");
    const std::uint16_t axis =
        pool.methodRef("com/vorn/rx/SplitAxis", "valueOf", "(Ljava/lang/String;)Lcom/vorn/rx/SplitAxis;");
    // The owner x/Y names no enum, so the selector's type can only come from the return type in
    // the descriptor.
    const std::uint16_t other = pool.methodRef("x/Y", "valueOf", "(Ljava/lang/String;)Lcom/vorn/rx/RoofType;");
    const std::uint16_t unicode = pool.unicode({'x'});
    const std::uint16_t nat = pool.nameAndType("run", "()V");
    auto lbc = link(file.bytes());

    EXPECT_EQ(**lbc->entries[text]->stringConstant(), L"na\u00EFve");
    EXPECT_EQ(*lbc->entries[number]->intConstant(), 42);
    EXPECT_EQ(*lbc->entries[real]->doubleConstant(), 2.5);
    // Selector indexes count references, not distinct types. RoofType is listed twice, and roof,
    // axis and other get 0, 1 and 2.
    EXPECT_EQ(lbc->enumTypeNames, (std::vector<std::string>{"RoofType", "SplitAxis", "RoofType"}));
    EXPECT_EQ(*lbc->entries[roof]->selectorIndex(), 0);
    EXPECT_EQ(*lbc->entries[axis]->selectorIndex(), 1);
    EXPECT_EQ(*lbc->entries[other]->selectorIndex(), 2);
    // Slot 0 is never used by the class file format, 1 and 2 hold the file's class name and class,
    // and a double or long occupies two slots, so the one after it is empty as well.
    for (int empty : {0, 1, real + 1, static_cast<int>(longValue), longValue + 1, static_cast<int>(floatValue),
                      static_cast<int>(iface), static_cast<int>(unicode), static_cast<int>(nat), 2})
        EXPECT_EQ(entryAt(*lbc, empty), nullptr) << empty;
    // Asking an entry for a value of another kind yields null, with no conversion from int to
    // double.
    EXPECT_EQ(lbc->entries[number]->doubleConstant(), nullptr);
}

TEST(LBCLinker, LaterMethodsAndReferencesReplaceEarlierOnes) {
    // Two definitions of r()V: the later one is linked. Two references to r()V: the later wins.
    ClassFile file = parse(R"(class T
method r ()V
  code
    nop
    return
  end
end
method r ()V
  code
    return
  end
end
method f ()V
  code
    invokestatic rule:r()V
    invokestatic method:other/Owner.r()V
    return
  end
end
)");
    const std::uint16_t own = file.pool().methodRef("T", "r", "()V");
    const std::uint16_t viaOther = file.pool().methodRef("other/Owner", "r", "()V");
    auto lbc = link(file.bytes());
    // The index counts definitions from 0, so 1 is the second r()V.
    EXPECT_EQ(ruleAt(*lbc, own).methodIndex, 1);
    // The first definition would give 00 B1, a nop and a return. The lone return shows which body
    // was taken.
    EXPECT_EQ(ruleAt(*lbc, own).code, (std::vector<std::uint8_t>{0xB1}));
    // The body is found by name and descriptor alone, so a reference through a foreign owner links
    // to the file's method instead of being reported.
    EXPECT_EQ(ruleAt(*lbc, viaOther).methodIndex, 1);
    EXPECT_EQ(lbc->methodsByKey.at(L"r()V"), viaOther);
}

TEST(LBCLinker, TheFilesOwnClassIsSlotTwoNotThisClass) {
    // this_class names another class entry: #2 still counts as the file's own class.
    ClassFile file = parse(calling("    invokestatic rule:Missing()D\n    getstatic attr:h:D\n"));
    // Both references keep naming T through slot 2. If this_class decided ownership, Missing would
    // count as a foreign method and get the "Non-recognized method" text instead.
    file.thisClassOverride = file.pool().classRef("Elsewhere");
    auto lbc = link(file.bytes());
    EXPECT_EQ(lbc->errors.at(0), L"Illegal method 'Missing()D' with undefined body  - not a rule (not void).");
    EXPECT_EQ(lbc->attributeFieldRefs.size(), 1u);
}

// Unlike the errors collected in the list, a broken link between pool entries ends linking with an
// exception that names the entry and the reason.
TEST(LBCLinker, MalformedReferencesFailWithStatus33) {
    struct Case {
        // Raw entries are a tag byte and two big-endian indexes. Tag 10 is a method reference with
        // the valid class 2 and a wrong second index. Tag 9 is a field reference with both indexes
        // wrong, and the expected text shows that the class is checked first.
        std::vector<std::uint8_t> raw;
        std::string reason;
    } cases[] = {
        {{10, 0, 2, 0, 1}, "name-and-type index 1 is not a name-and-type entry."},
        {{9, 0, 1, 0, 1}, "class index 1 is not a class entry."},
    };
    for (const Case& c : cases) {
        ClassFile file = parse("class T\n");
        const std::uint16_t at = file.pool().raw(c.raw);
        try {
            link(file.bytes());
            // Unlike FAIL, this does not return from the test, so the next case still runs.
            ADD_FAILURE() << c.reason;
        } catch (const moxx::StatusException& e) {
            EXPECT_EQ(e.getStatus(), mox::STATUS_LBC_ERROR);
            EXPECT_EQ(std::string(e.what()),
                      "LBC error. Malformed constant pool entry " + std::to_string(at) + ": " + c.reason);
        }
    }
    // A name-and-type whose name is a class entry; a defined method without Code.
    ClassFile badName = parse("class T\n");
    const std::uint16_t descriptor = badName.pool().utf8("()V");
    // The high index bytes are written as 0, so this works only while the pool has fewer than 256
    // entries.
    const std::uint16_t nat = badName.pool().raw({12, 0, 2, 0, static_cast<std::uint8_t>(descriptor)});
    const std::uint16_t ref = badName.pool().raw({10, 0, 2, 0, static_cast<std::uint8_t>(nat)});
    EXPECT_EQ(failureOf([&] { link(badName.bytes()); }),
              "LBC error. Malformed constant pool entry " + std::to_string(ref) + ": index 2 is not a text entry.");
    // An undefined void rule links without a body, but a method that is defined and referenced
    // must have a Code attribute.
    ClassFile noCode = parse(calling("    invokestatic rule:body()V\n") + "method body ()V\nend\n");
    const std::uint16_t body = noCode.pool().methodRef("T", "body", "()V");
    EXPECT_EQ(failureOf([&] { link(noCode.bytes()); }), "LBC error. Malformed constant pool entry " +
                                                            std::to_string(body) +
                                                            ": method 'body()V' has no Code attribute.");
}

TEST(LBCLinker, ARuleFileLinksCompletely) {
    auto lbc = link(testsupport::lbc::readText(testsupport::lbc::fixtureFolder() / "rule_file.lbca"));
    EXPECT_TRUE(lbc->errors.empty()) << (lbc->errors.empty() ? "" : util::StringUtils::toUTF8(lbc->errors[0]));
    EXPECT_TRUE(lbc->warnings.empty());
    EXPECT_EQ(lbc->compilerVersion, (util::Version{1, 16}));
    EXPECT_EQ(lbc->languageVersion, (util::Version{2, 1}));
    // Stops the test here when the info is absent, since the next lines dereference it.
    ASSERT_NE(lbc->ruleFileInfo, nullptr);
    EXPECT_EQ(lbc->ruleFileInfo->attributes.size(), 5u);
    EXPECT_EQ(lbc->ruleFileInfo->rules.size(), 3u);
    EXPECT_EQ(lbc->attributeTypes.at(L"height"), 2);
    // A styled attribute is found both with and without its style prefix, under the same type
    // number.
    EXPECT_EQ(lbc->attributeTypes.at(L"style$roofType"), 3);
    EXPECT_EQ(lbc->attributeTypes.at(L"roofType"), 3);
    EXPECT_EQ(lbc->attributeTypes.at(L"names"), 6);
    EXPECT_EQ(lbc->attributeTypes.at(L"widths"), 5);
    EXPECT_EQ(lbc->attributeTypes.at(L"visible"), 1);
    const std::int32_t facade = lbc->methodsByKey.at(L"sub$_$r_sub$x$Facade()V");
    // The import prefix is asked for by the pool index of the reference, the value kept in
    // methodsByKey.
    EXPECT_EQ(*lbc->getImportPrefix(facade), L"Proj");
    EXPECT_EQ(ruleAt(*lbc, facade).namePrefix, L"sub");
    EXPECT_EQ(lbc->methodsByKey.count(L"pick(D)D"), 0u); // defined but never referenced
}
