#pragma once

// Start-up and shutdown steps owned by later work. Each hook is called at its place in the
// sequence and does nothing until that work fills it.
namespace StartupHooks {

// Start-up, after the library handle exists: builds the builtin shader and default material
// (initBuiltinShaderAndMaterial) and the rule language's material attribute tables over them.
// Test and benchmark programs that make materials without starting the library call it too.
void buildBuiltinShaderAndMaterial();

// Shutdown, first step: takes the executor pool out of its holder and releases it, every
// worker receiving its shutdown command (with the generation work).
void releaseExecutorPool();

} // namespace StartupHooks
