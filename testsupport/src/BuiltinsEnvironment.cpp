// Linked into the test programs whose tests make meshes, materials or rule runs: every test runs
// after the core shader and the default material are built, as the library's start-up does.
#include "api/StartupHooks.h"

#include <gtest/gtest.h>

namespace {

class BuiltinsEnvironment : public ::testing::Environment {
public:
    void SetUp() override { StartupHooks::buildBuiltinShaderAndMaterial(); }
};

[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(new BuiltinsEnvironment);

} // namespace
