/*
 * Presents one shape of a derivation through keys, values, geometry, material, reports and trim
 * planes. Single bool, float and string values are sought among the builtin getters first and
 * then, if the declared type fits, in the attribute store; a key that neither answers ends in
 * std::domain_error. Values from the store are copied into lists of the view, so that references
 * can be returned. Errors, prints and reports come from the shape tree, and a view without one
 * falls back to the initial records or to empty lists. keysMutex guards the key list, valueMutex
 * the cached values.
 */
#include "core/moxx/shapeview/ShapeImpl.h"

#include "attributes/UnknownKeyMessage.h"
#include "core/moxx/materials/MaterialImpl.h"
#include "core/moxx/shapeview/ShapeTreeRecords.h"
#include "moxx/Geometry.h"
#include "moxx/TrimPlane.h"
#include "shape/Shape.h"
#include "util/mesh/TrimPlane.h"
#include "vm/DerivationContext.h"

#include <algorithm>
#include <stdexcept>

namespace {

const std::wstring ARRAY_DIM_ROWS = L"/arrayDimRows/";

bool startsWith(const std::wstring& text, const std::wstring& prefix) {
    // compare limits the count to the length of the text, so a text shorter than the prefix is
    // simply unequal and needs no check of its own.
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool isPseudoKey(const std::wstring& key) {
    return key == L".ID" || key == L".parentID" || key == L".shapeSymbol";
}

// Being noreturn, it may end a getter that has no value to return, and code behind a failed check
// can rely on the check having passed.
[[noreturn]] void unknownKey(const wchar_t* typeWord, const std::wstring& key) {
    throw std::domain_error(makeUnknownKeyMessage(typeWord, key));
}

// The low byte of every unit, as the unknown-key texts narrow keys.
std::string lowBytes(const std::wstring& key) {
    // This masks and does not encode: U+0141 becomes the byte 0x41, which reads as "A", so
    // different keys can look alike in the message.
    std::string narrow;
    narrow.reserve(key.size());
    for (const wchar_t c : key)
        narrow += static_cast<char>(static_cast<unsigned char>(c & 0xff));
    return narrow;
}

// The host object named by a host key: the hexadecimal number after the first "data=" (an
// optional "0x" allowed). Null without "data=", with text after the number, or for 0; a text that
// is no number, or one too large, fails with the conversion's own exception.
void* hostAddress(const std::wstring& key) {
    const std::size_t at = key.find(L"data=");
    if (at == std::wstring::npos)
        return nullptr;
    // The 5 is the length of "data=". From "data=0x1F" the rest is "0x1F", which converts to 31
    // with all four characters used; "1Fz" uses two of three and is refused below.
    const std::wstring digits = key.substr(at + 5);
    // The conversion would wrap a negative number around; a sign is no address.
    const std::size_t first = digits.find_first_not_of(L" \t\n\v\f\r");
    // stoull skips leading white space itself, so the sign has to be looked for behind the same
    // characters; "data= -1" is refused too.
    if (first != std::wstring::npos && digits[first] == L'-')
        return nullptr;
    std::size_t used = 0;
    const unsigned long long address = std::stoull(digits, &used, 16);
    if (used != digits.size())
        return nullptr;
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(address));
}

} // namespace

ShapeImpl::ShapeImpl(const ::Shape* shape, std::shared_ptr<DerivationContext> derivationContext,
                     std::shared_ptr<ShapeTree> shapeTree)
    : derivationContext(std::move(derivationContext)), shapeTree(std::move(shapeTree)), shape(shape) {
    // The parameter derivationContext has been moved from by now, so the test must read the member
    // through this. A null shapeTree is accepted, and the methods that use the tree check for it.
    if (this->derivationContext == nullptr || shape == nullptr)
        throw std::invalid_argument("ShapeImpl: a shape view needs a shape and its derivation context");
}

ShapeImpl::~ShapeImpl() = default;

// Gives access to the implementation behind the public interface; another implementation of
// moxx::Shape is rejected with an exception, not returned as null.
const ShapeImpl& ShapeImpl::of(const moxx::Shape& shape) {
    const auto* view = dynamic_cast<const ShapeImpl*>(&shape);
    if (view == nullptr)
        throw std::invalid_argument("the shape is not a shape view of this library");
    return *view;
}

// Without an lbc the code is 0 for any key. The getters compare this code before they read
// lbc->compilerVersion, so the order of those conditions must stay.
std::int32_t ShapeImpl::declaredType(const std::wstring& key) const {
    return derivationContext->lbc != nullptr ? derivationContext->lbc->getAttributeTypeCode(key) : 0;
}

