#pragma once

#include "common/EncoderBase.h"
#include "moxx/MOXUtils.h"
#include "moxx/NamePreparator.h"
#include "moxx/OptionStates.h"

namespace moxx {
class EncodeOptionsAnnotator;
}

#include <memory>
#include <string>
#include <vector>

namespace moxx {
class Content;
}

// Writes a list of materials as one Wavefront MTL library "baseName" + ".mtl" (UTF-8). Textures
// are named as they are written: a file texture that needs no copy ("collectTextures" false) by
// its path. Textures that would have to be exported get no line: the texture encoders that
// write them are not part of the library yet.
class MTLEncoder final : public common::EncoderBase<MTLEncoder> {
public:
    MTLEncoder(const std::wstring& id, const mox::AttributeMap* options, mox::Callbacks* callbacks);
    ~MTLEncoder() override;

    void init(moxx::GenerateContext&) override {}
    void encode(const std::vector<std::shared_ptr<moxx::Content>>& content) override;
    void finish(moxx::GenerateContext&) override {}

    static void buildDefaultOptions(mox::AttributeMapBuilder& builder);
    static void annotateOptions(moxx::EncodeOptionsAnnotator& annotator);
};

// Keeps "baseName" a legal file name that still takes ".mtl".
class MTLOptionsValidator final : public moxx::EncodeOptionsValidator {
public:
    MTLOptionsValidator();
    ~MTLOptionsValidator() override;
    void validate(moxx::MOXUtils::ObjectPtr<const mox::AttributeMap>& options,
                  moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder>& optionsBuilder,
                  std::shared_ptr<moxx::OptionStates>& states) override;

private:
    std::unique_ptr<moxx::DefaultNamePreparator> namePreparator;
};
