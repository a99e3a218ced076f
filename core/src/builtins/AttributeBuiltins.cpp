// Attribute builtins: handles of attribute names and map entries, the peeks that read them, and
// set, which writes rule attributes, the shape state behind the special keys and the shape's
// material.
#include "vm/Processor.h"

#include "builtins/values/AssetResolution.h"
#include "builtins/values/SharedValues.h"
#include "core/moxx/TextureImpl.h"
#include "rules/AttributeKeyTranslator.h"
#include "shape/Shape.h"
#include "util/BuiltinMaterial.h"
#include "util/RuntimeErrorST.h"
#include "util/common/StringUtils.h"
#include "vm/DerivationContext.h"
#include "vm/NumberConversions.h"
#include "vm/SRTracker.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

namespace {

Shape& current(std::deque<std::unique_ptr<Shape>>& stack) {
    if (stack.empty())
        throw std::runtime_error("SPU: attribute builtin without a current shape");
    return *stack.back();
}

bool startsWith(const std::wstring& text, const wchar_t* prefix) {
    return text.rfind(prefix, 0) == 0;
}

std::wstring formatted(const wchar_t* format, const std::wstring& key, double value) {
    wchar_t number[64];
    std::swprintf(number, 64, L"%f", value);
    std::wstring text = format;
    text.replace(text.find(L"%s"), 2, key);
    text.replace(text.find(L"%f"), 2, number);
    return text;
}

std::wstring formatted(const wchar_t* format, const std::wstring& a, const std::wstring& b) {
    std::wstring text = format;
    text.replace(text.find(L"%s"), 2, a);
    text.replace(text.find(L"%s"), 2, b);
    return text;
}

// The float setters of the material attributes by full name: scalar keys, one element of a
// colour or transform key, and "material.color.a", which writes the opacity.
using FloatSetter = std::function<void(util::Material&, double)>;
const std::unordered_map<std::wstring, FloatSetter>& materialFloatSetters() {
    static const std::unordered_map<std::wstring, FloatSetter> setters = [] {
        std::unordered_map<std::wstring, FloatSetter> table;
#define MOX_SCALAR_SETTER(accessor, name, keyRow, fallbackValue)                                                       \
    table.emplace(L"material." name,                                                                                   \
                  [](util::Material& m, double x) { m.setFloat(util::coreShaderKeyIndexTable[keyRow], x); });
#define MOX_ELEMENT_SETTER(accessor, name, keyRow, element, fallbackValue)                                             \
    table.emplace(L"material." name, [](util::Material& m, double x) { m.setCoreElement(keyRow, element, x); });
#define MOX_ALIAS_SETTER(name, keyRow)                                                                                 \
    table.emplace(L"material." name,                                                                                   \
                  [](util::Material& m, double x) { m.setFloat(util::coreShaderKeyIndexTable[keyRow], x); });
        MOXX_BUILTIN_MATERIAL_ATTRIBUTES(MOX_SCALAR_SETTER, MOX_ELEMENT_SETTER, MOX_ALIAS_SETTER, MOXX_BMA_SKIP,
                                         MOXX_BMA_SKIP, MOXX_BMA_SKIP, MOXX_BMA_SKIP, MOXX_BMA_SKIP, MOXX_BMA_SKIP)
#undef MOX_SCALAR_SETTER
#undef MOX_ELEMENT_SETTER
#undef MOX_ALIAS_SETTER
        return table;
    }();
    return setters;
}

// The texture attributes by full name, whose values are texture keys to resolve: the key row
// and element of the texture they write.
const std::pair<int, std::uint64_t>* materialTextureSlot(const std::wstring& key) {
    static const std::unordered_map<std::wstring, std::pair<int, std::uint64_t>> slots = [] {
        std::unordered_map<std::wstring, std::pair<int, std::uint64_t>> table;
#define MOX_URI_KEY(accessor, name, keyRow, element) table.emplace(L"material." name, std::make_pair(keyRow, element));
        MOXX_BUILTIN_MATERIAL_ATTRIBUTES(MOXX_BMA_SKIP, MOXX_BMA_SKIP, MOXX_BMA_SKIP, MOX_URI_KEY, MOXX_BMA_SKIP,
                                         MOXX_BMA_SKIP, MOXX_BMA_SKIP, MOXX_BMA_SKIP, MOXX_BMA_SKIP)
#undef MOX_URI_KEY
        return table;
    }();
    const auto found = slots.find(key);
    return found != slots.end() ? &found->second : nullptr;
}

// The string attributes "material.name", "material.opacitymap.mode" (blend, mask or opaque,
// compared whole; std::runtime_error "illegal value" otherwise) and "material.shader"; false
// for any other key.
bool setMaterialStringValue(util::Material& material, const std::wstring& key, const std::wstring& value) {
    if (key == L"material.name") {
        material.setString(util::coreShaderKeyIndexTable[21], value);
        return true;
    }
    if (key == L"material.opacitymap.mode") {
        if (value != L"blend" && value != L"mask" && value != L"opaque")
            throw std::runtime_error("illegal value");
        material.setString(util::coreShaderKeyIndexTable[22], value);
        return true;
    }
    if (key == L"material.shader") {
        material.setShaderName(value);
        return true;
    }
    return false;
}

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
    static const std::unordered_map<std::wstring, std::pair<int, int>> fields = {
        {L"scope.tx", {0, 0}}, {L"scope.ty", {0, 1}}, {L"scope.tz", {0, 2}}, {L"scope.sx", {1, 0}},
        {L"scope.sy", {1, 1}}, {L"scope.sz", {1, 2}}, {L"scope.rx", {2, 0}}, {L"scope.ry", {2, 1}},
        {L"scope.rz", {2, 2}}, {L"pivot.px", {3, 0}}, {L"pivot.py", {3, 1}}, {L"pivot.pz", {3, 2}},
        {L"pivot.ox", {4, 0}}, {L"pivot.oy", {4, 1}}, {L"pivot.oz", {4, 2}}};
    const auto found = fields.find(key);
    if (found == fields.end())
        return nullptr;
    util::Vector3<float>* vectors[] = {&shape.scopeTranslation, &shape.scopeSize, &shape.scopeRotation,
                                       &shape.pivotPosition, &shape.pivotOrientation};
    return &(*vectors[found->second.first])[found->second.second];
}

