#pragma once

#include "core/moxx/encoders/CoreEncoderBase.h"
#include "core/moxx/encoders/LumoOutputBlock.h"

// The shell of the core's rule-output encoders (errors, prints, reports): one content type and
// one output block, opened in init when the callbacks take output blocks and closed in finish.
class LumoTextEncoder : public CoreEncoderBase {
public:
    LumoTextEncoder(const std::wstring& id, const mox::AttributeMap* options, mox::Callbacks* callbacks,
                    mox::ContentType contentType, const LumoOutputBlock& block);
    ~LumoTextEncoder() override;

    mox::ContentType getContentType() const override;
    void init(moxx::GenerateContext& context) override;
    void finish(moxx::GenerateContext& context) override;

private:
    const mox::ContentType contentType;
    const LumoOutputBlock& block;
};