const std::wstring& ShapeImpl::cacheString(std::wstring text) const {
    // Each text is an object of its own behind a pointer, so growth of the list moves pointers
    // only and references handed out earlier stay valid. It is allocated before the lock is taken,
    // which keeps the locked part short.
    auto cached = std::make_shared<const std::wstring>(std::move(text));
    std::lock_guard<std::mutex> held(valueMutex);
    stringValues.push_back(cached);
    return *cached;
}

const std::vector<std::wstring>& ShapeImpl::getKeys() const {
    std::lock_guard<std::mutex> held(keysMutex);
    // Empty means not built yet; a finished list holds at least the three dotted keys added at the
    // end. It is not assigned again after that, so callers can read the returned reference without
    // the lock.
    if (!keys.empty())
        return keys;
    std::vector<std::wstring> list;
    fillBuiltinKeys(list);
    const AttributeStore& store = derivationContext->attributeStore;
    std::vector<std::wstring> names;
    {
        // The shared lock covers just the copying of the names. It ends with this block, so the
        // store calls in the loop below run without it.
        const auto shared = store.lockShared();
        store.getAttributeTable().collectNames(names);
    }
    for (const std::wstring& name : names) {
        const std::int32_t code = declaredType(name);
        // The table may know names that this lbc does not declare; they are left out.
        if (code == ATTR_NONE)
            continue;
        list.push_back(name);
        // A rows key exists only for arrays of more than one row. An array "heights" with 3 rows
        // adds "heights" and "/arrayDimRows/heights"; with one row, or for a single value, whose
        // count is 0, only the name is added.
        if (getArrayRowCount(*derivationContext, shape->attrIndexSet, name, code) > 1)
            list.push_back(ARRAY_DIM_ROWS + name);
    }
    list.insert(list.end(), {L".ID", L".parentID", L".shapeSymbol"});
    keys = std::move(list);
    return keys;
}

bool ShapeImpl::hasKey(const std::wstring& key) const {
    // Matches the whole key by linear search, and the first call also builds the list.
    const auto& all = getKeys();
    return std::find(all.begin(), all.end(), key) != all.end();
}

std::uint8_t ShapeImpl::getType(const std::wstring& key) const {
    // Builtin keys win over declared attributes of the same name, the same order in which getBool,
    // getFloat and getString look.
    const auto builtin = getBuiltinType(key);
    if (builtin != mox::Attributable::PT_UNDEFINED)
        return builtin;
    switch (declaredType(key)) {
    case ATTR_BOOL: return PT_BOOL;
    case ATTR_FLOAT: return PT_FLOAT;
    case ATTR_STRING: return PT_STRING;
    case ATTR_BOOLARRAY: return PT_BOOL_ARRAY;
    case ATTR_FLOATARRAY: return PT_FLOAT_ARRAY;
    case ATTR_STRINGARRAY: return PT_STRING_ARRAY;
    default: break;
    }
    // The prefix is tested first, so hasKey searches the list just for keys that can be rows keys.
    // A rows key of an array with one row is not listed and therefore counts as unknown.
    if (isPseudoKey(key) || (startsWith(key, ARRAY_DIM_ROWS) && hasKey(key)))
        return PT_INT;
    throw std::domain_error("Unknown key '" + lowBytes(key) + "'");
}

std::uint8_t ShapeImpl::getBool(const std::wstring& key) const {
    bool builtin = false;
    const bool value = getBuiltinBool(key, builtin);
    if (builtin)
        return value;
    bool stored = false;
    // A key declared as bool for which the store finds no value is refused just like an unknown
    // key.
    if (declaredType(key) == ATTR_BOOL &&
        derivationContext->attributeStore.getBool(shape->attrIndexSet, key, derivationContext->lbc->compilerVersion,
                                                  stored))
        return stored;
    unknownKey(L"bool", key);
}

std::int32_t ShapeImpl::getInt(const std::wstring& key) const {
    if (key == L".ID")
        return shape->id;
    // 0 stands for no parent, as in getParentID.
    if (key == L".parentID")
        return shape->parent != nullptr ? shape->parent->id : 0;
    if (key == L".shapeSymbol")
        return shape->ruleIndex;
    if (startsWith(key, ARRAY_DIM_ROWS) && hasKey(key)) {
        // Cuts the prefix off again: "/arrayDimRows/heights" asks for the rows of "heights".
        const std::wstring name = key.substr(ARRAY_DIM_ROWS.size());
        const std::int32_t code = derivationContext->attributeStore.getAttributeTable().getTypeCodeShared(name);
        return getArrayRowCount(*derivationContext, shape->attrIndexSet, name, code);
    }
    unknownKey(L"int", key);
}

