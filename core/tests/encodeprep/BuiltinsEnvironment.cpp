#include "util/BuiltinMaterial.h"

#include <gtest/gtest.h>

namespace {

// Every test of this program runs after start-up has built the core shader and the default
// material, as materials of rule runs, meshes and builders do.
class BuiltinsEnvironment : public ::testing::Environment {
public:
    void SetUp() override { util::initBuiltinShaderAndMaterial(); }
};

[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(new BuiltinsEnvironment);

} // namespace
