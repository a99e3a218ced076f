// The start-up's factory list. Each manager gets fresh factories, so a factory deleted with an
// earlier manager is never registered again. A slot stays empty (nullptr) until the class that
// makes its product exists; empty slots register nothing.

#include "api/StartupFactories.h"

#include "core/moxx/encoders/CoreEncoderFactories.h"
#include "moxx/ExtensionManager.h"
#include "resources/BuiltinDecoders.h"
#include "resources/LBCDecoder.h"
#include "resources/MemoryAdaptor.h"

namespace CoreFactories {

namespace {

using Slot = std::unique_ptr<moxx::ExtensionFactory> (*)();

template <typename Factory> std::unique_ptr<moxx::ExtensionFactory> makeFactory() {
    return std::make_unique<Factory>();
}

// Start-up order. Each slot names the factory that fills it and the work that brings it.
const Slot STARTUP_SLOTS[] = {
    &makeFactory<resources::RawTextureDecoderFactory>,
    &makeFactory<LumoPrintEncoderFactory>,
    &makeFactory<LumoErrorEncoderFactory>,
    &makeFactory<LumoReportEncoderFactory>,
    &makeFactory<AttributeEvalEncoderFactory>,
    &makeFactory<OcclusionEncoderFactory>,
    &makeFactory<resources::MemoryAdaptorFactory>,
    &makeFactory<resources::TextDecoderFactory>,
    &makeFactory<resources::CSVDecoderFactory>,
};

} // namespace

void registerStartupFactories(moxx::ExtensionManager& manager) {
    for (Slot slot : STARTUP_SLOTS)
        if (slot != nullptr)
            manager.addFactory(slot().release());
}

std::unique_ptr<moxx::ExtensionFactory> createCompiledRuleDecoderFactory() {
    return makeFactory<rules::LBCDecoderFactory>();
}

} // namespace CoreFactories
