/*
 * Checks the shapeId option, then passes each attribute value that a reader delivers to the eval
 * callback of its type. init stores the option and opens the report block, encodeAttributes walks
 * the shapes of one initial shape, and finish closes the block. The shape source and the reader
 * come in as functions, so the walk itself needs neither the generate context nor the attribute
 * store. A value travels as a variant beside its type code, and reportAttribute relies on the two
 * agreeing.
 */
#include "core/moxx/encoders/AttributeEvalEncoder.h"

#include "core/moxx/encoders/LumoOutputBlock.h"
#include "mox/AttributeMap.h"
#include "mox/Callbacks.h"
#include "moxx/LogFormatter.h"
#include "moxx/Shape.h"
#include "moxx/ShapeIterator.h"
#include "moxx/StatusException.h"
#include "util/common/StringUtils.h"

#include <vector>

namespace {

const wchar_t* const SHAPE_ID_OPTION = L"shapeId";

// The callbacks take the row count, as their "rows" parameter says: a 2 x 3 array reaches the
// host as 2 rows of 3, a one-row list with rows 1.
template <typename T> std::size_t rowsOf(const RX::Array<T>& array) {
    return static_cast<std::size_t>(array.getRows());
}

} // namespace

AttributeEvalEncoder::AttributeEvalEncoder(const std::wstring& id, const mox::AttributeMap* options,
                                           mox::Callbacks* callbacks)
    : CoreEncoderBase(id, options, callbacks) {}

AttributeEvalEncoder::~AttributeEvalEncoder() = default;

mox::ContentType AttributeEvalEncoder::getContentType() const {
    return mox::CT_ATTRIBUTE;
}

void AttributeEvalEncoder::init(moxx::GenerateContext&) {
    // Starts as not found so that null options, which skip getInt, fail the same way as a missing
    // key.
    mox::Status status = mox::STATUS_KEY_NOT_FOUND;
    const std::int32_t value = getOptions() != nullptr ? getOptions()->getInt(SHAPE_ID_OPTION, &status) : 0;
    if (status != mox::STATUS_OK) {
        moxx::LogError("AttributeEvalEncoder::init() : did not find attribute 'shapeId' in options.");
        throw moxx::StatusException(status);
    }
    shapeID = value;
    // Comes after the option has been accepted, so a missing shapeId throws before any block is
    // opened.
    openLumoOutputBlock(ATTRIBUTE_EVAL_BLOCK, getCallbacks(), getOptions());
}

void AttributeEvalEncoder::finish(moxx::GenerateContext&) {
    closeLumoOutputBlock(ATTRIBUTE_EVAL_BLOCK, getCallbacks());
}

void AttributeEvalEncoder::checkShapeID() const {
    // Starts as OK, unlike in init: with null options the value is 0 and the check passes. An
    // option that cannot be read passes too; only a readable value other than 0, say 3, throws.
    mox::Status status = mox::STATUS_OK;
    const std::int32_t value = getOptions() != nullptr ? getOptions()->getInt(SHAPE_ID_OPTION, &status) : 0;
    if (status == mox::STATUS_OK && value != 0) {
        moxx::LogError("%s : currently only support shapeId 0 (= initial shape)") % getID();
        throw moxx::StatusException(mox::STATUS_ILLEGAL_VALUE);
    }
}

void AttributeEvalEncoder::encodeAttributes(std::size_t i, const ShapeSource& initialShape,
                                            const AttributeReader& read) const {
    // Stays outside runWithErrorHandling, since errorHandling 2 would otherwise drop the exception
    // for an unsupported id.
    checkShapeID();
    runWithErrorHandling([&] {
        const std::shared_ptr<moxx::ShapeIterator> shapes = initialShape();
        while (std::shared_ptr<moxx::Shape> shape = shapes->getNext()) {
            // The shape's own id goes to the callbacks, not the shapeId option kept in the member.
            const std::int32_t id = shape->getID();
            read(*shape, [&](const std::wstring& key, std::int32_t code, const AttributeValue& value) {
                reportAttribute(*getCallbacks(), i, id, key, code, value);
            });
        }
    });
}

void AttributeEvalEncoder::reportAttribute(mox::Callbacks& callbacks, std::size_t i, std::int32_t shapeID,
                                           const std::wstring& key, std::int32_t typeCode,
                                           const AttributeValue& value) {
    const wchar_t* k = key.c_str();
    switch (typeCode) {
    case 1: checkCallbackStatus(callbacks.evalBool(i, shapeID, k, std::get<bool>(value))); break;
    case 2: checkCallbackStatus(callbacks.evalFloat(i, shapeID, k, std::get<double>(value))); break;
    case 3: checkCallbackStatus(callbacks.evalString(i, shapeID, k, std::get<std::wstring>(value).c_str())); break;
    case 4: {
        const auto& array = *std::get<std::shared_ptr<const RX::BoolArray>>(value);
        const std::size_t count = static_cast<std::size_t>(array.size());
        // std::vector<bool> has no plain bool storage to point to, hence the array. The unique_ptr
        // frees it even when the status check throws.
        const std::unique_ptr<bool[]> values(new bool[count]);
        for (std::size_t e = 0; e < count; ++e)
            values[e] = array.getData()[e] != 0;
        checkCallbackStatus(callbacks.evalBoolArray(i, shapeID, k, values.get(), count, rowsOf(array)));
        break;
    }
    case 5: {
        const auto& array = *std::get<std::shared_ptr<const RX::FloatArray>>(value);
        const std::size_t count = static_cast<std::size_t>(array.size());
        // An empty array is reported as a null pointer with count 0 rather than skipped.
        checkCallbackStatus(callbacks.evalFloatArray(i, shapeID, k, count > 0 ? array.getData().data() : nullptr, count,
                                                     rowsOf(array)));
        break;
    }
    case 6: {
        const auto& array = *std::get<std::shared_ptr<const RX::StringArray>>(value);
        const std::size_t count = static_cast<std::size_t>(array.size());
        // The pointers are borrowed from the array, which value keeps alive during the call. A
        // null entry is sent as an empty string, so the host gets a valid pointer for each
        // element.
        std::vector<const wchar_t*> texts;
        texts.reserve(count);
        for (std::size_t e = 0; e < count; ++e)
            texts.push_back(array.getData()[e] ? array.getData()[e]->c_str() : L"");
        checkCallbackStatus(callbacks.evalStringArray(i, shapeID, k, texts.data(), count, rowsOf(array)));
        break;
    }
    default: break;
    }
}
