#pragma once

#include "mox/API.h"
#include "moxx/Attributable.h"
#include "moxx/BuiltinShapeAttributes.h"
#include "moxx/Reports.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace moxx {

class Geometry;
class LumoError;
class Material;
class TrimPlane;

// The read-only view of one finished shape that the shape iterators hand to encoders: its
// attributes, geometry and material, and what the rules recorded for it (rule errors, print
// text, reports). Ids are unique within the shape tree of an initial shape and start at 1; a
// shape without parent has parent id 0.
class MOX_CORE_API Shape : public Attributable, public BuiltinShapeAttributes {
public:
    using LumoErrors = std::vector<std::shared_ptr<LumoError>>;
    using TrimPlanes = std::vector<std::shared_ptr<TrimPlane>>;

    ~Shape() override;

    virtual std::int32_t getID() const = 0;
    virtual std::int32_t getParentID() const = 0;
    virtual std::shared_ptr<Geometry> getGeometry() const = 0;
    virtual std::shared_ptr<Material> getMaterial() const = 0;
    virtual const LumoErrors& getLumoErrors() const = 0;
    virtual const std::wstring& getLumoPrint() const = 0;
    // The report lists in the order in which the rules reported; empty when nothing was.
    virtual const Reports::BoolReports& getBoolReports() const = 0;
    virtual const Reports::FloatReports& getFloatReports() const = 0;
    virtual const Reports::StringReports& getStringReports() const = 0;
    // The constant-pool index of the rule method that produced the shape; 0 or negative for none.
    virtual std::int32_t getRuleIndex() const = 0;
    virtual const TrimPlanes& getTrimPlanes() const = 0;

protected:
    Shape();
    Shape(const Shape&);
    Shape& operator=(const Shape&) = default;
};

} // namespace moxx
