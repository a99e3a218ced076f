#pragma once

#include "core/moxx/encoders/LumoTextEncoder.h"
#include "core/moxx/encoders/ShapeSources.h"

// Hands the rule reports of each initial shape to the callbacks' lumoReportBool, lumoReportFloat
// and lumoReportString.
class LumoReportEncoder : public LumoTextEncoder {
public:
    LumoReportEncoder(const std::wstring& id, const mox::AttributeMap* options, mox::Callbacks* callbacks);
    ~LumoReportEncoder() override;

    using CoreEncoderBase::encode;
    // encodeReports over the report iterator of initial shape i.
    void encode(moxx::GenerateContext& context, std::size_t initialShapeIndex) override;

    // Per shape with reports, in the iterator's order: its bool reports, then its float reports,
    // then its string reports, each in reporting order.
    void encodeReports(std::size_t initialShapeIndex, const ShapeSource& reportShapes) const;
};
