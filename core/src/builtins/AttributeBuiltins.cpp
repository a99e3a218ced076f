// Attribute builtins: handles of attribute names and map entries, the peeks that read them, and
// set, which writes rule attributes, the shape state behind the special keys and the shape's
// material.
#include "vm/Processor.h"

#include "builtins/materials/MaterialAttributeTables.h"
#include "rules/AttributeKeyTranslator.h"
#include "shape/Shape.h"
#include "util/RuntimeErrorST.h"
#include "util/common/StringUtils.h"
#include "util/materials/BuiltinMaterial.h"
#include "util/math/NumberConversions.h"
#include "values/SharedValues.h"
#include "vm/DerivationContext.h"
#include "vm/SRTracker.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

namespace {

// Hands out the top of the shape stack, the shape every builtin here works on. The empty check
// matters because back() on an empty deque is undefined behaviour.
Shape& current(std::deque<std::unique_ptr<Shape>>& stack) {
    if (stack.empty())
        throw std::runtime_error("SPU: attribute builtin without a current shape");
    return *stack.back();
}

// rfind with start position 0 can match only at the beginning, so this is a prefix test that
// doesn't search the rest of the text.
bool startsWith(const std::wstring& text, const wchar_t* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// Fills a message with a key and a number, so 2.5 appears as 2.500000. The format must contain
// both %s and %f: find gives npos for a missing one, and replace then throws std::out_of_range.
std::wstring formatted(const wchar_t* format, const std::wstring& key, double value) {
    wchar_t number[64];
    std::swprintf(number, 64, L"%f", value);
    std::wstring text = format;
    text.replace(text.find(L"%s"), 2, key);
    text.replace(text.find(L"%f"), 2, number);
    return text;
}

// Replacing the first %s removes it, so the same search then finds the next one: a goes into the
// first place and b into the second.
std::wstring formatted(const wchar_t* format, const std::wstring& a, const std::wstring& b) {
    std::wstring text = format;
    text.replace(text.find(L"%s"), 2, a);
    text.replace(text.find(L"%s"), 2, b);
    return text;
}

// Keys that the float set refuses with a warning instead of storing them as attributes. The set is
// built on the first call and shared by later ones.
const std::unordered_set<std::wstring>& readOnlyFloatKeys() {
    static const std::unordered_set<std::wstring> keys = {L"comp.index",
                                                          L"comp.total",
                                                          L"initialShape.origin.px",
                                                          L"initialShape.origin.py",
                                                          L"initialShape.origin.pz",
                                                          L"initialShape.origin.ox",
                                                          L"initialShape.origin.oy",
                                                          L"initialShape.origin.oz",
                                                          L"scope.elevation",
                                                          L"split.index",
                                                          L"split.total",
                                                          L"uid"};
    return keys;
}

// The field behind a scope or pivot key, null for other keys.
float* scopeOrPivotField(Shape& shape, const std::wstring& key) {
    // Each pair holds the position of a vector in the array below and the component inside it. For
    // example, scope.sy maps to {1, 1}, which is shape.scopeSize[1].
    static const std::unordered_map<std::wstring, std::pair<int, int>> fields = {
        {L"scope.tx", {0, 0}}, {L"scope.ty", {0, 1}}, {L"scope.tz", {0, 2}}, {L"scope.sx", {1, 0}},
        {L"scope.sy", {1, 1}}, {L"scope.sz", {1, 2}}, {L"scope.rx", {2, 0}}, {L"scope.ry", {2, 1}},
        {L"scope.rz", {2, 2}}, {L"pivot.px", {3, 0}}, {L"pivot.py", {3, 1}}, {L"pivot.pz", {3, 2}},
        {L"pivot.ox", {4, 0}}, {L"pivot.oy", {4, 1}}, {L"pivot.oz", {4, 2}}};
    const auto found = fields.find(key);
    if (found == fields.end())
        return nullptr;
    // The order here must match the first numbers in the table; moving an entry would send writes
    // to the wrong vector.
    util::Vector3<float>* vectors[] = {&shape.scopeTranslation, &shape.scopeSize, &shape.scopeRotation,
                                       &shape.pivotPosition, &shape.pivotOrientation};
    return &(*vectors[found->second.first])[found->second.second];
}

// Closes the write node of a set that opened one, on every normal return.
class WriteNode {
public:
    // Whether this object acts is settled here once: without a tracker, or while the tracker is
    // applying edits, the member stays null and the destructor does nothing either.
    explicit WriteNode(SRTracker* tracker)
        : tracker(tracker != nullptr && !tracker->applyingEdits ? tracker : nullptr) {
        // The parameter hides the member of the same name, so this-> is needed to test the
        // filtered pointer and not the one passed in.
        if (this->tracker != nullptr)
            this->tracker->pushNode(SRTrackerNode::WRITE);
    }
    // While an exception unwinds the stack the count is higher than at construction, so no closing
    // node is pushed. Comparing with the stored count, and not with zero, keeps this right even if
    // the object was created during another unwinding.
    ~WriteNode() {
        if (tracker != nullptr && std::uncaught_exceptions() == exceptions)
            tracker->pushNode(SRTrackerNode::GENERAL);
    }
    // A copy would push the closing node a second time.
    WriteNode(const WriteNode&) = delete;
    WriteNode& operator=(const WriteNode&) = delete;

private:
    SRTracker* tracker;
    int exceptions = std::uncaught_exceptions();
};

} // namespace

// Files a read under whatever is being evaluated. In run mode 1 it goes into one common set; in
// other modes it goes to the innermost pending initialiser, and is dropped if none is pending.
void Processor::recordRead(std::int32_t attributeIndex) {
    if (!readTracking)
        return;
    if (runMode == 1)
        readAttributeTracker.readIndices.insert(attributeIndex);
    else if (!readAttributeTracker.pendingInitializers.empty())
        readAttributeTracker.pendingInitializers.back().second.push_back(attributeIndex);
}

// Closes the innermost pending entry opened by a missed getHandle. If reading A misses and its
// initialiser then misses B, set(B) stores B's reads and adds B to A's list, and set(A) then
// stores A's list with B in it. Entries are taken by position and their names aren't compared, so
// sets must finish in the reverse order of the misses.
void Processor::recordInitializerDone(const std::wstring& name) {
    if (!readTracking || runMode != 0)
        return;
    const AttributeStore& store = derivationContext->attributeStore;
    std::int32_t index = 0;
    {
        // The inner block limits the shared lock to the table lookup, so it is released before the
        // throw below and the bookkeeping.
        const auto shared = store.lockShared();
        index = store.getAttributeTable().findIndex(name);
    }
    if (index == 0)
        throw util::RuntimeErrorST("name not found");
    auto& pending = readAttributeTracker.pendingInitializers;
    // An initialiser that reads nothing undeclared pushed no entry: nothing to record.
    if (pending.empty())
        return;
    // Assigning through the index replaces the list from an earlier evaluation of the same
    // attribute; the two lists aren't merged.
    readAttributeTracker.initializerDependencies[index] = std::move(pending.back().second);
    pending.pop_back();
    // The enclosing initialiser depends on this attribute too, so the finished index counts as one
    // of its reads.
    if (!pending.empty())
        pending.back().second.push_back(index);
}

// Tells whether the name just looked up is going to be indexed as a map, by reading the bytecode
// ahead at the frame's pc: one load of a key, then an invokestatic listed in handleCallSites.
// Anything else, including code that ends too early, counts as a plain attribute.
bool Processor::handleNameUsedAsMap() const {
    if (frameStack.empty() || frameStack.back()->method == nullptr)
        return false;
    const std::vector<std::uint8_t>& code = frameStack.back()->method->code;
    std::size_t pc = static_cast<std::size_t>(frameStack.back()->pc);
    if (pc >= code.size())
        return false;
    const std::uint8_t op = code[pc];
    // The int, double and reference loads correspond to the bool, float and string keys of the map
    // overloads of getHandle. The long form takes two bytes and the short forms one, and pc must
    // land exactly on the next opcode.
    if (op == 21 || op == 24 || op == 25) // iload, dload, aload with an index byte
        pc += 2;
    else if ((op >= 26 && op <= 29) || (op >= 38 && op <= 45)) // the short forms
        pc += 1;
    else
        return false;
    // The invokestatic and its two index bytes must lie inside the code.
    if (pc + 2 >= code.size() || code[pc] != 184)
        return false;
    // The operand is stored high byte first: bytes 1 and 2 give 1 * 256 + 2 = 258.
    const std::int32_t index = (static_cast<std::int32_t>(code[pc + 1]) << 8) | code[pc + 2];
    const auto& sites = lbc->handleCallSites;
    // Binary search requires handleCallSites to be in ascending order.
    return std::binary_search(sites.begin(), sites.end(), index);
}

// Encodes the kind of handle in its sign: maps become the negated map id, shape attributes a
// positive number, and 0 means nothing was found. The map path leaves attributeIndex untouched.
// The stack must not be empty, which getHandle checks beforehand.
double Processor::lookupAttributeHandle(const std::wstring& name, bool ruleAttribute,
                                        std::int32_t& attributeIndex) const {
    if (ruleAttribute)
        return -derivationContext->streetWidthStore.getMapId(name);
    const Shape& shape = *shapeStack.back();
    const std::int32_t value =
        derivationContext->attributeStore.getHandleOfShape(shape.attrIndexSet, name, attributeIndex);
    // Handle h reads value h - 1, so the first value of a column has handle 1.
    return value >= 0 ? value + 1 : 0;
}

// Looks up the name as written, then its translations, and returns a handle for the peeks or for
// the map overloads below. A miss gives 0 and may open a pending initialiser entry, which the
// matching set closes.
double Processor::getHandle(const vm::StringRef& nameRef) {
    const std::wstring& name = values::textOf(nameRef);
    // Called only for its exception: lookupAttributeHandle uses the top of the stack without a
    // check.
    current(shapeStack);
    if (srTracker != nullptr && lbc->getAttributeTypeCode(name) != 0)
        srTracker->addEntry(nameRef, false);
    const bool asMap = handleNameUsedAsMap();
    std::int32_t attributeIndex = 0;
    double h = lookupAttributeHandle(name, asMap, attributeIndex);
    if (h == 0) {
        std::wstring translated;
        // Each translator gets the original name, not the previous result. One that returns false
        // ends the whole loop and not just its own turn, so the order of the translators matters.
        for (AttributeKeyTranslator translate : attributeKeyTranslators()) {
            if (!translate(name, translated, lbc->compilerVersion))
                break;
            h = lookupAttributeHandle(translated, asMap, attributeIndex);
            if (h != 0)
                break;
        }
    }
    // Only positive handles are recorded as reads, because a map handle is negative and comes
    // without an attribute index.
    if (h != 0) {
        if (h > 0)
            recordRead(attributeIndex);
        return h;
    }
    // Opens an entry that collects the reads made until the attribute is set. Map names are left
    // out, and so are run modes other than 0, in which recordInitializerDone would never close the
    // entry.
    if (readTracking && !asMap && runMode == 0)
        readAttributeTracker.pendingInitializers.emplace_back(name, std::vector<std::int32_t>());
    return 0;
}

// Turns a map handle and a key into an entry handle. The map handle is negated back to its id, so
// -3 means map 3. Entry e is returned as ~e, that is -e - 1: entry 0 gives -1 and entry 4 gives
// -5, which keeps 0 free for a missing key.
double Processor::getHandle(double map, bool key) {
    const std::int32_t id = -vm::d2i(map);
    const auto entry = id > 0 ? derivationContext->streetWidthStore.findBoolKey(id, key) : std::nullopt;
    return entry ? ~*entry : 0;
}

// A first argument of zero or above is no map handle, so the id test skips the store and the
// result is 0, as for a missing key.
double Processor::getHandle(double map, const vm::StringRef& key) {
    const std::int32_t id = -vm::d2i(map);
    const auto entry =
        id > 0 ? derivationContext->streetWidthStore.findStringKey(id, values::textOf(key)) : std::nullopt;
    return entry ? ~*entry : 0;
}

// The first argument is a handle from the name lookup, so a map access takes two calls: one for
// the map and one for the entry.
double Processor::getHandle(double map, double key) {
    const std::int32_t id = -vm::d2i(map);
    const auto entry = id > 0 ? derivationContext->streetWidthStore.findFloatKey(id, key) : std::nullopt;
    return entry ? ~*entry : 0;
}

namespace {

[[noreturn]] void handleOutOfRange(std::int32_t h) {
    throw std::out_of_range("attribute handle " + std::to_string(h) + " is out of range");
}

// Undoes the ~ coding of map entries: handle -1 reads list[0] and -5 reads list[4]. A handle of
// zero or above gives a negative entry and is rejected with those past the end.
template <typename T> const T& mapValue(const std::vector<T>& list, std::int32_t h) {
    const std::int64_t entry = ~static_cast<std::int64_t>(h);
    if (entry < 0 || static_cast<std::uint64_t>(entry) >= list.size())
        handleOutOfRange(h);
    return list[static_cast<std::size_t>(entry)];
}

} // namespace

// The sign of the handle selects the source, as in all the peeks: 0 is a miss and gives a default,
// negative is a map entry, positive h is value h - 1 of the attribute column.
bool Processor::peekBool(double handle) {
    const std::int32_t h = vm::d2i(handle);
    if (h == 0)
        return false;
    if (h < 0)
        return mapValue(derivationContext->streetWidthStore.getBoolValues(), h) != 0;
    bool value = false;
    if (!derivationContext->attributeStore.getBoolAt(static_cast<std::int64_t>(h) - 1, value))
        handleOutOfRange(h);
    return value;
}

double Processor::peekFloat(double handle) {
    const std::int32_t h = vm::d2i(handle);
    // NaN marks a missing float, so it stays distinct from a stored 0. It compares unequal even to
    // itself, so callers need an isnan test to detect it.
    if (h == 0)
        return std::numeric_limits<double>::quiet_NaN();
    if (h < 0)
        return mapValue(derivationContext->streetWidthStore.getFloatValues(), h);
    double value = 0.0;
    if (!derivationContext->attributeStore.getFloatAt(static_cast<std::int64_t>(h) - 1, value))
        handleOutOfRange(h);
    return value;
}

vm::StringRef Processor::peekStr(double handle) {
    const std::int32_t h = vm::d2i(handle);
    if (h == 0)
        return values::emptyString();
    // The map's text is copied into a string of its own, so the result doesn't point into the
    // store's list.
    if (h < 0)
        return std::make_shared<const std::wstring>(mapValue(derivationContext->streetWidthStore.getStringValues(), h));
    vm::StringRef value;
    if (!derivationContext->attributeStore.getStringAt(static_cast<std::int64_t>(h) - 1, value))
        handleOutOfRange(h);
    // A column may hold a null reference; it is replaced here so that it reads like a missing
    // string.
    return value != nullptr ? value : values::emptyString();
}

// Arrays are read from attribute columns only. A map handle therefore throws, while a zero handle
// still gives an empty array.
vm::BoolArrayRef Processor::peekBoolArray(double handle) {
    const std::int32_t h = vm::d2i(handle);
    if (h == 0)
        return RX::BoolArray::emptyArray();
    if (h < 0)
        throw util::RuntimeErrorST("map handles not supported for peeking bool arrays!");
    vm::BoolArrayRef value;
    if (!derivationContext->attributeStore.getBoolArrayAt(static_cast<std::int64_t>(h) - 1, value))
        handleOutOfRange(h);
    return value != nullptr ? value : RX::BoolArray::emptyArray();
}

vm::FloatArrayRef Processor::peekFloatArray(double handle) {
    const std::int32_t h = vm::d2i(handle);
    if (h == 0)
        return RX::FloatArray::emptyArray();
    if (h < 0)
        throw util::RuntimeErrorST("map handles not supported for peeking float arrays!");
    vm::FloatArrayRef value;
    if (!derivationContext->attributeStore.getFloatArrayAt(static_cast<std::int64_t>(h) - 1, value))
        handleOutOfRange(h);
    // A null entry and a missing attribute both read as an empty array, so callers can't tell them
    // apart.
    return value != nullptr ? value : RX::FloatArray::emptyArray();
}

vm::StringArrayRef Processor::peekStrArray(double handle) {
    const std::int32_t h = vm::d2i(handle);
    if (h == 0)
        return RX::StringArray::emptyArray();
    if (h < 0)
        throw util::RuntimeErrorST("map handles not supported for peeking string arrays!");
    vm::StringArrayRef value;
    if (!derivationContext->attributeStore.getStringArrayAt(static_cast<std::int64_t>(h) - 1, value))
        handleOutOfRange(h);
    return value != nullptr ? value : RX::StringArray::emptyArray();
}

// Tries the targets in order: material, colour, read-only names, then the attribute store. Only
// the last path closes a pending initialiser and adds a tracker entry.
void Processor::set(const vm::StringRef& keyRef, const vm::StringRef& valueRef) {
    const std::wstring& key = values::textOf(keyRef);
    const std::wstring& value = values::textOf(valueRef);
    Shape& shape = current(shapeStack);
    // Created after the shape check, so a missing shape throws before any write node is opened.
    const WriteNode node(srTracker.get());
    if (startsWith(key, L"material.")) {
        try {
            TextEditCache& edits = scratch->materialEdits.text;
            // The edit is described by the material before the change, the key and the value, so
            // this must run before the material is modified. A hit then replaces the whole
            // material with the remembered result.
            edits.assign(shape.material, key, value);
            if (const util::Material* cached = edits.find()) {
                shape.material = *cached;
                return;
            }
            // A false result means the key was not taken as a material attribute, and it falls
            // through to the checks below. The insert comes only after success, so a failed edit
            // is never remembered.
            if (setMaterialStringAttribute(key, value)) {
                edits.insert(shape.material);
                return;
            }
        } catch (const std::exception& e) {
            addError(formatted(L"Can not set material string attribute %s to '%s' (", key, value) +
                     util::StringUtils::toOSWide(e.what()) + L")");
            return;
        }
    }
    if (key == L"material.color.rgb") {
        color(valueRef);
        return;
    }
    if (key == L"comp.sel" || key == L"initialShape.name" || key == L"initialShape.startRule" ||
        key == L"initialShape.symbol") {
        addWarning(formatted(L"Can not set string attribute %s to '%s' (read-only)", key, value));
        return;
    }
    // The store returns the index set that now includes the value. It must be assigned back,
    // because getHandle looks names up through the shape's set.
    shape.attrIndexSet = derivationContext->attributeStore.setString(shape.attrIndexSet, key, valueRef);
    // Must follow the store call: the name is looked up in the attribute table, and an unknown one
    // throws.
    recordInitializerDone(key);
    if (srTracker != nullptr)
        srTracker->addEntry(keyRef, true);
}

void Processor::set(const vm::StringRef& keyRef, double value) {
    const std::wstring& key = values::textOf(keyRef);
    Shape& shape = current(shapeStack);
    const WriteNode node(srTracker.get());
    if (startsWith(key, L"material.")) {
        const auto& setters = materials::materialFloatSetters();
        const auto found = setters.find(key);
        // Material keys without a setter are not rejected; they continue down and end up as
        // ordinary attributes.
        if (found != setters.end()) {
            NumberEditCache& edits = scratch->materialEdits.number;
            edits.assign(shape.material, key, value);
            if (const util::Material* cached = edits.find()) {
                shape.material = *cached;
                return;
            }
            found->second(shape.material, value);
            edits.insert(shape.material);
            return;
        }
    }
    // These keys write straight into the shape, narrowed to float, and never reach the attribute
    // store.
    if (float* field = scopeOrPivotField(shape, key)) {
        *field = static_cast<float>(value);
        return;
    }
    if (key == L"seedian") {
        // The truncated value taken as unsigned: -1 gives 4294967295 mod 714025 = 106920.
        const std::uint32_t seed = static_cast<std::uint32_t>(vm::d2i(value)) % RandomGenerator::MODULUS;
        // Seed and state are set together, so the shape's random sequence restarts from the new
        // seed. The remainder is below 714025, so it fits the signed type; 714026 gives 1.
        shape.random.seed = static_cast<std::int32_t>(seed);
        shape.random.state = static_cast<std::int32_t>(seed);
        return;
    }
    if (readOnlyFloatKeys().count(key) != 0) {
        addWarning(formatted(L"Can not set float attribute %s to %f (read-only)", key, value));
        return;
    }
    shape.attrIndexSet = derivationContext->attributeStore.setFloat(shape.attrIndexSet, key, value);
    recordInitializerDone(key);
    if (srTracker != nullptr)
        srTracker->addEntry(keyRef, true);
}

void Processor::set(const vm::StringRef& keyRef, bool value) {
    const std::wstring& key = values::textOf(keyRef);
    Shape& shape = current(shapeStack);
    const WriteNode node(srTracker.get());
    // The trim flags are fields of the shape, so these branches return before the store and the
    // initialiser bookkeeping.
    if (key == L"trim.horizontal") {
        shape.trimHorizontal = value;
        return;
    }
    if (key == L"trim.vertical") {
        shape.trimVertical = value;
        return;
    }
    if (startsWith(key, L"material."))
        throw util::RuntimeErrorST("setting material attribute '" + util::StringUtils::toOSNarrow(key) +
                                   "' not implemented yet.");
    shape.attrIndexSet = derivationContext->attributeStore.setBool(shape.attrIndexSet, key, value);
    recordInitializerDone(key);
    if (srTracker != nullptr)
        srTracker->addEntry(keyRef, true);
}

// Array values have no special keys: whatever the name, the value goes to the attribute store, and
// a pending initialiser is closed as for single values.
void Processor::set(const vm::StringRef& key, const vm::BoolArrayRef& value) {
    Shape& shape = current(shapeStack);
    shape.attrIndexSet = derivationContext->attributeStore.setBoolArray(shape.attrIndexSet, values::textOf(key), value);
    recordInitializerDone(values::textOf(key));
}

void Processor::set(const vm::StringRef& key, const vm::FloatArrayRef& value) {
    Shape& shape = current(shapeStack);
    shape.attrIndexSet =
        derivationContext->attributeStore.setFloatArray(shape.attrIndexSet, values::textOf(key), value);
    recordInitializerDone(values::textOf(key));
}

void Processor::set(const vm::StringRef& key, const vm::StringArrayRef& value) {
    Shape& shape = current(shapeStack);
    shape.attrIndexSet =
        derivationContext->attributeStore.setStringArray(shape.attrIndexSet, values::textOf(key), value);
    recordInitializerDone(values::textOf(key));
}
