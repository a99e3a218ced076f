#pragma once

#include "core/moxx/encoders/CoreEncoderBase.h"
#include "core/moxx/encoders/ShapeSources.h"

// Hands the rule reports of each initial shape to the callbacks' lumoReportBool, lumoReportFloat
// and lumoReportString.
class LumoReportEncoder : public CoreEncoderBase {
public:
    LumoReportEncoder(const std::wstring& id, const mox::AttributeMap* options, mox::Callbacks* callbacks);
    ~LumoReportEncoder() override;

    // lumoreport, as the encoder's description declares; nothing reads it.
    mox::ContentType getContentType() const override;
    // Opens the report block when the callbacks take output blocks.
    void init(moxx::GenerateContext& context) override;
    void finish(moxx::GenerateContext& context) override;
    using CoreEncoderBase::encode;
    // encodeReports over the report iterator of initial shape i.
    void encode(moxx::GenerateContext& context, std::size_t initialShapeIndex) override;

    // Per shape with reports, in the iterator's order: its bool reports, then its float reports,
    // then its string reports, each in reporting order.
    void encodeReports(std::size_t initialShapeIndex, const ShapeSource& reportShapes) const;
};
