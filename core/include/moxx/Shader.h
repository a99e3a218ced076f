#pragma once

#include "mox/API.h"
#include "moxx/ComparableContent.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace moxx {

// A shader definition: named keys, each with a kind and an element count, addressed by index.
// Shaders are immutable; two shaders are equal when their definitions are.
class MOX_CORE_API Shader : public ComparableContent {
public:
    // Key kinds for ShaderBuilder::addKey; any other value records an integer key.
    enum KeyType : std::int32_t {
        KT_INT = 0,
        KT_BOOL = 1,
        KT_FLOAT = 2,
        KT_STRING = 3,
        KT_TEXTURE = 4,
    };

    ~Shader() override;

    virtual const std::wstring& getName() const = 0;
    // Throws std::invalid_argument "unknown shader key: <name>" for a name without a key.
    virtual std::uint64_t getKeyIndex(const std::wstring& name) const = 0;
    virtual bool hasKey(const std::wstring& name) const = 0;
    // Key names in name order.
    virtual std::vector<std::wstring> getKeys() const = 0;

    // A new object over the library's default shader (the core shader after start-up).
    static std::shared_ptr<Shader> getDefault();

protected:
    Shader();
    Shader(const Shader&) = default;
    Shader& operator=(const Shader&) = default;
};

} // namespace moxx