double ShapeImpl::getFloat(const std::wstring& key) const {
    bool builtin = false;
    const double value = getBuiltinFloat(key, builtin);
    if (builtin)
        return value;
    double stored = 0.0;
    if (declaredType(key) == ATTR_FLOAT &&
        derivationContext->attributeStore.getFloat(shape->attrIndexSet, key, derivationContext->lbc->compilerVersion,
                                                   stored))
        return stored;
    unknownKey(L"float", key);
}

const std::wstring& ShapeImpl::getString(const std::wstring& key) const {
    bool builtin = false;
    // A builtin string is passed on as the getter's own reference, without a copy in the cache.
    const std::wstring& value = getBuiltinString(key, builtin);
    if (builtin)
        return value;
    AttributeStore::StringPtr stored;
    if (declaredType(key) == ATTR_STRING &&
        derivationContext->attributeStore.getString(shape->attrIndexSet, key, derivationContext->lbc->compilerVersion,
                                                    stored))
        // Every answer is a copy of its own, so two answers are two objects.
        return cacheString(stored != nullptr ? *stored : std::wstring());
    unknownKey(L"string", key);
}

const std::vector<std::uint8_t>& ShapeImpl::getBoolArray(const std::wstring& key) const {
    AttributeStore::BoolArrayPtr stored;
    // The order matters: stored is looked at only after a successful lookup. unknownKey does not
    // return, so stored is not null from here on.
    if (declaredType(key) != ATTR_BOOLARRAY ||
        !derivationContext->attributeStore.getBoolArray(shape->attrIndexSet, key,
                                                        derivationContext->lbc->compilerVersion, stored) ||
        stored == nullptr)
        unknownKey(L"bool array", key);
    // The copy separates the caller's reference from the store's array. Each call adds another
    // copy to the view, so code that reads in a loop does better to keep the reference.
    auto copy = std::make_shared<const std::vector<std::uint8_t>>(stored->getData());
    std::lock_guard<std::mutex> held(valueMutex);
    boolArrayValues.push_back(copy);
    return *copy;
}

const std::vector<std::int32_t>& ShapeImpl::getIntArray(const std::wstring& key) const {
    // getType yields no int array type for any key, so this getter refuses all of them.
    unknownKey(L"int array", key);
}

const std::vector<double>& ShapeImpl::getFloatArray(const std::wstring& key) const {
    AttributeStore::FloatArrayPtr stored;
    if (declaredType(key) != ATTR_FLOATARRAY ||
        !derivationContext->attributeStore.getFloatArray(shape->attrIndexSet, key,
                                                         derivationContext->lbc->compilerVersion, stored) ||
        stored == nullptr)
        unknownKey(L"float array", key);
    auto copy = std::make_shared<const std::vector<double>>(stored->getData());
    std::lock_guard<std::mutex> held(valueMutex);
    floatArrayValues.push_back(copy);
    return *copy;
}

const std::vector<std::wstring>& ShapeImpl::getStringArray(const std::wstring& key) const {
    AttributeStore::StringArrayPtr stored;
    if (declaredType(key) != ATTR_STRINGARRAY ||
        !derivationContext->attributeStore.getStringArray(shape->attrIndexSet, key,
                                                          derivationContext->lbc->compilerVersion, stored) ||
        stored == nullptr)
        unknownKey(L"string array", key);
    std::vector<std::wstring> texts;
    texts.reserve(stored->size());
    // A null element becomes an empty string instead of being dropped, so indices still match the
    // stored array.
    for (const auto& element : stored->getData())
        texts.push_back(element != nullptr ? *element : std::wstring());
    auto copy = std::make_shared<const std::vector<std::wstring>>(std::move(texts));
    std::lock_guard<std::mutex> held(valueMutex);
    stringArrayValues.push_back(copy);
    return *copy;
}

// A host key triggers an action here and does not fetch data: runHostRequest receives the address
// and the tree, and the caller gets null. Otherwise the call ends in an exception, so a null
// result means that the request was run.
void* ShapeImpl::getBlindData(const std::wstring& key) const {
    // The host keys, tested in this order; only a view with a tree answers them.
    static const wchar_t* const hostKeys[] = {L"/TF/addShapeTreeToRenderer", L"/TF/addShapesToRenderer",
                                              L"/TF/extractShapeTree", L"/TF/extractAttributesUsage"};
    if (shapeTree != nullptr) {
        for (const wchar_t* prefix : hostKeys) {
            if (!startsWith(key, prefix))
                continue;
            // The address is read (and a malformed number fails) before anything else; a key
            // without a usable address is refused like an unknown one.
            void* const address = hostAddress(key);
            // Leaves the loop for the unknownKey call at the end, without trying the remaining
            // prefixes.
            if (address == nullptr)
                break;
            runHostRequest(prefix, address, *shapeTree);
            return nullptr;
        }
    }
    unknownKey(L"blind data", key);
}

