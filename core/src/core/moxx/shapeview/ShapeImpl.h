#pragma once

#include "attributes/AttributableMembers.h"
#include "moxx/Shape.h"
#include "util/materials/Material.h"
#include "values/AttributeStore.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class DerivationContext;
class Shape;
class ShapeTree;

// The read-only view of one finished shape for encoders: builtin keys, rule attributes, three
// pseudo-keys (".ID", ".parentID", ".shapeSymbol") and the "/arrayDimRows/" keys, geometry,
// material, trim planes and what the rule run recorded for the shape. Without a tree it views the
// initial shape before derivation: the attribute initialiser's errors and print text, no reports,
// no host keys. Every reference handed out points into a cache that only grows, the tree, the
// context or a static object, so it stays valid while the view lives. Safe to use from several
// threads at once.
class ShapeImpl final : public moxx::Shape {
public:
    // The context must be set; the tree is empty for the initial-shape view. shape lives as long
    // as the tree, or the context whose root shape it is. The pointers may own nothing where the
    // view's maker keeps tree and context alive for it (the leaf iterator's blocks of views).
    ShapeImpl(const ::Shape* shape, std::shared_ptr<DerivationContext> derivationContext,
              std::shared_ptr<ShapeTree> shapeTree);
    ShapeImpl(const ShapeImpl&) = delete;
    ShapeImpl& operator=(const ShapeImpl&) = delete;
    ~ShapeImpl() override;

    // The view behind a moxx::Shape that the core made; std::invalid_argument for any other
    // implementation.
    static const ShapeImpl& of(const moxx::Shape& shape);

    // moxx::Attributable. Unknown keys throw std::domain_error "unknown <type word> key '<key>'"
    // ("Unknown key '<key>'" from getType).
    MOX_ATTRIBUTABLE_GETTERS

    // moxx::BuiltinShapeAttributes (ShapeImplBuiltins.cpp).
#define MOX_SHAPE_IMPL_BOOL(getter, key) bool getter() const override;
#define MOX_SHAPE_IMPL_FLOAT(getter, key) double getter() const override;
#define MOX_SHAPE_IMPL_STRING(getter, key) const std::wstring& getter() const override;
#define MOX_SHAPE_IMPL_MATERIAL_FLOAT(accessor, ...) double material_##accessor() const override;
#define MOX_SHAPE_IMPL_MATERIAL_STRING(accessor, ...) const std::wstring& material_##accessor() const override;
#define MOX_SHAPE_IMPL_MATERIAL_RGB(name) const std::wstring& material_color_rgb() const override;
    MOXX_BUILTIN_SHAPE_ATTRIBUTES(MOX_SHAPE_IMPL_BOOL, MOX_SHAPE_IMPL_FLOAT, MOX_SHAPE_IMPL_STRING,
                                  MOX_SHAPE_IMPL_MATERIAL_FLOAT, MOX_SHAPE_IMPL_MATERIAL_STRING,
                                  MOX_SHAPE_IMPL_MATERIAL_RGB)
#undef MOX_SHAPE_IMPL_BOOL
#undef MOX_SHAPE_IMPL_FLOAT
#undef MOX_SHAPE_IMPL_STRING
#undef MOX_SHAPE_IMPL_MATERIAL_FLOAT
#undef MOX_SHAPE_IMPL_MATERIAL_STRING
#undef MOX_SHAPE_IMPL_MATERIAL_RGB

    // moxx::Shape
    std::int32_t getID() const override;
    std::int32_t getParentID() const override;
    std::shared_ptr<moxx::Geometry> getGeometry() const override;
    std::shared_ptr<moxx::Material> getMaterial() const override;
    // The values getMaterial's object holds, without making that object.
    util::Material getMaterialValues() const;
    const LumoErrors& getLumoErrors() const override;
    const std::wstring& getLumoPrint() const override;
    const moxx::Reports::BoolReports& getBoolReports() const override;
    const moxx::Reports::FloatReports& getFloatReports() const override;
    const moxx::Reports::StringReports& getStringReports() const override;
    std::int32_t getRuleIndex() const override;
    const TrimPlanes& getTrimPlanes() const override;

    const ::Shape& getCoreShape() const {
        return *shape;
    }
    const DerivationContext& getDerivationContext() const {
        return *derivationContext;
    }
    // To read through, not to keep: it may own nothing (see the constructor).
    const std::shared_ptr<DerivationContext>& getDerivationContextPtr() const {
        return derivationContext;
    }
    const ShapeTree* getShapeTree() const {
        return shapeTree.get();
    }

private:
    // The declared type code of a rule attribute, 0 when the rule file declares none.
    std::int32_t declaredType(const std::wstring& key) const;
    // Appends a computed text to the string cache and returns the cached copy.
    const std::wstring& cacheString(std::wstring text) const;

    std::shared_ptr<DerivationContext> derivationContext;
    std::shared_ptr<ShapeTree> shapeTree;
    const ::Shape* shape;
    mutable std::mutex keysMutex;
    mutable std::vector<std::wstring> keys;
    mutable std::mutex valueMutex;
    mutable std::shared_ptr<moxx::Material> material;
    mutable std::vector<std::shared_ptr<const std::wstring>> stringValues;
    mutable std::vector<std::shared_ptr<const std::vector<std::uint8_t>>> boolArrayValues;
    mutable std::vector<std::shared_ptr<const std::vector<double>>> floatArrayValues;
    mutable std::vector<std::shared_ptr<const std::vector<std::wstring>>> stringArrayValues;
    mutable TrimPlanes trimPlanes;
};

// The number of rows of the array attribute under key for the index set: the store's array value
// of the type code (4, 5, 6) and its row count, truncated to 32 bits; 0 for other codes or when
// the store has no such value.
std::int32_t getArrayRowCount(const DerivationContext& context, const AttributeStore::AttrIndexSetPtr& set,
                              const std::wstring& key, std::int32_t typeCode);
