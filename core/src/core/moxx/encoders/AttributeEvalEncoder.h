#pragma once

#include "core/moxx/encoders/CoreEncoderBase.h"
#include "core/moxx/encoders/ShapeSources.h"
#include "values/Array.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>

namespace moxx {
class Shape;
}

// Reports the evaluated rule attributes of each initial shape through the callbacks' eval
// operations; with file or memory output they go into the report block.
class AttributeEvalEncoder : public CoreEncoderBase {
public:
    // A value as the attribute store delivers it, by type code: 1 bool, 2 float, 3 string,
    // 4 bool array, 5 float array, 6 string array.
    using AttributeValue = std::variant<bool, double, std::wstring, std::shared_ptr<const RX::BoolArray>,
                                        std::shared_ptr<const RX::FloatArray>, std::shared_ptr<const RX::StringArray>>;
    using AttributeSink =
        std::function<void(const std::wstring& key, std::int32_t typeCode, const AttributeValue& value)>;
    // Reads the declared attributes of a shape, handing each to the sink as it is read.
    using AttributeReader = std::function<void(const moxx::Shape& shape, const AttributeSink& sink)>;

    AttributeEvalEncoder(const std::wstring& id, const mox::AttributeMap* options, mox::Callbacks* callbacks);
    ~AttributeEvalEncoder() override;

    // attribute
    mox::ContentType getContentType() const override;
    // Reads "shapeId" whatever the callbacks; with output blocks also opens the report block.
    void init(moxx::GenerateContext& context) override;
    void finish(moxx::GenerateContext& context) override;
    using CoreEncoderBase::encode;
    // encodeAttributes over the initial-shape iterator of initial shape i, reading the store.
    void encode(moxx::GenerateContext& context, std::size_t initialShapeIndex) override;

    // Only shape id 0 (the initial shape) is supported: any other "shapeId" throws
    // moxx::StatusException 30, outside the error handling.
    void checkShapeID() const;
    // checkShapeID, then each attribute that read delivers for the shapes of initialShape goes
    // to reportAttribute, under the error handling.
    void encodeAttributes(std::size_t initialShapeIndex, const ShapeSource& initialShape,
                          const AttributeReader& read) const;

    // Calls the eval operation of the type code; other codes call nothing. A value that does
    // not match its code throws std::bad_variant_access; a failing callback throws
    // moxx::StatusException.
    static void reportAttribute(mox::Callbacks& callbacks, std::size_t initialShapeIndex, std::int32_t shapeID,
                                const std::wstring& key, std::int32_t typeCode, const AttributeValue& value);

    std::int32_t getShapeID() const { return shapeID; }

    // The reader of encode: under the store's shared lock the store's keys are copied, then each
    // key that the compiled rule declares with a code 1 to 6 is read under the lock and handed to
    // the sink without it. A value the store cannot deliver throws std::runtime_error
    // "Invalid attr key <key>".
    static void readStoreAttributes(const moxx::Shape& shape, const AttributeSink& sink);

private:
    std::int32_t shapeID = 0;
};