int hexDigit(wchar_t c) {
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

// Closes the write node of a set that opened one, on every normal return.
class WriteNode {
public:
    explicit WriteNode(SRTracker* tracker)
        : tracker(tracker != nullptr && !tracker->applyingEdits ? tracker : nullptr) {
        if (this->tracker != nullptr)
            this->tracker->pushNode(SRTrackerNode::WRITE);
    }
    ~WriteNode() {
        if (tracker != nullptr && std::uncaught_exceptions() == exceptions)
            tracker->pushNode(SRTrackerNode::GENERAL);
    }
    WriteNode(const WriteNode&) = delete;
    WriteNode& operator=(const WriteNode&) = delete;

private:
    SRTracker* tracker;
    int exceptions = std::uncaught_exceptions();
};

} // namespace

void Processor::recordRead(std::int32_t attributeIndex) {
    if (!readTracking)
        return;
    if (runMode == 1)
        readAttributeTracker.readIndices.insert(attributeIndex);
    else if (!readAttributeTracker.pendingInitializers.empty())
        readAttributeTracker.pendingInitializers.back().second.push_back(attributeIndex);
}

void Processor::recordInitializerDone(const std::wstring& name) {
    if (!readTracking || runMode != 0)
        return;
    const AttributeStore& store = derivationContext->attributeStore;
    std::int32_t index = 0;
    {
        const auto shared = store.lockShared();
        index = store.getAttributeTable().findIndex(name);
    }
    if (index == 0)
        throw util::RuntimeErrorST("name not found");
    auto& pending = readAttributeTracker.pendingInitializers;
    // An initialiser that reads nothing undeclared pushed no entry: nothing to record.
    if (pending.empty())
        return;
    readAttributeTracker.initializerDependencies[index] = std::move(pending.back().second);
    pending.pop_back();
    if (!pending.empty())
        pending.back().second.push_back(index);
}

