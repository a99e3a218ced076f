#pragma once

#include "rules/RuleVersion.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class OperandStack;
struct ProcRunCacheContent;
class RuleFileInfoImpl;

// Releases rule file information through its destroy operation.
struct RuleFileInfoDeleter {
    void operator()(const RuleFileInfoImpl* info) const;
};
using RuleFileInfoPtr = std::unique_ptr<RuleFileInfoImpl, RuleFileInfoDeleter>;

// A linked compiled rule file: what the rule machines execute. Filled once by the linker while
// only the decoding thread holds it, then shared read-only; only the import-prefix and
// init-callee caches change later, each under its own mutex. Cache-line aligned, so that the
// reference counts of its holders, which every derivation on every thread changes, never share a
// line with the constant pool that every instruction reads.
class alignas(64) LBC {
public:
    class Enum;
    class RuleMethod;

    // The resolved form of one constant-pool slot.
    class CPEntry {
    public:
        enum Kind : std::int32_t {
            STRING_CONSTANT = 0,     // payload: std::shared_ptr<std::wstring>
            DOUBLE_CONSTANT = 1,     // double
            INT_CONSTANT = 2,        // std::int32_t
            RULE_CALL = 3,           // LBC::RuleMethod
            BUILTIN_CALL = 4,        // std::int32_t builtin id
            CREATE_SHAPE = 5,        // none
            SELECTOR = 6,            // std::int32_t index into enumTypeNames
            ENUM_CONSTANT = 7,       // std::shared_ptr<LBC::Enum>
            STRING_CLASS = 8,        // none
            FLOAT_ARRAY_CLASS = 9,   // none
            BOOL_ARRAY_CLASS = 10,   // none
            STRING_ARRAY_CLASS = 11, // none
        };

        CPEntry(std::int32_t kind, void* payload) : kind(kind), payload(payload) {}
        CPEntry(const CPEntry&) = delete;
        CPEntry& operator=(const CPEntry&) = delete;
        // The payload is freed by the LBC, by kind.
        virtual ~CPEntry();

        // The payload as its kind's type; null when the entry is of another kind.
        const std::shared_ptr<std::wstring>* stringConstant() const;
        const double* doubleConstant() const;
        const std::int32_t* intConstant() const;
        RuleMethod* ruleMethod() const;
        const std::int32_t* builtinId() const;
        const std::int32_t* selectorIndex() const;
        const std::shared_ptr<Enum>* enumConstant() const;

        std::int32_t kind;
        void* payload;
    };

    // An enum constant: its number in the enum table (-1 when its type lacks the value) and
    // "<Type>.<value>".
    class Enum {
    public:
        std::int32_t value;
        std::wstring name;
    };

    // A method that the file references. Defaults are those of a method without body.
    class RuleMethod {
    public:
        std::int32_t cpIndex = 0;
        std::int32_t methodIndex = -1;
        bool noBody = true;
        std::int32_t maxStack = -1;
        std::int32_t argumentCount = 0;
        std::int32_t slotCount = 0;
        std::vector<std::int32_t> localKinds;        // 0 int or boolean, 1 double, 2 reference
        std::vector<std::int32_t> localElementKinds; // -1 none, 0 boolean, 1 float, 2 string
        std::vector<std::uint8_t> code;
        bool isPublic = true;
        std::wstring name;
        std::wstring namePrefix; // name up to its first "$"
        std::wstring descriptor;
        bool isRule = false;
    };

    LBC();
    LBC(const LBC&) = delete;
    LBC& operator=(const LBC&) = delete;
    virtual ~LBC();

    // The import prefix (project of the imported rule file) of the rule method whose RULE_CALL
    // entry sits at cpIndex, cached per index. Never null; "no prefix" is emptyPrefix(), also for
    // an index that names no RULE_CALL entry. A method whose import annotation is missing throws
    // util::RuntimeErrorST "SPU: internal error - import path not found!".
    std::shared_ptr<const std::wstring> getImportPrefix(std::int32_t cpIndex);
    // The one shared empty prefix.
    static const std::shared_ptr<const std::wstring>& emptyPrefix();
    // The type code the rule file declares for an attribute name, 0 when it declares none.
    std::int32_t getAttributeTypeCode(const std::wstring& name) const;

    // The machine's access to the file (LBCMachine.cpp).
    // The method whose name followed by its descriptor is the key, or null.
    const RuleMethod* findMethod(std::wstring_view name, std::wstring_view descriptor) const;
    // The enum type name that a SELECTOR entry's payload indexes; util::RuntimeErrorST outside
    // the list.
    const std::string& getEnumTypeName(std::int32_t index) const;
    // getstatic: an ENUM_CONSTANT entry pushes its enum value (enumConstantAt, pushed by the
    // machine as a reference counted on it); any other index pushes the value the static store
    // of the scratch state (the running thread's) holds for it, or null (getStatic).
    const std::shared_ptr<Enum>* enumConstantAt(std::int32_t cpIndex) const;
    void getStatic(std::int32_t cpIndex, OperandStack& stack, ProcRunCacheContent& scratch) const;
    // putstatic: pops the reference on top into the static store. An int or double on top throws
    // std::runtime_error "lbc.set int field not implemented yet!" ("double" for a double).
    void putStatic(std::int32_t cpIndex, OperandStack& stack, ProcRunCacheContent& scratch) const;
    // Pops a selector text (a string reference), and pushes the enum value of the SELECTOR entry's
    // type that it names ("." read as "$"). A text that is no value of the type throws
    // std::runtime_error "'<text>' is not a valid selector for <type>. Aborting processor.".
    void invokeSelector(std::int32_t cpIndex, OperandStack& stack) const;
    // Fills calls (emptied first) with the methods that "_$init" "()V" calls through RULE_CALL
    // entries; the caller guards the set.
    void collectInitCalls(std::set<const RuleMethod*>& calls) const;
    // The verdict of the bytecode check of a method of this file, made once per method: empty for
    // sound code, else the failure text.
    const std::string& getBytecodeVerdict(const RuleMethod& method);

    // Owned; indexed by constant-pool index, null where the linker made no entry.
    std::vector<CPEntry*> entries;
    std::vector<std::int32_t> attributeFieldRefs;
    std::vector<std::string> enumTypeNames;
    std::vector<std::int32_t> handleCallSites; // sorted ascending
    bool linksTreeKey = false;                 // some entry calls "getTreeKey"
    bool linksUid = false;                     // some entry calls "uid"
    RuleFileInfoPtr ruleFileInfo;
    std::map<std::wstring, std::int32_t> methodsByKey;
    util::Version compilerVersion;
    util::Version languageVersion;
    std::vector<std::wstring> errors;
    std::vector<std::wstring> warnings;
    std::unordered_map<std::wstring, std::int32_t> attributeTypes;
    std::vector<std::shared_ptr<const std::wstring>> importPrefixes;
    std::mutex importPrefixMutex;
    std::unique_ptr<std::set<const RuleMethod*>> initCallees;
    std::mutex initCalleesMutex;

    // Bytecode verdicts by constant-pool index, the table made on first use; each verdict is
    // made once under its own guard word.
    struct BytecodeVerdict {
        std::atomic<std::int32_t> guardWord{0};
        std::string failure;
    };
    std::unique_ptr<BytecodeVerdict[]> bytecodeVerdicts;
    std::atomic<std::int32_t> bytecodeVerdictsWord{0};

private:
    std::shared_ptr<const std::wstring> findImportPrefix(const std::wstring& name) const;
};
