/*
 * Moves attribute sets between the two interfaces: one function copies an extension-side set into
 * a new public map, the other walks a public set and reports to a visitor. Both run through the
 * key list, switch on the type of each key and pass the value on to the matching typed call, a
 * builder setter or a visitor operation. They differ at an unknown type: the copy ends with an
 * exception, while the walk goes on with the next key. Array values travel as a pointer with a
 * count, so the copy first reshapes string and bool arrays that are stored differently.
 */
#include "attributes/AttributableUtils.h"

#include "attributes/AttributableBuilderImpl.h"
#include "moxx/Attributable.h"
#include "util/common/StringUtils.h"

#include <boost/format.hpp>

#include <memory>
#include <stdexcept>
#include <vector>

namespace AttributableUtils {

AttributeVisitor::~AttributeVisitor() = default;
void AttributeVisitor::visitBool(const wchar_t*, bool) {}
void AttributeVisitor::visitFloat(const wchar_t*, double) {}
void AttributeVisitor::visitInt(const wchar_t*, std::int32_t) {}
void AttributeVisitor::visitString(const wchar_t*, const wchar_t*) {}
void AttributeVisitor::visitBoolArray(const wchar_t*, const bool*, std::size_t) {}
void AttributeVisitor::visitFloatArray(const wchar_t*, const double*, std::size_t) {}
void AttributeVisitor::visitIntArray(const wchar_t*, const std::int32_t*, std::size_t) {}
void AttributeVisitor::visitStringArray(const wchar_t*, const wchar_t* const*, std::size_t) {}

namespace {

struct BuilderDeleter {
    // The builder is released through its own destroy() instead of delete; as a unique_ptr deleter
    // this runs on the normal return as well as when the loop below throws.
    void operator()(AttributableBuilderImpl* builder) const { builder->destroy(); }
};

} // namespace

const mox::AttributeMap* attributableToAttributeMap(const moxx::Attributable& source) {
    std::unique_ptr<AttributableBuilderImpl, BuilderDeleter> builder(new AttributableBuilderImpl());
    for (const std::wstring& key : source.getKeys()) {
        const wchar_t* k = key.c_str();
        const std::uint8_t type = source.getType(key);
        switch (type) {
        case moxx::Attributable::PT_STRING: builder->setString(k, source.getString(key).c_str()); break;
        case moxx::Attributable::PT_FLOAT: builder->setFloat(k, source.getFloat(key)); break;
        // Only the value 1 counts as true; other values become false, and the bool array case
        // below applies the same test.
        case moxx::Attributable::PT_BOOL: builder->setBool(k, source.getBool(key) == 1); break;
        case moxx::Attributable::PT_INT: builder->setInt(k, source.getInt(key)); break;
        case moxx::Attributable::PT_STRING_ARRAY: {
            const std::vector<std::wstring>& values = source.getStringArray(key);
            // The setter takes an array of C strings. These pointers refer to the texts held by
            // values, so that vector has to stay in place until the setter has returned.
            std::vector<const wchar_t*> pointers;
            pointers.reserve(values.size());
            for (const std::wstring& value : values)
                pointers.push_back(value.c_str());
            builder->setStringArray(k, pointers.data(), pointers.size());
            break;
        }
        case moxx::Attributable::PT_FLOAT_ARRAY: {
            const std::vector<double>& values = source.getFloatArray(key);
            builder->setFloatArray(k, values.data(), values.size());
            break;
        }
        case moxx::Attributable::PT_BOOL_ARRAY: {
            const std::vector<std::uint8_t>& bytes = source.getBoolArray(key);
            // A std::vector<bool> packs its elements and has no bool pointer to hand out, hence
            // the plain array. Bytes {0, 1, 2} become {false, true, false}; an empty source gives
            // a valid allocation of length zero.
            const std::unique_ptr<bool[]> values(new bool[bytes.size()]);
            for (std::size_t i = 0; i < bytes.size(); ++i)
                values[i] = bytes[i] == 1;
            builder->setBoolArray(k, values.get(), bytes.size());
            break;
        }
        case moxx::Attributable::PT_INT_ARRAY: {
            const std::vector<std::int32_t>& values = source.getIntArray(key);
            builder->setIntArray(k, values.data(), values.size());
            break;
        }
        default:
            // The cast makes the format print the type as a number; an eight-bit value would be
            // printed as a character.
            throw std::runtime_error(util::StringUtils::toOSNarrow(
                (boost::wformat(L"atttribute '%s' has type %d - not supported") % key % static_cast<int>(type)).str()));
        }
    }
    // The map is created before the builder goes out of scope and is destroyed.
    return builder->createAttributeMap(nullptr);
}

void visitAttributes(const mox::Attributable* attributes, AttributeVisitor& visitor) {
    if (attributes == nullptr)
        return;
    std::size_t keyCount = 0;
    const wchar_t* const* keys = attributes->getKeys(&keyCount);
    for (std::size_t i = 0; i < keyCount; ++i) {
        const wchar_t* key = keys[i];
        std::size_t count = 0;
        switch (attributes->getType(key)) {
        case mox::Attributable::PT_STRING: visitor.visitString(key, attributes->getString(key)); break;
        case mox::Attributable::PT_FLOAT: visitor.visitFloat(key, attributes->getFloat(key)); break;
        case mox::Attributable::PT_BOOL: visitor.visitBool(key, attributes->getBool(key)); break;
        case mox::Attributable::PT_INT: visitor.visitInt(key, attributes->getInt(key)); break;
        case mox::Attributable::PT_STRING_ARRAY: {
            // The getter has its own statement because it fills count. Inside the visitor's
            // argument list the evaluation order would be unspecified, and count could still be
            // read as 0.
            const wchar_t* const* values = attributes->getStringArray(key, &count);
            visitor.visitStringArray(key, values, count);
            break;
        }
        case mox::Attributable::PT_FLOAT_ARRAY: {
            const double* values = attributes->getFloatArray(key, &count);
            visitor.visitFloatArray(key, values, count);
            break;
        }
        case mox::Attributable::PT_BOOL_ARRAY: {
            const bool* values = attributes->getBoolArray(key, &count);
            visitor.visitBoolArray(key, values, count);
            break;
        }
        case mox::Attributable::PT_INT_ARRAY: {
            const std::int32_t* values = attributes->getIntArray(key, &count);
            visitor.visitIntArray(key, values, count);
            break;
        }
        default: break;
        }
    }
}

} // namespace AttributableUtils
