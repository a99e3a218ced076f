#pragma once

#include "../backend/BackendTestSupport.h"
#include "FakeAttributeMap.h"

#include "testsupport/LBCAssembler.h"

#include "mox/AttributeMap.h"
#include "mox/InitialShape.h"
#include "moxx/Geometry.h"
#include "moxx/InitialShape.h"
#include "moxx/MOXUtils.h"

#include <memory>
#include <string>
#include <vector>

// Initial shapes for derivation contexts: a started library with the "test" adaptor, rule files
// assembled into it, and initial shapes whose every field the test sets.
namespace derivationtest {

// An initial shape with plain fields; its attribute map may be any map (also a fake one).
class TestInitialShape final : public moxx::InitialShape {
public:
    char* toXML(char* buffer, std::size_t*, mox::Status* status) const override {
        if (status)
            *status = mox::STATUS_OK;
        return buffer;
    }
    const wchar_t* getRuleFile() const override { return ruleFile.c_str(); }
    const wchar_t* getStartRule() const override { return startRule.c_str(); }
    const wchar_t* getName() const override { return name.c_str(); }
    std::int32_t getRandomSeed() const override { return seed; }
    const mox::AttributeMap* getAttributeMap() const override { return attributes; }
    const mox::ResolveMap* getResolveMap() const override { return nullptr; }
    const wchar_t* getCacheKey() const override { return cacheKey.c_str(); }
    std::shared_ptr<moxx::Geometry> getGeometry() const override { return geometry; }
    const std::wstring& getWarnings() const override { return warnings; }
    const moxx::ResolveMap* getExtensionResolveMap() const override { return nullptr; }

    std::wstring ruleFile = L"test:/rule.lbc";
    std::wstring startRule;
    std::wstring name = L"shape";
    std::wstring cacheKey = L"test";
    std::int32_t seed = 0;
    const mox::AttributeMap* attributes = nullptr;
    std::shared_ptr<moxx::Geometry> geometry;
    std::wstring warnings;
};

// The geometry the public initial-shape builder makes of faces given as vertex lists (one
// polygon per entry of faceCounts over consecutive indices).
inline std::shared_ptr<moxx::Geometry> geometryOf(const std::vector<double>& vertices,
                                                  const std::vector<std::uint32_t>& faceCounts,
                                                  std::wstring* warnings = nullptr) {
    moxx::MOXUtils::ObjectPtr<mox::InitialShapeBuilder> builder(mox::InitialShapeBuilder::create());
    moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder> none(mox::AttributeMapBuilder::create());
    moxx::MOXUtils::ObjectPtr<const mox::AttributeMap> empty(none->createAttributeMap());
    builder->setAttributes(L"r", L"", 0, L"g", empty.get(), nullptr);
    std::vector<std::uint32_t> indices(vertices.size() / 3);
    for (std::uint32_t i = 0; i < indices.size(); ++i)
        indices[i] = i;
    builder->setGeometry(vertices.data(), vertices.size(), indices.data(), indices.size(), faceCounts.data(),
                         faceCounts.size(), nullptr, 0);
    moxx::MOXUtils::ObjectPtr<const mox::InitialShape> shape(builder->createInitialShape());
    const auto* ext = dynamic_cast<const moxx::InitialShape*>(shape.get());
    if (warnings)
        *warnings = ext->getWarnings();
    return ext->getGeometry();
}

// A quad of 10 x 10 in the xz plane at (x0, y0, z0), facing up.
inline std::shared_ptr<moxx::Geometry> lot(double x0 = 0, double y0 = 0, double z0 = 0) {
    return geometryOf({x0, y0, z0, x0, y0, z0 + 10, x0 + 10, y0, z0 + 10, x0 + 10, y0, z0}, {4});
}

// Serves the assembled rule under its URI.
inline void putRule(const std::wstring& uri, const std::string& text) {
    const std::vector<std::uint8_t> bytes = testsupport::lbc::assemble(text);
    backendtest::sources().put(uri, std::string(bytes.begin(), bytes.end()));
}

} // namespace derivationtest
