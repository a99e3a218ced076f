#pragma once

#include "core/moxx/encoders/LumoTextEncoder.h"
#include "core/moxx/encoders/ShapeSources.h"

// Hands the rule print output of each initial shape to the callbacks' lumoPrint.
class LumoPrintEncoder : public LumoTextEncoder {
public:
    LumoPrintEncoder(const std::wstring& id, const mox::AttributeMap* options, mox::Callbacks* callbacks);
    ~LumoPrintEncoder() override;

    using CoreEncoderBase::encode;
    // encodePrints over the initial-shape iterator and the print iterator of initial shape i.
    void encode(moxx::GenerateContext& context, std::size_t initialShapeIndex) override;

    // The print texts of initial shape i: that of the initial shape itself, then those of the
    // shapes that printed; empty texts are not delivered.
    void encodePrints(std::size_t initialShapeIndex, const ShapeSource& initialShape,
                      const ShapeSource& printShapes) const;
};
