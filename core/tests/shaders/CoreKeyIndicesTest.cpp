#include "util/materials/BuiltinMaterial.h"
#include "util/materials/CoreShaderKeyIndices.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// A failed first lookup leaves the record unbuilt; the first success fixes it for good.
TEST(CoreKeyIndices, FilledOnceFromTheFirstShaderThatHasTheKeys) {
    const util::detail::MaterialContainer empty(util::Shader::getEmptyShader());
    try {
        util::getCoreShaderKeyIndices(empty);
        ADD_FAILURE();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "unknown shader key: name");
    }

    // The core keys in reverse order, so every index differs from the core shader's.
    util::Shader reversed(util::detail::ShaderContainer(L"Reversed"));
    for (auto row = util::coreShaderKeyDefinitions.rbegin(); row != util::coreShaderKeyDefinitions.rend(); ++row)
        if (row->kind != util::MKK_SHADER_NAME)
            reversed.addKey(row->name, util::SKT_FLOAT, 1);
    const util::CoreShaderKeyIndices& record = util::getCoreShaderKeyIndices(util::detail::MaterialContainer(reversed));
    EXPECT_EQ(record.name, reversed.getKeyIndex(L"name"));
    EXPECT_EQ(record.diffuseMap, reversed.getKeyIndex(L"diffuseMap"));
    EXPECT_EQ(record.opacityMapCutoff, reversed.getKeyIndex(L"opacityMap.cutoff"));
    EXPECT_EQ(record.specularMap, 0u);

    // Later calls answer from the record, even for a value set whose shader has no core keys.
    EXPECT_EQ(&util::getCoreShaderKeyIndices(empty), &record);
    EXPECT_EQ(util::getCoreShaderKeyIndices(empty).specularMap, 0u);
}

} // namespace
