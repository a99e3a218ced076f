/*
 * Puts the public read interface in front of an owned attribute store and writes attribute sets as
 * XML. The getters add no logic: they forward key, count and status to the store and return its
 * answer. toXML passes the map itself to writeAttributableXML, which reads it back through those
 * same getters, so the writer also works for other implementations of the interface. The text is
 * complete in memory before it is delivered to the caller's buffer.
 */
#include "attributes/AttributeMapImpl.h"

#include "util/ExceptionTranslator.h"
#include "util/OutString.h"
#include "util/XMLUtils.h"

#include <sstream>

// Takes sole ownership of the store. It must not be null, since the getters dereference it without
// a check. Inside the parentheses the name store means the parameter, outside them the member.
AttributeMapImpl::AttributeMapImpl(std::unique_ptr<AttributablePayload>&& store) : store(std::move(store)) {}

AttributeMapImpl::~AttributeMapImpl() = default;

const wchar_t* const* AttributeMapImpl::getKeys(std::size_t* count, mox::Status* status) const {
    // The store has an extension face besides the public one; the cast picks the public one by
    // name, and the other getters do the same. The status goes along untouched, so a problem the
    // store reports reaches the caller directly.
    return static_cast<const mox::Attributable&>(*store).getKeys(count, status);
}

bool AttributeMapImpl::hasKey(const wchar_t* key, mox::Status* status) const {
    return static_cast<const mox::Attributable&>(*store).hasKey(key, status);
}

mox::Attributable::PrimitiveType AttributeMapImpl::getType(const wchar_t* key, mox::Status* status) const {
    return static_cast<const mox::Attributable&>(*store).getType(key, status);
}

bool AttributeMapImpl::getBool(const wchar_t* key, mox::Status* status) const {
    return static_cast<const mox::Attributable&>(*store).getBool(key, status);
}

std::int32_t AttributeMapImpl::getInt(const wchar_t* key, mox::Status* status) const {
    return static_cast<const mox::Attributable&>(*store).getInt(key, status);
}

double AttributeMapImpl::getFloat(const wchar_t* key, mox::Status* status) const {
    return static_cast<const mox::Attributable&>(*store).getFloat(key, status);
}

const wchar_t* AttributeMapImpl::getString(const wchar_t* key, mox::Status* status) const {
    return static_cast<const mox::Attributable&>(*store).getString(key, status);
}

const bool* AttributeMapImpl::getBoolArray(const wchar_t* key, std::size_t* count, mox::Status* status) const {
    return static_cast<const mox::Attributable&>(*store).getBoolArray(key, count, status);
}

const std::int32_t* AttributeMapImpl::getIntArray(const wchar_t* key, std::size_t* count, mox::Status* status) const {
    return static_cast<const mox::Attributable&>(*store).getIntArray(key, count, status);
}

const double* AttributeMapImpl::getFloatArray(const wchar_t* key, std::size_t* count, mox::Status* status) const {
    return static_cast<const mox::Attributable&>(*store).getFloatArray(key, count, status);
}

const wchar_t* const* AttributeMapImpl::getStringArray(const wchar_t* key, std::size_t* count,
                                                       mox::Status* status) const {
    return static_cast<const mox::Attributable&>(*store).getStringArray(key, count, status);
}

char* AttributeMapImpl::toXML(char* buffer, std::size_t* capacity, mox::Status* status) const {
    try {
        // Writing into a local stream first means that an exception during the writing leaves the
        // caller's buffer and capacity as they were.
        std::ostringstream out;
        writeAttributableXML(out, *this);
        return util::deliverString(out.str(), buffer, capacity, status);
    } catch (...) {
        // Exceptions end here and are turned into a status. The caller gets its own buffer pointer
        // back, so the return value alone does not tell that the call failed.
        util::translateException("AttributeMapImpl::toXML", status);
        return buffer;
    }
}

std::ostream& writeAttributableXML(std::ostream& out, const mox::Attributable& map) {
    using namespace util::XMLUtils;
    // The opening tag has no line break after it; the closing tag brings its own in front. A set
    // without keys therefore gives "<attributable>", a line break and "</attributable>".
    out << "<attributable>";
    std::size_t keyCount = 0;
    const wchar_t* const* keys = map.getKeys(&keyCount);
    for (std::size_t i = 0; i < keyCount; ++i) {
        const wchar_t* key = keys[i];
        // A key whose value cannot be read (a setter failed after registering it) is skipped.
        mox::Status status = mox::STATUS_OK;
        std::size_t n = 0;
        switch (map.getType(key)) {
        case mox::Attributable::PT_STRING: {
            // The value is used only once the status is known to be OK. Since status is declared
            // inside the loop, a failed read of one key does not carry over to the next.
            const wchar_t* value = map.getString(key, &status);
            if (status == mox::STATUS_OK)
                writeStringAttribute(out, key, value);
            break;
        }
        case mox::Attributable::PT_FLOAT: {
            const double value = map.getFloat(key, &status);
            if (status == mox::STATUS_OK)
                writeFloatAttribute(out, key, value);
            break;
        }
        case mox::Attributable::PT_BOOL: {
            const bool value = map.getBool(key, &status);
            if (status == mox::STATUS_OK)
                writeBoolAttribute(out, key, value);
            break;
        }
        case mox::Attributable::PT_INT: {
            const std::int32_t value = map.getInt(key, &status);
            if (status == mox::STATUS_OK)
                writeIntAttribute(out, key, value);
            break;
        }
        case mox::Attributable::PT_STRING_ARRAY: {
            // The getter sets n along with status, so the count is read only after the check too.
            const wchar_t* const* values = map.getStringArray(key, &n, &status);
            if (status == mox::STATUS_OK)
                writeStringArrayAttribute(out, key, values, n);
            break;
        }
        case mox::Attributable::PT_FLOAT_ARRAY: {
            const double* values = map.getFloatArray(key, &n, &status);
            if (status == mox::STATUS_OK)
                writeFloatArrayAttribute(out, key, values, n);
            break;
        }
        case mox::Attributable::PT_BOOL_ARRAY: {
            const bool* values = map.getBoolArray(key, &n, &status);
            if (status == mox::STATUS_OK)
                writeBoolArrayAttribute(out, key, values, n);
            break;
        }
        case mox::Attributable::PT_INT_ARRAY: {
            const std::int32_t* values = map.getIntArray(key, &n, &status);
            if (status == mox::STATUS_OK)
                writeIntArrayAttribute(out, key, values, n);
            break;
        }
        default: break;
        }
    }
    // Returns the stream so that the call can be chained like an output operator.
    return out << "\n</attributable>";
}
