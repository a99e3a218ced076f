#pragma once

#include "core/moxx/extensions/CoreFactories.h"
#include "moxx/Decoder.h"

namespace resources {

// Raw pixel blocks (".raw"): size and pixel format come from the URI's query items "width",
// "height" and "format"; the bytes are used unchanged, rows of width pixels.
class RawTextureDecoder final : public moxx::TextureDecoder {
public:
    void decode(std::vector<std::shared_ptr<moxx::Content>>& results, std::istream& stream, mox::Cache* cache,
                const std::wstring& key, const moxx::ResolveMap* resolveMap, std::wstring& warnings) override;
};

// Text files (".txt") to one text.
class TextDecoder final : public moxx::StringDecoder {
public:
    void decode(std::vector<std::shared_ptr<moxx::Content>>& results, std::istream& stream, mox::Cache* cache,
                const std::wstring& key, const moxx::ResolveMap* resolveMap, std::wstring& warnings) override;
};

// CSV files (".csv") to one table, with the delimiter detected from the text.
class CSVDecoder final : public moxx::TableDecoder {
public:
    void decode(std::vector<std::shared_ptr<moxx::Content>>& results, std::istream& stream, mox::Cache* cache,
                const std::wstring& key, const moxx::ResolveMap* resolveMap, std::wstring& warnings) override;
};

class RawTextureDecoderFactory final : public CoreFactories::CoreDecoderFactory {
public:
    RawTextureDecoderFactory() : CoreDecoderFactory(CoreFactories::RAW_TEXTURE_DECODER) {}
    moxx::Extension* create() override { return new RawTextureDecoder(); }
};

class TextDecoderFactory final : public CoreFactories::CoreDecoderFactory {
public:
    TextDecoderFactory() : CoreDecoderFactory(CoreFactories::TEXT_DECODER) {}
    moxx::Extension* create() override { return new TextDecoder(); }
};

class CSVDecoderFactory final : public CoreFactories::CoreDecoderFactory {
public:
    CSVDecoderFactory() : CoreDecoderFactory(CoreFactories::CSV_DECODER) {}
    moxx::Extension* create() override { return new CSVDecoder(); }
};

} // namespace resources
