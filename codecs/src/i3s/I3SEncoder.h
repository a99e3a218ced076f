#pragma once

#include "i3s/I3SEncoderOptions.h"
#include "i3s/I3SEncoderState.h"

#include "common/EncoderBase.h"

#include <cstddef>
#include <memory>
#include <string>

namespace i3s {
class Serializable;
}

// Writes the shapes of a generate call as scene layers: each initial shape becomes node content
// of its layer's store (one feature per initial shape or per leaf shape); finish writes every
// layer that received geometry as one package (".slpk") or as loose files.
class I3SEncoder final : public common::EncoderBase<I3SEncoder> {
public:
    // The layer an initial shape goes to, with the per-layer values it is filled with.
    struct LayerSelection {
        std::size_t layerIndex = 0;
        bool backfaceCulling = false;
        bool emitReports = true;
        std::int32_t featureGranularity = 0;
    };

    I3SEncoder(const std::wstring& id, const mox::AttributeMap* options, mox::Callbacks* callbacks);
    ~I3SEncoder() override;

    void init(moxx::GenerateContext& context) override;
    using common::EncoderBase<I3SEncoder>::encode;
    void encode(moxx::GenerateContext& context, std::size_t initialShapeIndex) override;
    void finish(moxx::GenerateContext& context) override;

    const I3SEncoderState& getState() const { return *state; }
    // Routes an initial shape by its "/enc/layerUID"; throws when layers are used but none exists.
    LayerSelection selectLayer(const mox::AttributeMap* initialShapeAttributes) const;
    // The package file name of a layer, legalised and unique.
    std::wstring packageName(std::size_t layerIndex);
    // The folder of a layer's loose files, ending with "/".
    std::wstring looseBase(std::size_t layerIndex);
    // Writes an element of a layer through the layer's writer chain: package or loose files,
    // gzip on top with "compression"; a package that exists under SKIP is left alone. finish
    // writes the layer itself.
    void writeLayer(std::size_t layerIndex, i3s::Serializable& element);

private:
    void readOptions();
    void createLayers();

    std::unique_ptr<I3SEncoderState> state;
};
