#pragma once

#include "mox/API.h"
#include "moxx/BuiltinAttributes.h"
#include "moxx/BuiltinMaterialAttributeTable.h"

#include <string>
#include <vector>

// The builtin shape attributes, in getter order (ascending key text within each type), as one
// table from which the getters and the key tables are generated. A user passes one macro per
// row kind:
//
//   BOOL(getter, key), FLOAT(getter, key), STRING(getter, key)   keys of the shape and of its
//                                                                 initial shape
//   MATERIAL_FLOAT(accessor, name, ...)    the material float attribute "material." name, read
//                                          by the getter material_##accessor
//   MATERIAL_STRING(accessor, name, ...)   a material string attribute, likewise
//   MATERIAL_RGB(name)                     "material.color.rgb", getter material_color_rgb
//
// The material rows come from MOXX_BUILTIN_MATERIAL_ATTRIBUTES ("material.color.a" is an alias
// of the opacity there and no shape key).
#define MOXX_BUILTIN_SHAPE_ATTRIBUTES(BOOL, FLOAT, STRING, MATERIAL_FLOAT, MATERIAL_STRING, MATERIAL_RGB)              \
    BOOL(trim_horizontal, "trim.horizontal")                                                                           \
    BOOL(trim_vertical, "trim.vertical")                                                                               \
    FLOAT(comp_index, "comp.index")                                                                                    \
    FLOAT(comp_total, "comp.total")                                                                                    \
    FLOAT(initialShape_origin_ox, "initialShape.origin.ox")                                                            \
    FLOAT(initialShape_origin_oy, "initialShape.origin.oy")                                                            \
    FLOAT(initialShape_origin_oz, "initialShape.origin.oz")                                                            \
    FLOAT(initialShape_origin_px, "initialShape.origin.px")                                                            \
    FLOAT(initialShape_origin_py, "initialShape.origin.py")                                                            \
    FLOAT(initialShape_origin_pz, "initialShape.origin.pz")                                                            \
    MOXX_BUILTIN_MATERIAL_ATTRIBUTES(MATERIAL_FLOAT, MATERIAL_FLOAT, MOXX_BMA_SKIP, MOXX_BMA_SKIP, MOXX_BMA_SKIP,      \
                                     MOXX_BMA_SKIP, MOXX_BMA_SKIP, MOXX_BMA_SKIP, MOXX_BMA_SKIP)                       \
    FLOAT(pivot_ox, "pivot.ox")                                                                                        \
    FLOAT(pivot_oy, "pivot.oy")                                                                                        \
    FLOAT(pivot_oz, "pivot.oz")                                                                                        \
    FLOAT(pivot_px, "pivot.px")                                                                                        \
    FLOAT(pivot_py, "pivot.py")                                                                                        \
    FLOAT(pivot_pz, "pivot.pz")                                                                                        \
    FLOAT(scope_rx, "scope.rx")                                                                                        \
    FLOAT(scope_ry, "scope.ry")                                                                                        \
    FLOAT(scope_rz, "scope.rz")                                                                                        \
    FLOAT(scope_sx, "scope.sx")                                                                                        \
    FLOAT(scope_sy, "scope.sy")                                                                                        \
    FLOAT(scope_sz, "scope.sz")                                                                                        \
    FLOAT(scope_tx, "scope.tx")                                                                                        \
    FLOAT(scope_ty, "scope.ty")                                                                                        \
    FLOAT(scope_tz, "scope.tz")                                                                                        \
    FLOAT(seedian, "seedian")                                                                                          \
    FLOAT(split_index, "split.index")                                                                                  \
    FLOAT(split_total, "split.total")                                                                                  \
    STRING(comp_sel, "comp.sel")                                                                                       \
    STRING(initialShape_name, "initialShape.name")                                                                     \
    STRING(initialShape_startRule, "initialShape.startRule")                                                           \
    MOXX_BUILTIN_MATERIAL_ATTRIBUTES(MOXX_BMA_SKIP, MOXX_BMA_SKIP, MOXX_BMA_SKIP, MATERIAL_STRING, MATERIAL_STRING,    \
                                     MATERIAL_STRING, MATERIAL_RGB, MOXX_BMA_SKIP, MOXX_BMA_SKIP)

namespace moxx {

// The builtin attributes of a shape, answered by name through key tables of virtual getters, so
// every implementation's getters answer. Keys compare whole and case-sensitively.
class MOX_CORE_API BuiltinShapeAttributes : public BuiltinAttributesGetters {
protected:
    BuiltinShapeAttributes();
    BuiltinShapeAttributes(const BuiltinShapeAttributes&);
    BuiltinShapeAttributes& operator=(const BuiltinShapeAttributes&) = default;
    ~BuiltinShapeAttributes() override;

    // The 2 bool keys, then the 95 float keys, then the 17 string keys, each group in getter
    // order; appended after what keys holds.
    void fillBuiltinKeys(std::vector<std::wstring>& keys) const override;
    mox::Attributable::PrimitiveType getBuiltinType(const std::wstring& key) const override;
    // A key that is not builtin clears isBuiltin and gives false, 0.0 or the empty string.
    bool getBuiltinBool(const std::wstring& key, bool& isBuiltin) const override;
    double getBuiltinFloat(const std::wstring& key, bool& isBuiltin) const override;
    const std::wstring& getBuiltinString(const std::wstring& key, bool& isBuiltin) const override;

public:
#define MOXX_BSA_BOOL_GETTER(getter, key) virtual bool getter() const = 0;
#define MOXX_BSA_FLOAT_GETTER(getter, key) virtual double getter() const = 0;
#define MOXX_BSA_STRING_GETTER(getter, key) virtual const std::wstring& getter() const = 0;
#define MOXX_BSA_MATERIAL_FLOAT_GETTER(accessor, ...) virtual double material_##accessor() const = 0;
#define MOXX_BSA_MATERIAL_STRING_GETTER(accessor, ...) virtual const std::wstring& material_##accessor() const = 0;
#define MOXX_BSA_MATERIAL_RGB_GETTER(name) virtual const std::wstring& material_color_rgb() const = 0;
    MOXX_BUILTIN_SHAPE_ATTRIBUTES(MOXX_BSA_BOOL_GETTER, MOXX_BSA_FLOAT_GETTER, MOXX_BSA_STRING_GETTER,
                                  MOXX_BSA_MATERIAL_FLOAT_GETTER, MOXX_BSA_MATERIAL_STRING_GETTER,
                                  MOXX_BSA_MATERIAL_RGB_GETTER)
#undef MOXX_BSA_BOOL_GETTER
#undef MOXX_BSA_FLOAT_GETTER
#undef MOXX_BSA_STRING_GETTER
#undef MOXX_BSA_MATERIAL_FLOAT_GETTER
#undef MOXX_BSA_MATERIAL_STRING_GETTER
#undef MOXX_BSA_MATERIAL_RGB_GETTER
};

} // namespace moxx
