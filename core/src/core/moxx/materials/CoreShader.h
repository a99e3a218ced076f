#pragma once

#include "moxx/Shader.h"
#include "util/materials/Shader.h"

// The extension-API shader: a thin wrapper around an interned shader definition.
class CoreShader : public moxx::Shader {
public:
    explicit CoreShader(const util::Shader& shader);
    CoreShader(const CoreShader& other);
    ~CoreShader() override;

    // Equal when the other content is a CoreShader on the same interned definition.
    bool operator==(const moxx::ComparableContent& other) const override;
    bool isEqual(const moxx::ComparableContent& other) const override;
    bool operator!=(const moxx::ComparableContent& other) const override;
    // Throws std::bad_cast when the other content is not a CoreShader.
    bool operator<(const moxx::ComparableContent& other) const override;

    const std::wstring& getName() const override;
    std::uint64_t getKeyIndex(const std::wstring& name) const override;
    bool hasKey(const std::wstring& name) const override;
    std::vector<std::wstring> getKeys() const override;

    const util::Shader& getUtilShader() const { return shader; }
    util::Shader& getUtilShader() { return shader; }

private:
    bool equals(const moxx::ComparableContent& other) const;

    util::Shader shader;
};
