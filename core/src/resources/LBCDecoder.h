#pragma once

#include "core/moxx/extensions/CoreFactories.h"
#include "moxx/Decoder.h"

namespace rules {

// The core's compiled-rule decoder: reads and links one compiled rule file into a new
// compiled-rule content object.
class LBCDecoder final : public moxx::LBCDecoder {
public:
    void decode(std::vector<std::shared_ptr<moxx::Content>>& results, std::istream& stream, mox::Cache* cache,
                const std::wstring& key, const moxx::ResolveMap* resolveMap, std::wstring& warnings) override;
};

class LBCDecoderFactory final : public CoreFactories::CoreDecoderFactory {
public:
    LBCDecoderFactory() : CoreDecoderFactory(CoreFactories::LBC_DECODER) {}
    moxx::Extension* create() override { return new LBCDecoder(); }
};

} // namespace rules
