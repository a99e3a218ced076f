// What the rule machine asks of a linked rule file: method lookup, enum type names, static
// fields, selector conversion, the attribute initialiser's callees and the bytecode verdicts.
#include "rules/LBC.h"

#include "rules/EnumTable.h"
#include "util/RuntimeErrorST.h"
#include "util/common/StaticInitGuard.h"
#include "util/common/StringUtils.h"
#include "values/OperandStack.h"
#include "vm/BytecodeVerifier.h"
#include "vm/ProcRunCache.h"

#include <boost/format.hpp>

#include <stdexcept>

namespace {

// Turns a pool index into its entry, or null when it lies outside the pool. Callers test for null
// before asking for a payload, so a negative index needs no handling of its own.
const LBC::CPEntry* entryAt(const LBC& lbc, std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= lbc.entries.size())
        return nullptr;
    return lbc.entries[static_cast<std::size_t>(index)];
}

} // namespace

const LBC::RuleMethod* LBC::findMethod(std::wstring_view name, std::wstring_view descriptor) const {
    // Asked for each initial shape: the key is built in a buffer each thread keeps.
    thread_local std::wstring key;
    // Name and descriptor are joined without a separator, as in _$init()V, and the map's keys have
    // to be built the same way. assign() replaces what the previous lookup on this thread left
    // behind.
    key.assign(name).append(descriptor);
    auto found = methodsByKey.find(key);
    if (found == methodsByKey.end())
        return nullptr;
    const CPEntry* entry = entryAt(*this, found->second);
    // An index that leads to no entry, or to one that is not a method, gives null just like an
    // unknown name.
    return entry != nullptr ? entry->ruleMethod() : nullptr;
}

const std::string& LBC::getEnumTypeName(std::int32_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= enumTypeNames.size())
        throw util::RuntimeErrorST("SPU: enum type index " + std::to_string(index) + " out of range");
    return enumTypeNames[static_cast<std::size_t>(index)];
}

// Null tells the caller that the index is not an enum constant; getstatic then reads it as a
// static field.
const std::shared_ptr<LBC::Enum>* LBC::enumConstantAt(std::int32_t cpIndex) const {
    const CPEntry* entry = entryAt(*this, cpIndex);
    return entry != nullptr ? entry->enumConstant() : nullptr;
}

void LBC::getStatic(std::int32_t cpIndex, OperandStack& stack, ProcRunCacheContent& scratch) const {
    // A field that has not been stored yet reads as a null reference, not as an error. The values
    // live in the caller's scratch content, so the rule file itself stays unchanged.
    auto found = scratch.staticStore.find(cpIndex);
    stack.pushRef(found != scratch.staticStore.end() ? found->second : vm::TypedRef{});
}

void LBC::putStatic(std::int32_t cpIndex, OperandStack& stack, ProcRunCacheContent& scratch) const {
    // Needs a non-empty stack. The tag is looked at before popping, so the int and double cases
    // throw with the value still in place.
    const std::int32_t tag = stack.tags.back();
    if (tag == OperandStack::TAG_INT)
        throw std::runtime_error("lbc.set int field not implemented yet!");
    if (tag == OperandStack::TAG_DOUBLE)
        throw std::runtime_error("lbc.set double field not implemented yet!");
    scratch.staticStore[cpIndex] = stack.popRef();
}

void LBC::invokeSelector(std::int32_t cpIndex, OperandStack& stack) const {
    const CPEntry* entry = entryAt(*this, cpIndex);
    // An entry that is not a selector gives -1, which getEnumTypeName() below rejects with its
    // out-of-range error.
    const std::int32_t type = entry != nullptr && entry->kind == CPEntry::SELECTOR ? *entry->selectorIndex() : -1;
    // Held in a local because text refers to the string it owns, and the error message still needs
    // that string.
    const vm::TypedRef popped = stack.popRef();
    const std::wstring& text = *vm::refAs<const std::wstring>(popped);
    // The enum table is asked with dollar signs for dots: street.front is looked up as
    // street$front. The message below quotes the text as it was written.
    std::wstring copy = text;
    for (wchar_t& c : copy)
        if (c == L'.')
            c = L'$';
    const std::string& typeName = getEnumTypeName(type);
    const std::int32_t value = getEnumTable().lookup(typeName, util::StringUtils::toUTF8(copy));
    if (value < 0)
        throw std::runtime_error((boost::format("'%s' is not a valid selector for %s. Aborting processor.") %
                                  util::StringUtils::toUTF8(text) % typeName)
                                     .str());
    // The converted name is moved into the new constant, so this has to follow the last use of
    // copy.
    stack.pushRef(vm::toRef(std::make_shared<Enum>(Enum{value, std::move(copy)})));
}

// Gathers the methods that _$init calls directly, each once; calls made inside those methods are
// not followed. The set is emptied first, so without an initialiser it comes back empty.
void LBC::collectInitCalls(std::set<const RuleMethod*>& calls) const {
    calls.clear();
    const RuleMethod* init = findMethod(L"_$init", L"()V");
    if (init == nullptr)
        return;
    const std::vector<std::uint8_t>& code = init->code;
    // Steps by whole instructions, so an operand byte that happens to be 184 is not taken for a
    // call.
    for (std::size_t pc = 0; pc < code.size();) {
        const std::size_t length = vm::instructionLength(code, pc);
        if (length == 0)
            break; // cut-off code: nothing further can be read
        // 184 is the invokestatic opcode. Its pool index is big-endian: 0x01 0x05 is 261.
        // Builtins, selectors and successor calls have no rule method and are passed over.
        if (code[pc] == 184) {
            const std::int32_t index = (code[pc + 1] << 8) | code[pc + 2];
            const CPEntry* entry = entryAt(*this, index);
            if (entry != nullptr && entry->ruleMethod() != nullptr)
                calls.insert(entry->ruleMethod());
        }
        pc += length;
    }
}

const std::string& LBC::getBytecodeVerdict(const RuleMethod& method) {
    const CPEntry* entry = entryAt(*this, method.cpIndex);
    // Compared by address: a copied record may carry a valid index yet differ from the entry. The
    // text returned for such a record lasts until the thread's next uncached check.
    if (entry == nullptr || entry->ruleMethod() != &method) {
        // A record that is not this file's own: checked every time, never cached.
        thread_local std::string uncached;
        uncached = vm::checkMethodBytecode(*this, method);
        return uncached;
    }
    if (bytecodeVerdictsWord.load(std::memory_order_acquire) != util::StaticInitGuard::BUILT) {
        util::StaticInitGuard guard(&bytecodeVerdictsWord);
        // Another thread may have built the array between the test above and entering the guard.
        // It has one slot per pool entry and is not replaced here, so returned references stay
        // valid.
        if (!bytecodeVerdicts)
            bytecodeVerdicts = std::make_unique<BytecodeVerdict[]>(entries.size());
    }
    BytecodeVerdict& verdict = bytecodeVerdicts[static_cast<std::size_t>(method.cpIndex)];
    // Each method has its own guard word, so different methods can be checked at the same time.
    // Once the word reads BUILT, the stored verdict is returned without entering the guard.
    if (verdict.guardWord.load(std::memory_order_acquire) != util::StaticInitGuard::BUILT) {
        util::StaticInitGuard guard(&verdict.guardWord);
        if (verdict.guardWord.load(std::memory_order_acquire) != util::StaticInitGuard::BUILT)
            verdict.failure = vm::checkMethodBytecode(*this, method);
    }
    return verdict.failure;
}