std::int32_t ShapeImpl::getID() const {
    return shape->id;
}

std::int32_t ShapeImpl::getParentID() const {
    return shape->parent != nullptr ? shape->parent->id : 0;
}

std::shared_ptr<moxx::Geometry> ShapeImpl::getGeometry() const {
    // The view keeps no geometry itself; each call goes through the converter shared by the
    // derivation.
    return derivationContext->geometryConverter.convert(shape->geometry);
}

std::shared_ptr<moxx::Material> ShapeImpl::getMaterial() const {
    std::lock_guard<std::mutex> held(valueMutex);
    // Created on first demand and then shared, so repeated calls return the same object.
    if (material == nullptr)
        material = std::make_shared<MaterialImpl>(shape->material);
    return material;
}

util::Material ShapeImpl::getMaterialValues() const {
    std::lock_guard<std::mutex> held(valueMutex);
    // Reads the shape's own material as long as no view of it exists, without creating one.
    // Afterwards the values come from that view; the static_cast holds because getMaterial stores
    // nothing but a MaterialImpl. Returning by value means that no reference leaves the lock.
    if (material == nullptr)
        return shape->material;
    return static_cast<const MaterialImpl&>(*material).getValues();
}

const moxx::Shape::LumoErrors& ShapeImpl::getLumoErrors() const {
    if (shapeTree == nullptr)
        return derivationContext->initErrors;
    return treeErrorsOf(*shapeTree, *shape);
}

const std::wstring& ShapeImpl::getLumoPrint() const {
    if (shapeTree == nullptr)
        return derivationContext->initPrintOutput;
    return treePrintOf(*shapeTree, *shape);
}

const moxx::Reports::BoolReports& ShapeImpl::getBoolReports() const {
    // Static because a reference to it is returned; views without a tree share this one empty
    // list.
    static const moxx::Reports::BoolReports none;
    return shapeTree != nullptr ? treeBoolReportsOf(*shapeTree, *shape) : none;
}

const moxx::Reports::FloatReports& ShapeImpl::getFloatReports() const {
    static const moxx::Reports::FloatReports none;
    return shapeTree != nullptr ? treeFloatReportsOf(*shapeTree, *shape) : none;
}

const moxx::Reports::StringReports& ShapeImpl::getStringReports() const {
    static const moxx::Reports::StringReports none;
    return shapeTree != nullptr ? treeStringReportsOf(*shapeTree, *shape) : none;
}

std::int32_t ShapeImpl::getRuleIndex() const {
    return shape->ruleIndex;
}

const moxx::Shape::TrimPlanes& ShapeImpl::getTrimPlanes() const {
    std::lock_guard<std::mutex> held(valueMutex);
    // Unequal sizes mean not converted yet. A shape without planes compares 0 with 0 and returns
    // the empty list at once. If a conversion throws halfway, the sizes still differ, and the next
    // call clears the partial list and starts again.
    if (trimPlanes.size() != shape->trimPlanes.size()) {
        trimPlanes.clear();
        for (const auto& plane : shape->trimPlanes)
            trimPlanes.push_back(derivationContext->geometryConverter.convertTrimPlane(plane));
    }
    return trimPlanes;
}

// Needs context.lbc to be set, since it is dereferenced before the type code is looked at; getKeys
// calls this only for names with a declared type.
std::int32_t getArrayRowCount(const DerivationContext& context, const AttributeStore::AttrIndexSetPtr& set,
                              const std::wstring& key, std::int32_t typeCode) {
    // The local shared pointer keeps the lbc alive while version refers into it.
    const std::shared_ptr<LBC> lbc = context.lbc;
    const util::Version& version = lbc->compilerVersion;
    const AttributeStore& store = context.attributeStore;
    // Stays 0 for a type that is no array, for a value that is not found and for a null array, so
    // 0 is no error signal.
    std::uint64_t rows = 0;
    switch (typeCode) {
    case ATTR_BOOLARRAY: {
        AttributeStore::BoolArrayPtr value;
        if (store.getBoolArray(set, key, version, value) && value != nullptr)
            rows = value->getRows();
        break;
    }
    case ATTR_FLOATARRAY: {
        AttributeStore::FloatArrayPtr value;
        if (store.getFloatArray(set, key, version, value) && value != nullptr)
            rows = value->getRows();
        break;
    }
    case ATTR_STRINGARRAY: {
        AttributeStore::StringArrayPtr value;
        if (store.getStringArray(set, key, version, value) && value != nullptr)
            rows = value->getRows();
        break;
    }
    default: break;
    }
    return static_cast<std::int32_t>(rows);
}
