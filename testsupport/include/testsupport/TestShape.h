#pragma once

#include "attributes/AttributableMembers.h"
#include "moxx/LumoError.h"
#include "moxx/Shape.h"
#include "moxx/ShapeIterator.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace testsupport {

// A shared report key text. Pairs made with one key object count as the same key for the
// accumulators that tell keys apart by object.
moxx::Reports::Key reportKey(const std::wstring& text);

// A hand-made shape for tests of encoders, reporting strategies and dumps: id, parent, rule
// index, rule errors, print text and reports are plain fields. It has no attributes (every
// getter throws std::invalid_argument "unknown key"), no geometry and no material unless set.
class TestShape : public moxx::Shape {
public:
    TestShape(std::int32_t id, std::int32_t parentID);
    ~TestShape() override;

    static std::shared_ptr<TestShape> make(std::int32_t id, std::int32_t parentID = 0);

    // Builder-style helpers; each returns the shape.
    TestShape& addError(std::int32_t level, std::int32_t methodId, std::int32_t pc, const std::wstring& message);
    TestShape& setPrint(const std::wstring& text);
    TestShape& addBoolReport(const moxx::Reports::Key& key, bool value);
    TestShape& addFloatReport(const moxx::Reports::Key& key, double value);
    TestShape& addStringReport(const moxx::Reports::Key& key, const std::wstring& value);

    // moxx::Attributable
    MOX_ATTRIBUTABLE_GETTERS

    // moxx::BuiltinShapeAttributes: false, 0.0 and the empty string.
#define TESTSUPPORT_BOOL(getter, key)                                                                                  \
    bool getter() const override {                                                                                     \
        return false;                                                                                                  \
    }
#define TESTSUPPORT_FLOAT(getter, key)                                                                                 \
    double getter() const override {                                                                                   \
        return 0.0;                                                                                                    \
    }
#define TESTSUPPORT_STRING(getter, key)                                                                                \
    const std::wstring& getter() const override {                                                                      \
        return noText();                                                                                               \
    }
#define TESTSUPPORT_MATERIAL_FLOAT(accessor, ...) TESTSUPPORT_FLOAT(material_##accessor, )
#define TESTSUPPORT_MATERIAL_STRING(accessor, ...) TESTSUPPORT_STRING(material_##accessor, )
#define TESTSUPPORT_MATERIAL_RGB(name) TESTSUPPORT_STRING(material_color_rgb, )
    MOXX_BUILTIN_SHAPE_ATTRIBUTES(TESTSUPPORT_BOOL, TESTSUPPORT_FLOAT, TESTSUPPORT_STRING, TESTSUPPORT_MATERIAL_FLOAT,
                                  TESTSUPPORT_MATERIAL_STRING, TESTSUPPORT_MATERIAL_RGB)
#undef TESTSUPPORT_BOOL
#undef TESTSUPPORT_FLOAT
#undef TESTSUPPORT_STRING
#undef TESTSUPPORT_MATERIAL_FLOAT
#undef TESTSUPPORT_MATERIAL_STRING
#undef TESTSUPPORT_MATERIAL_RGB

    // moxx::Shape
    std::int32_t getID() const override {
        return id;
    }
    std::int32_t getParentID() const override {
        return parentID;
    }
    std::shared_ptr<moxx::Geometry> getGeometry() const override {
        return geometry;
    }
    std::shared_ptr<moxx::Material> getMaterial() const override {
        return material;
    }
    const LumoErrors& getLumoErrors() const override {
        return errors;
    }
    const std::wstring& getLumoPrint() const override {
        return print;
    }
    const moxx::Reports::BoolReports& getBoolReports() const override {
        return boolReports;
    }
    const moxx::Reports::FloatReports& getFloatReports() const override {
        return floatReports;
    }
    const moxx::Reports::StringReports& getStringReports() const override {
        return stringReports;
    }
    std::int32_t getRuleIndex() const override {
        return ruleIndex;
    }
    const TrimPlanes& getTrimPlanes() const override {
        return trimPlanes;
    }

    std::int32_t id;
    std::int32_t parentID;
    std::int32_t ruleIndex = 0;
    LumoErrors errors;
    std::wstring print;
    moxx::Reports::BoolReports boolReports;
    moxx::Reports::FloatReports floatReports;
    moxx::Reports::StringReports stringReports;
    std::shared_ptr<moxx::Geometry> geometry;
    std::shared_ptr<moxx::Material> material;
    TrimPlanes trimPlanes;

private:
    static const std::wstring& noText();
};

// Hands out a fixed list of shapes in order, then empty pointers. With failAt set, the call that
// would return shape number failAt (0-based) throws std::runtime_error "iteration failed".
class TestShapeIterator : public moxx::ShapeIterator {
public:
    static constexpr std::size_t NEVER = static_cast<std::size_t>(-1);

    explicit TestShapeIterator(std::vector<std::shared_ptr<moxx::Shape>> shapes, std::size_t failAt = NEVER);
    ~TestShapeIterator() override;

    std::shared_ptr<moxx::Shape> getNext() override;

    // The number of getNext calls so far.
    std::size_t getCalls() const { return calls; }

private:
    std::vector<std::shared_ptr<moxx::Shape>> shapes;
    std::size_t failAt;
    std::size_t position = 0;
    std::size_t calls = 0;
};

} // namespace testsupport
