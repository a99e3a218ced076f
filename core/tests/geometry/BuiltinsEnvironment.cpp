#include "util/BuiltinMaterial.h"

#include <gtest/gtest.h>

namespace {

// Materials need the core shader and the default material that start-up builds.
class BuiltinsEnvironment : public ::testing::Environment {
public:
    void SetUp() override { util::initBuiltinShaderAndMaterial(); }
};

[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(new BuiltinsEnvironment);

} // namespace
