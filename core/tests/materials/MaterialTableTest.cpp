#include "util/materials/Material.h"
#include "util/materials/MaterialContainer.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

using InternFn = void (*)(const util::detail::MaterialContainer*, const void**, std::size_t*);
using ReleaseFn = void (*)();

// A library with its own copy of the interning code finds the core's entries and adds to the
// core's table, so equal value sets are one entry process-wide.
TEST(MaterialTable, OneTableAcrossLibraries) {
    void* plugin = dlopen(MOX_TEST_MATERIAL_PLUGIN, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(plugin, nullptr) << dlerror();
    auto intern = reinterpret_cast<InternFn>(dlsym(plugin, "moxTestInternValueSet"));
    auto release = reinterpret_cast<ReleaseFn>(dlsym(plugin, "moxTestReleaseValueSets"));
    ASSERT_NE(intern, nullptr);
    ASSERT_NE(release, nullptr);

    util::Material material(util::Shader::getEmptyShader());
    material.setFloatArray(util::coreShaderKeyIndexTable[8], {0.125, 0.25, 0.5});
    const std::size_t coreSize = util::materialContainerTableSize();

    const void* entry = nullptr;
    std::size_t pluginSize = 0;
    intern(&material.ownValues(), &entry, &pluginSize);
    EXPECT_EQ(entry, &material.ownValues());
    EXPECT_EQ(pluginSize, coreSize);

    // A value set first interned by the plug-in is the one the core finds.
    util::detail::MaterialContainer other = material.ownValues();
    other.setItem(util::coreShaderKeyIndexTable[8], 0, 0.75);
    const void* otherEntry = nullptr;
    intern(&other, &otherEntry, &pluginSize);
    EXPECT_EQ(pluginSize, coreSize + 1);
    EXPECT_EQ(util::materialContainerTableSize(), coreSize + 1);
    const util::MaterialContainerFlyweight coreHandle(other);
    EXPECT_EQ(&coreHandle.get(), otherEntry);

    release();
    EXPECT_EQ(util::materialContainerTableSize(), coreSize + 1); // the core still holds both
    dlclose(plugin);
}

} // namespace