bool Processor::handleNameUsedAsMap() const {
    if (frameStack.empty() || frameStack.back()->method == nullptr)
        return false;
    const std::vector<std::uint8_t>& code = frameStack.back()->method->code;
    std::size_t pc = static_cast<std::size_t>(frameStack.back()->pc);
    if (pc >= code.size())
        return false;
    const std::uint8_t op = code[pc];
    if (op == 21 || op == 24 || op == 25) // iload, dload, aload with an index byte
        pc += 2;
    else if ((op >= 26 && op <= 29) || (op >= 38 && op <= 45)) // the short forms
        pc += 1;
    else
        return false;
    // The invokestatic and its two index bytes must lie inside the code.
    if (pc + 2 >= code.size() || code[pc] != 184)
        return false;
    const std::int32_t index = (static_cast<std::int32_t>(code[pc + 1]) << 8) | code[pc + 2];
    const auto& sites = lbc->handleCallSites;
    return std::binary_search(sites.begin(), sites.end(), index);
}

std::int32_t Processor::resolveHandle(const std::wstring& name, bool asMap, std::int32_t& attributeIndex) const {
    if (asMap)
        return -derivationContext->streetWidthStore.getMapId(name);
    const Shape& shape = *shapeStack.back();
    const std::int32_t value =
        derivationContext->attributeStore.getHandleOfShape(shape.attrIndexSet, name, attributeIndex);
    // Handle h reads value h - 1, so the first value of a column has handle 1.
    return value >= 0 ? value + 1 : 0;
}

double Processor::getHandle(const vm::StringRef& nameRef) {
    const std::wstring& name = values::textOf(nameRef);
    current(shapeStack);
    if (srTracker != nullptr && lbc->getAttributeTypeCode(name) != 0)
        srTracker->addEntry(nameRef, false);
    const bool asMap = handleNameUsedAsMap();
    std::int32_t attributeIndex = 0;
    std::int32_t h = resolveHandle(name, asMap, attributeIndex);
    if (h == 0) {
        std::wstring translated;
        for (AttributeKeyTranslator translate : attributeKeyTranslators()) {
            if (!translate(name, translated, lbc->compilerVersion))
                break;
            h = resolveHandle(translated, asMap, attributeIndex);
            if (h != 0)
                break;
        }
    }
    if (h != 0) {
        if (h > 0)
            recordRead(attributeIndex);
        return h;
    }
    if (readTracking && !asMap && runMode == 0)
        readAttributeTracker.pendingInitializers.emplace_back(name, std::vector<std::int32_t>());
    return 0;
}

double Processor::getHandle(double map, bool key) {
    const std::int32_t id = -vm::d2i(map);
    const auto entry = id > 0 ? derivationContext->streetWidthStore.findBoolKey(id, key) : std::nullopt;
    return entry ? ~*entry : 0;
}

double Processor::getHandle(double map, const vm::StringRef& key) {
    const std::int32_t id = -vm::d2i(map);
    const auto entry =
        id > 0 ? derivationContext->streetWidthStore.findStringKey(id, values::textOf(key)) : std::nullopt;
    return entry ? ~*entry : 0;
}

double Processor::getHandle(double map, double key) {
    const std::int32_t id = -vm::d2i(map);
    const auto entry = id > 0 ? derivationContext->streetWidthStore.findFloatKey(id, key) : std::nullopt;
    return entry ? ~*entry : 0;
}

