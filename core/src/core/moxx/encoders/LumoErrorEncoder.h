#pragma once

#include "core/moxx/encoders/LumoTextEncoder.h"
#include "core/moxx/encoders/ShapeSources.h"

// Hands the rule errors and asset errors of each initial shape to the callbacks' lumoError and
// assetError.
class LumoErrorEncoder : public LumoTextEncoder {
public:
    LumoErrorEncoder(const std::wstring& id, const mox::AttributeMap* options, mox::Callbacks* callbacks);
    ~LumoErrorEncoder() override;

    using CoreEncoderBase::encode;
    // encodeErrors over the initial-shape iterator and the error iterator of initial shape i.
    void encode(moxx::GenerateContext& context, std::size_t initialShapeIndex) override;

    // The errors of initial shape i: those of the initial shape itself, then its asset errors,
    // then those of each shape with rule errors.
    void encodeErrors(std::size_t initialShapeIndex, const ShapeSource& initialShape,
                      const ErrorShapeSource& errorShapes) const;
};
