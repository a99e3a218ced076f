/*
 * Turns a parsed class file into the entry table and method records of an LBC. decodeLBC creates
 * the object, readAndLinkLBC parses the stream, and Linker walks the constant pool slot by slot,
 * resolving calls to the file's own methods, builtins or selectors, and fields to attributes or
 * enum constants. Broken references throw, while unknown or unsupported members are collected as
 * error texts and linking goes on. The method table and the class indexes must be ready before the
 * first slot is linked, because slots may refer to entries further on in the pool.
 */
#include "rules/LBCLinker.h"

#include "moxx/LogFormatter.h"
#include "moxx/StatusException.h"
#include "rules/BuiltinTable.h"
#include "rules/ClassInfo.h"
#include "rules/CompilerVersion.h"
#include "rules/EnumTable.h"
#include "rules/RuleFileInfoBuilder.h"
#include "rules/RuleFileInfoImpl.h"
#include "rules/TypeDescriptors.h"
#include "util/common/StringUtils.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace {

// References whose class index equals this are taken as members of the file itself.
constexpr int OWN_CLASS_INDEX = 2;

std::wstring wide(const std::string& text) {
    return util::StringUtils::fromUTF8(text);
}

bool endsWith(const std::string& text, const char* suffix) {
    const std::string s(suffix);
    return text.size() >= s.size() && text.compare(text.size() - s.size(), s.size(), s) == 0;
}

// Ends linking by exception, unlike Linker::error, which records a text and lets the remaining
// slots be linked.
[[noreturn]] void malformed(int index, const std::string& reason) {
    throw moxx::StatusException(mox::STATUS_LBC_ERROR,
                                "Malformed constant pool entry " + std::to_string(index) + ": " + reason);
}

// Serves one run over one file. It holds only references to the target and the parsed class, so
// both must outlive it.
class Linker {
public:
    Linker(LBC& lbc, const ClassInfo& classInfo) : lbc(lbc), classInfo(classInfo), pool(*classInfo.constant_pool) {}

    void run() {
        // The key is the name directly followed by the descriptor, such as "foo(D)V", and the
        // value is the method's position in classInfo.methods. A repeated key keeps the last
        // position.
        for (const auto& method : classInfo.methods)
            methodTable[pool.valueTextAt(method->name_index) + pool.valueTextAt(method->descriptor_index)] =
                method->position;
        scanClasses();

        // This only reserves space. put extends the size up to the slot it writes, so trailing
        // slots without an entry lie beyond size() and readers must check the bound as well as
        // null.
        lbc.entries.reserve(classInfo.constant_pool_count);
        for (int j = 0; j < pool.count(); ++j)
            linkSlot(j);

        // Kept in a local until the version check and the attribute registration have used it;
        // moving it into lbc earlier would leave info null for them.
        RuleFileInfoPtr info = buildRuleFileInfo(classInfo);
        std::tie(lbc.compilerVersion, lbc.languageVersion) = readCompilerVersions(*info);
        checkCompilerVersion(lbc.compilerVersion, errors, warnings);
        registerAttributeTypes(*info, lbc, errors);

        // Recorded errors do not stop the decoding: the caller gets a linked file and finds the
        // same texts in lbc.errors.
        for (const std::wstring& error : errors)
            moxx::LogError("LBC file contains error '%s'") % error;
        for (const std::wstring& warning : warnings)
            moxx::LogWarning("LBC file contains warning '%s'") % warning;
        lbc.errors = errors;
        lbc.warnings = warnings;
        lbc.ruleFileInfo = std::move(info);
    }

private:
    // Finds the pool indexes of the classes that get special treatment. When several classes match
    // one suffix the last one wins, and an index stays -1 when none matches.
    void scanClasses() {
        for (int i = 0; i < pool.count(); ++i) {
            const auto* entry = dynamic_cast<const CPEClass*>(pool.entries[static_cast<std::size_t>(i)].get());
            if (entry == nullptr)
                continue;
            const std::string n = entry->valueText();
            // The prefix and the suffix have 9 characters each and may share a slash, so the
            // shortest match has 17. The size test also keeps n.size() - 9 from wrapping on short
            // names.
            if (n.size() > 16 && n.compare(0, 9, "com/vorn/") == 0 && n.compare(n.size() - 9, 9, "/Builtins") == 0)
                builtinClass = i;
            else if (endsWith(n, "String"))
                stringClass = i;
            else if (endsWith(n, "FloatArray"))
                floatArrayClass = i;
            else if (endsWith(n, "BoolArray"))
                boolArrayClass = i;
            else if (endsWith(n, "StringArray"))
                stringArrayClass = i;
        }
    }