namespace {

[[noreturn]] void handleOutOfRange(std::int32_t h) {
    throw std::out_of_range("attribute handle " + std::to_string(h) + " is out of range");
}

template <typename T> const T& mapValue(const std::vector<T>& list, std::int32_t h) {
    const std::int64_t entry = ~static_cast<std::int64_t>(h);
    if (entry < 0 || static_cast<std::uint64_t>(entry) >= list.size())
        handleOutOfRange(h);
    return list[static_cast<std::size_t>(entry)];
}

} // namespace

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
    if (h < 0)
        return std::make_shared<const std::wstring>(mapValue(derivationContext->streetWidthStore.getStringValues(), h));
    vm::StringRef value;
    if (!derivationContext->attributeStore.getStringAt(static_cast<std::int64_t>(h) - 1, value))
        handleOutOfRange(h);
    return value != nullptr ? value : values::emptyString();
}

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

void Processor::set(const vm::StringRef& keyRef, const vm::StringRef& valueRef) {
    const std::wstring& key = values::textOf(keyRef);
    const std::wstring& value = values::textOf(valueRef);
    Shape& shape = current(shapeStack);
    const WriteNode node(srTracker.get());
    if (startsWith(key, L"material.")) {
        try {
            TextEditCache& edits = scratch->materialEdits.text;
            edits.assign(shape.material, key, value);
            if (const util::Material* cached = edits.find()) {
                shape.material = *cached;
                return;
            }
            if (const auto* slot = materialTextureSlot(key)) {
                // The resolver reports keys that do not resolve and hands back its placeholder;
                // the element keeps the key text as its URI.
                const std::shared_ptr<moxx::Texture> resolved = values::resolveTexture(*this, value);
                const auto* texture = dynamic_cast<const TextureImpl*>(resolved.get());
                shape.material.setTextureArrayItem(
                    util::coreShaderKeyIndexTable[static_cast<std::size_t>(slot->first)], slot->second,
                    texture != nullptr ? texture->getUtilTexture() : util::emptyTexture(), value);
                edits.insert(shape.material);
                return;
            }
            if (setMaterialStringValue(shape.material, key, value)) {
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
        // "#rrggbb" or "#rrggbbaa".
        const bool sized = (value.size() == 7 || value.size() == 9) && value[0] == L'#';
        int d[6] = {};
        bool digits = sized;
        for (int i = 0; digits && i < 6; ++i)
            digits = (d[i] = hexDigit(value[1 + i])) >= 0;
        if (!digits) {
            addWarning(L"Color with invalid argument '" + value + L"', ignoring operation.");
            return;
        }
        shape.material.setDiffuseColor(
            {(16 * d[0] + d[1]) / 255.0, (16 * d[2] + d[3]) / 255.0, (16 * d[4] + d[5]) / 255.0});
        if (value.size() == 9) {
            const int a = hexDigit(value[7]), b = hexDigit(value[8]);
            if (a < 0 || b < 0)
                addWarning(L"Color with invalid alpha argument '" + value + L"', ignoring alpha.");
            else
                shape.material.setFloat(util::coreShaderKeyIndexTable[2], (16 * a + b) / 255.0);
        }
        return;
    }
    if (key == L"comp.sel" || key == L"initialShape.name" || key == L"initialShape.startRule" ||
        key == L"initialShape.symbol") {
        addWarning(formatted(L"Can not set string attribute %s to '%s' (read-only)", key, value));
        return;
    }
    shape.attrIndexSet = derivationContext->attributeStore.setString(shape.attrIndexSet, key, valueRef);
    recordInitializerDone(key);
    if (srTracker != nullptr)
        srTracker->addEntry(keyRef, true);
}

void Processor::set(const vm::StringRef& keyRef, double value) {
    const std::wstring& key = values::textOf(keyRef);
    Shape& shape = current(shapeStack);
    const WriteNode node(srTracker.get());
    if (startsWith(key, L"material.")) {
        const auto& setters = materialFloatSetters();
        const auto found = setters.find(key);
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
    if (float* field = scopeOrPivotField(shape, key)) {
        *field = static_cast<float>(value);
        return;
    }
    if (key == L"seedian") {
        // The truncated value taken as unsigned: -1 gives 4294967295 mod 714025 = 106920.
        const std::uint32_t seed = static_cast<std::uint32_t>(vm::d2i(value)) % RandomGenerator::MODULUS;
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
