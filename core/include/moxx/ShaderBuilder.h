#pragma once

#include "mox/API.h"
#include "moxx/Shader.h"
#include "moxx/SharedPtrBuilder.h"

#include <cstdint>
#include <memory>
#include <string>

class CoreShader;

namespace moxx {

// Builds shaders, starting from the default shader.
class MOX_CORE_API ShaderBuilder : public SharedPtrBuilder<Shader> {
public:
    ShaderBuilder();
    ShaderBuilder(const ShaderBuilder&) = delete;
    ShaderBuilder& operator=(const ShaderBuilder&) = delete;

    // A shader with the builder's keys; the builder keeps them.
    std::shared_ptr<Shader> createShared(std::wstring* warnings = nullptr) const override;
    // Hands the shader over and starts again from the default shader.
    std::shared_ptr<Shader> createSharedAndReset(std::wstring* warnings = nullptr) override;
    virtual ~ShaderBuilder();

    void setName(const std::wstring& name);
    // The key's index; an existing key of the same kind and size keeps its index. Size 0
    // throws std::invalid_argument, another kind or size std::runtime_error.
    std::uint64_t addKey(const std::wstring& name, Shader::KeyType type, std::uint64_t size);

private:
    CoreShader* shader; // never null
};

} // namespace moxx
