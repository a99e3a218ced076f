/*
 * Implements the shader wrapper and its builder over util::Shader. The builder owns one CoreShader
 * by raw pointer, edits its definition through getUtilShader, and gives results out either as a
 * new wrapper or by handing over the object itself. Comparisons look only at the wrapped
 * definition, so two separate wrapper objects can be equal.
 */
#include "core/moxx/materials/CoreShader.h"

#include "moxx/ShaderBuilder.h"

#include <typeinfo>

namespace moxx {

Shader::Shader() = default;
Shader::~Shader() = default;

// Each call makes a new object, so compare default shaders by value and not by pointer.
std::shared_ptr<Shader> Shader::getDefault() {
    return std::make_shared<CoreShader>(util::Shader::getEmptyShader());
}

ShaderBuilder::ShaderBuilder() : shader(new CoreShader(util::Shader::getEmptyShader())) {}

ShaderBuilder::~ShaderBuilder() {
    delete shader;
}

std::shared_ptr<Shader> ShaderBuilder::createShared(std::wstring*) const {
    return std::make_shared<CoreShader>(shader->getUtilShader());
}

// Hands the built object over without a copy. The builder goes on with an empty shader, so name
// and keys must be set again.
std::shared_ptr<Shader> ShaderBuilder::createSharedAndReset(std::wstring*) {
    auto fresh = std::make_unique<CoreShader>(util::Shader::getEmptyShader());
    std::shared_ptr<Shader> result(shader);
    shader = fresh.release();
    return result;
}

void ShaderBuilder::setName(const std::wstring& name) {
    shader->getUtilShader().setName(name);
}

// The size decides later whether a material reports an array: KT_FLOAT with size 3 is recorded as
// SKT_FLOAT with 3 and MaterialImpl::getType gives PT_FLOAT_ARRAY.
std::uint64_t ShaderBuilder::addKey(const std::wstring& name, Shader::KeyType type, std::uint64_t size) {
    util::ShaderKeyType kind = util::SKT_INT;
    switch (type) {
    case Shader::KT_BOOL: kind = util::SKT_BOOL; break;
    case Shader::KT_FLOAT: kind = util::SKT_FLOAT; break;
    case Shader::KT_STRING: kind = util::SKT_STRING; break;
    case Shader::KT_TEXTURE: kind = util::SKT_TEXTURE; break;
    default: break; // every other value records an integer key
    }
    return shader->getUtilShader().addKey(name, kind, size);
}

} // namespace moxx

CoreShader::CoreShader(const util::Shader& shader) : shader(shader) {}
CoreShader::CoreShader(const CoreShader& other) : moxx::Shader(other), shader(other.shader) {}
CoreShader::~CoreShader() = default;

bool CoreShader::equals(const moxx::ComparableContent& other) const {
    // The pointer form of the cast yields null for a foreign type, so such content is unequal and
    // nothing is thrown.
    const auto* core = dynamic_cast<const CoreShader*>(&other);
    return core != nullptr && core->shader == shader;
}

bool CoreShader::operator==(const moxx::ComparableContent& other) const {
    return equals(other);
}

bool CoreShader::isEqual(const moxx::ComparableContent& other) const {
    return equals(other);
}

bool CoreShader::operator!=(const moxx::ComparableContent& other) const {
    return !equals(other);
}

bool CoreShader::operator<(const moxx::ComparableContent& other) const {
    return shader < dynamic_cast<const CoreShader&>(other).shader;
}

const std::wstring& CoreShader::getName() const {
    return shader.getName();
}

std::uint64_t CoreShader::getKeyIndex(const std::wstring& name) const {
    return shader.getKeyIndex(name);
}

bool CoreShader::hasKey(const std::wstring& name) const {
    return shader.hasKey(name);
}

std::vector<std::wstring> CoreShader::getKeys() const {
    return shader.getKeyNames();
}