    // Stores a new entry at j; the payload is owned by the entry from here on.
    template <typename T> void put(int j, std::int32_t kind, std::unique_ptr<T> payload) {
        // Slots skipped since the last entry are filled with null, which marks them as having no
        // entry.
        if (lbc.entries.size() < static_cast<std::size_t>(j) + 1)
            lbc.entries.resize(static_cast<std::size_t>(j) + 1, nullptr);
        // The payload's unique_ptr keeps ownership until the entry is in the table, so a failed
        // allocation here leaks nothing. Past that point ~LBC frees the payload by its kind, which
        // must therefore match T.
        auto entry = std::make_unique<LBC::CPEntry>(kind, payload.get());
        lbc.entries[static_cast<std::size_t>(j)] = entry.release();
        payload.release();
    }
    // For kinds without payload: the empty pointer stores null, and int merely picks a template
    // instance.
    void put(int j, std::int32_t kind) { put(j, kind, std::unique_ptr<int>()); }

    // The special classes are tested first, by index. Other slots go by the dynamic type of their
    // pool entry; those that match no branch, such as texts, name-and-type entries or ordinary
    // classes, get no entry.
    void linkSlot(int j) {
        if (j == stringClass)
            return put(j, LBC::CPEntry::STRING_CLASS);
        if (j == floatArrayClass)
            return put(j, LBC::CPEntry::FLOAT_ARRAY_CLASS);
        if (j == boolArrayClass)
            return put(j, LBC::CPEntry::BOOL_ARRAY_CLASS);
        if (j == stringArrayClass)
            return put(j, LBC::CPEntry::STRING_ARRAY_CLASS);
        // A null pool entry is harmless, as dynamic_cast of null gives null and no branch is
        // taken.
        const ConstantPoolEntry* entry = pool.entries[static_cast<std::size_t>(j)].get();
        if (const auto* text = dynamic_cast<const CPEString*>(entry))
            put(j, LBC::CPEntry::STRING_CONSTANT,
                std::make_unique<std::shared_ptr<std::wstring>>(
                    std::make_shared<std::wstring>(wide(text->valueText()))));
        else if (const auto* number = dynamic_cast<const CPEDouble*>(entry))
            put(j, LBC::CPEntry::DOUBLE_CONSTANT, std::make_unique<double>(number->value));
        else if (const auto* integer = dynamic_cast<const CPEInteger*>(entry))
            put(j, LBC::CPEntry::INT_CONSTANT, std::make_unique<std::int32_t>(integer->value));
        else if (const auto* method = dynamic_cast<const CPEMethodRef*>(entry))
            linkMethod(j, *method);
        else if (const auto* field = dynamic_cast<const CPEFieldRef*>(entry))
            linkField(j, *field);
    }

