#include "util/BuiltinMaterial.h"

#include <gtest/gtest.h>

namespace {

// Meshes are made after start-up has built the core shader and the default material.
class BuiltinsEnvironment : public ::testing::Environment {
public:
    void SetUp() override { util::initBuiltinShaderAndMaterial(); }
};

[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(new BuiltinsEnvironment);

} // namespace
