#pragma once

// Start-up and shutdown steps owned by later work. Each hook is called at its place in the
// sequence and does nothing until that work fills it.
namespace StartupHooks {

// Start-up, after the library handle exists: builds the builtin shader and default material
// (initBuiltinShaderAndMaterial, with the materials work).
void buildBuiltinShaderAndMaterial();

// Shutdown, first step: takes the executor pool out of its holder and releases it, every
// worker receiving its shutdown command (with the generation work).
void releaseExecutorPool();

} // namespace StartupHooks