    // The member a reference names, checked to lead to a class, a name-and-type and two texts.
    struct Member {
        const CPEClass* owner;
        std::string name, descriptor;
    };
    // The indexes come from the file, so the type of each target is checked before use. The
    // returned owner points into the pool, while the two texts are copies.
    Member member(int j, const CPERef& ref) const {
        const auto* owner = dynamic_cast<const CPEClass*>(pool.at(ref.classIndex));
        if (owner == nullptr)
            malformed(j, "class index " + std::to_string(ref.classIndex) + " is not a class entry.");
        const auto* nat = dynamic_cast<const CPENameAndType*>(pool.at(ref.nameAndTypeIndex));
        if (nat == nullptr)
            malformed(j,
                      "name-and-type index " + std::to_string(ref.nameAndTypeIndex) + " is not a name-and-type entry.");
        return {owner, text(j, nat->name_index), text(j, nat->descriptor_index)};
    }
    std::string text(int j, int index) const {
        const ConstantPoolEntry* entry = pool.at(index);
        if (dynamic_cast<const CPEUtf8*>(entry) == nullptr && dynamic_cast<const CPEUnicode*>(entry) == nullptr)
            malformed(j, "index " + std::to_string(index) + " is not a text entry.");
        return entry->valueText();
    }

    // With logNow the text also appears at once at debug level; run logs the collected list again
    // as errors. Logging must come before the move.
    void error(std::wstring message, bool logNow) {
        if (logNow)
            moxx::LogDebug("%1%") % message;
        errors.push_back(std::move(message));
    }

    // Builds the common part of a method record. linkDefinedMethod adds the body to it, and the
    // other callers store it as it is, so that a call to an unresolved method still has an entry.
    std::unique_ptr<LBC::RuleMethod> bodilessMethod(int j, const std::string& name, const std::string& descriptor,
                                                    bool isRule) const {
        auto record = std::make_unique<LBC::RuleMethod>();
        record->cpIndex = j;
        record->name = wide(name);
        record->descriptor = wide(descriptor);
        record->namePrefix = record->name.substr(0, record->name.find(L'$'));
        // Without "$" the find gives npos and substr copies the whole name, which the equal sizes
        // reveal: "a$b" has the prefix "a", "ab" has none.
        if (record->namePrefix.size() == record->name.size())
            record->namePrefix.clear();
        record->isRule = isRule;
        return record;
    }

    void putRuleCall(int j, std::unique_ptr<LBC::RuleMethod> record) {
        // Built before the record is moved away. If two slots name the same method, methodsByKey
        // keeps the later one.
        const std::wstring key = record->name + record->descriptor;
        put(j, LBC::CPEntry::RULE_CALL, std::move(record));
        lbc.methodsByKey[key] = j;
    }

    void linkMethod(int j, const CPEMethodRef& ref) {
        const Member m = member(j, ref);
        const std::string key = m.name + m.descriptor;
        // Methods with a body in this file come first and match by name and descriptor alone,
        // whatever class the reference names.
        auto defined = methodTable.find(key);
        if (defined != methodTable.end())
            return linkDefinedMethod(j, m, *classInfo.methods[static_cast<std::size_t>(defined->second)]);

        if (ref.classIndex == OWN_CLASS_INDEX) {
            RuleValueType type = mox::RVT_UNKNOWN;
            // The return type starts after the ")": in "(D)V" the ")" is at 2 and decoding starts
            // at 3, giving void. Only a void method counts as a rule without body; another return
            // type is recorded as an error.
            const std::size_t close = m.descriptor.find(')');
            decodeType(m.descriptor, close == std::string::npos ? 0 : close + 1, &type);
            const bool isVoid = type == mox::RVT_VOID;
            if (!isVoid)
                error(L"Illegal method '" + wide(key) + L"' with undefined body  - not a rule (not void).", true);
            return putRuleCall(j, bodilessMethod(j, m.name, m.descriptor, isVoid));
        }
        if (ref.classIndex == builtinClass) {
            const std::int32_t id = findBuiltin(m.name, m.descriptor);
            // A negative id means that the builtin table has no such name with this descriptor, so
            // a known name with other parameters ends up here as not recognized too.
            if (id >= 0) {
                put(j, LBC::CPEntry::BUILTIN_CALL, std::make_unique<std::int32_t>(id));
                if (m.name == "getTreeKey")
                    lbc.linksTreeKey = true;
                if (m.name == "uid")
                    lbc.linksUid = true;
                if (m.name == "_$getHandle" && m.descriptor != "(Ljava/lang/String;)D") {
                    auto& sites = lbc.handleCallSites;
                    // Keeps the list ascending. Slots are linked in ascending order, so the
                    // insertion point is in practice the end.
                    sites.insert(std::upper_bound(sites.begin(), sites.end(), j), j);
                }
                return;
            }
            if (m.name == "_$createShape")
                return put(j, LBC::CPEntry::CREATE_SHAPE);
            error(L"Non-recognized builtin method '" + wide(key) + L"'.", true);
            return putRuleCall(j, bodilessMethod(j, m.name, m.descriptor, false));
        }
        if (m.name == "valueOf") {
            const std::size_t slash = m.descriptor.rfind('/');
            // Takes the simple name of the returned class: "(Ljava/lang/String;)Lx/Axis;" leaves
            // "Axis;" after the last slash, then "Axis".
            std::string type = m.descriptor.substr(slash == std::string::npos ? 0 : slash + 1);
            if (!type.empty())
                type.pop_back(); // the ";"
            lbc.enumTypeNames.push_back(type);
            // The payload is the position of the name just appended, so the push must come first.
            // Two selectors of the same type get separate positions.
            return put(j, LBC::CPEntry::SELECTOR,
                       std::make_unique<std::int32_t>(static_cast<std::int32_t>(lbc.enumTypeNames.size() - 1)));
        }
        error(L"Non-recognized method '" + wide(key) + L"' (classIndex " + std::to_wstring(ref.classIndex) + L").",
              true);
        putRuleCall(j, bodilessMethod(j, m.name, m.descriptor, false));
    }

