#pragma once

#include <memory>

namespace moxx {
class ExtensionManager;
class ExtensionFactory;
} // namespace moxx

// The factories the library registers at start-up, before any plug-in's.
namespace CoreFactories {

// Registers fresh factories of the filled start-up slots, in start-up order: raw texture
// decoder, Lumo print, error and report encoders, attribute-evaluation encoder, occlusion
// encoder, memory stream adaptor, text decoder, CSV decoder.
void registerStartupFactories(moxx::ExtensionManager& manager);

// A fresh compiled-rule decoder factory; null while its slot is empty.
std::unique_ptr<moxx::ExtensionFactory> createCompiledRuleDecoderFactory();

} // namespace CoreFactories