    // Completes the record with the body, then lets typeLocals fill in the locals. The method
    // starts out as a rule and loses that status there if a local cannot be handled.
    void linkDefinedMethod(int j, const Member& m, const MethodInfo& method) {
        const AttributeCode* code = method.code();
        if (code == nullptr)
            malformed(j, "method '" + m.name + m.descriptor + "' has no Code attribute.");
        auto record = bodilessMethod(j, m.name, m.descriptor, true);
        record->methodIndex = method.position;
        record->noBody = false;
        record->maxStack = code->max_stack;
        record->code = code->code;
        // The lowest bit is the public flag of the class-file format.
        record->isPublic = (method.access_flags & 1) != 0;

        const AttributeLocalVariableTable* lvt = nullptr;
        for (const auto& nested : code->attributes) {
            // The first local variable table is used. Without one lvt ends up null, and the record
            // keeps empty kinds and zero argument and slot counts.
            if ((lvt = dynamic_cast<const AttributeLocalVariableTable*>(nested.get())) != nullptr)
                break;
        }
        if (lvt != nullptr)
            typeLocals(*record, *lvt, m);
        putRuleCall(j, std::move(record));
    }

    // Classifies each row by its descriptor and adds up the slots, where a double takes two: rows
    // "I", "D" and "[D" give kinds 0, 1, 2 and a slotCount of 4. An unsupported type clears isRule
    // but does not end the loop, so later rows are still classified.
    void typeLocals(LBC::RuleMethod& record, const AttributeLocalVariableTable& lvt, const Member& m) {
        const auto& rows = lvt.localVariableTable;
        record.argumentCount = countDescriptorParameters(m.descriptor, nullptr);
        // These defaults remain for rows that are refused below, which keeps both vectors as long
        // as the table.
        record.localKinds.assign(rows.size(), 0);
        record.localElementKinds.assign(rows.size(), -1);
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const std::string t = pool.valueTextAt(rows[r].descriptor_index);
            std::int32_t& kind = record.localKinds[r];
            std::int32_t& element = record.localElementKinds[r];
            if (t == "I") {
                kind = 0;
                record.slotCount += 1;
            } else if (t == "D") {
                kind = 1;
                record.slotCount += 2;
            } else if (!t.empty() && t[0] == 'L') {
                kind = 2;
                record.slotCount += 1;
                // The semicolon belongs to the descriptor and must be part of the suffix. Other
                // classes stay plain references with element kind -1.
                if (endsWith(t, "FloatArray;"))
                    element = 1;
                else if (endsWith(t, "StringArray;"))
                    element = 2;
                else if (endsWith(t, "BoolArray;"))
                    element = 0;
            } else if (!t.empty() && t[0] == '[') {
                // A lone "[" has no element type to classify.
                if (t.size() < 2) {
                    record.isRule = false;
                    continue;
                }
                kind = 2;
                record.slotCount += 1;
                // Int and boolean arrays share element kind 0, and an array of any class counts as
                // a string array.
                switch (t[1]) {
                case 'I':
                case 'Z': element = 0; break;
                case 'D': element = 1; break;
                case 'L': element = 2; break;
                default:
                    error(L"Unexpected array type '" + wide(t) + L"' - not supported.", false);
                    record.isRule = false;
                }
            } else if (!t.empty() && t[0] == 'Z') {
                kind = 0;
                record.slotCount += 1;
            } else {
                // No slot is added for such a row, so slotCount is no complete total once isRule
                // has been cleared here.
                error(L"Datatype '" + wide(t) + L"' not supported.", true);
                record.isRule = false;
            }
        }
        // Readers index the locals by parameter: a table without a row per parameter is unusable.
        if (rows.size() < static_cast<std::size_t>(record.argumentCount)) {
            error(L"Method '" + wide(m.name + m.descriptor) + L"' has fewer local variables than parameters.", true);
            record.isRule = false;
        }
    }

    // Fields of the file's own class are only noted by index, in ascending order, and get no
    // entry. A field of another class is taken as an enum constant.
    void linkField(int j, const CPEFieldRef& ref) {
        const Member m = member(j, ref);
        if (ref.classIndex == OWN_CLASS_INDEX) {
            lbc.attributeFieldRefs.push_back(j);
            return;
        }
        const std::string n = m.owner->valueText();
        const std::size_t slash = n.rfind('/');
        // An owner "x/Axis" with the field "left" looks up "left" in the type "Axis" and is named
        // "Axis.left".
        const std::string type = slash == std::string::npos ? n : n.substr(slash + 1);
        // An unknown type makes lookup throw and ends the linking, whereas an unknown value is
        // stored as -1 without an error text.
        const std::int32_t value = getEnumTable().lookup(type, m.name);
        put(j, LBC::CPEntry::ENUM_CONSTANT,
            std::make_unique<std::shared_ptr<LBC::Enum>>(
                std::make_shared<LBC::Enum>(LBC::Enum{value, wide(type + "." + m.name)})));
    }

    LBC& lbc;
    const ClassInfo& classInfo;
    const ConstantPool& pool;
    std::map<std::string, std::int32_t> methodTable;
    // Pool indexes found by scanClasses; -1 equals no slot number, so an absent class matches
    // nothing in linkSlot.
    int builtinClass = -1, stringClass = -1, floatArrayClass = -1, boolArrayClass = -1, stringArrayClass = -1;
    std::vector<std::wstring> errors;
    std::vector<std::wstring> warnings;
};

} // namespace

void readAndLinkLBC(LBC& lbc, std::istream& stream) {
    // Parsing finishes before lbc is touched. The parsed class is gone on return, so entries hold
    // copies of its texts and numbers, not pointers into the pool.
    const ClassInfo classInfo(stream);
    Linker(lbc, classInfo).run();
}

std::shared_ptr<LBC> decodeLBC(std::istream& stream) {
    // Not make_shared: a count on the entry table's cache line would slow every thread's reads
    // of the table whenever one of them copies the pointer.
    std::shared_ptr<LBC> lbc(new LBC());
    // If this throws, the shared pointer destroys the partly filled object together with the
    // entries linked so far.
    readAndLinkLBC(*lbc, stream);
    return lbc;
}
