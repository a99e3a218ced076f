/*
 * Answers each builtin attribute straight from where its value already lives, so most getters are
 * one read with no copy kept. Shape fields come from the record, while the initial shape's values
 * come from the context and are the same for every view that shares it. The repetitive getters are
 * stamped out by macros, the material ones from a shared attribute list. The two texts that have
 * to be built go through cacheString, because the getters return references and a local string
 * would be gone on return.
 */
#include "core/moxx/shapeview/ShapeImpl.h"

#include "rules/EnumValueNames.h"
#include "shape/Shape.h"
#include "util/HexColor.h"
#include "util/materials/Material.h"
#include "util/common/StringUtils.h"
#include "vm/DerivationContext.h"

// The builtin shape attributes of a view: fields of the shape record, the initial shape's
// placement, name and start rule from the derivation context, and the shape material's values
// (own value first, else the fallback). Only "comp.sel" and "material.color.rgb" are computed;
// they go to the view's string cache.

using util::coreShaderKeyIndexTable;

bool ShapeImpl::trim_horizontal() const {
    return shape->trimHorizontal;
}
bool ShapeImpl::trim_vertical() const {
    return shape->trimVertical;
}

double ShapeImpl::comp_index() const {
    return shape->compIndex;
}
double ShapeImpl::comp_total() const {
    return shape->compTotal;
}
double ShapeImpl::split_index() const {
    return shape->splitIndex;
}
double ShapeImpl::split_total() const {
    return shape->splitTotal;
}
// The seed is published as a float attribute, so it leaves the record converted to double.
double ShapeImpl::seedian() const {
    return static_cast<double>(shape->random.seed);
}

double ShapeImpl::initialShape_origin_px() const {
    return derivationContext->initialShapeOrigin[0];
}
double ShapeImpl::initialShape_origin_py() const {
    return derivationContext->initialShapeOrigin[1];
}
double ShapeImpl::initialShape_origin_pz() const {
    return derivationContext->initialShapeOrigin[2];
}
// Despite the origin in their names, the three o getters read the initial shape's rotation, not
// its position; index 0, 1 and 2 stand for x, y and z.
double ShapeImpl::initialShape_origin_ox() const {
    return derivationContext->initialShapeRotation[0];
}
double ShapeImpl::initialShape_origin_oy() const {
    return derivationContext->initialShapeRotation[1];
}
double ShapeImpl::initialShape_origin_oz() const {
    return derivationContext->initialShapeRotation[2];
}

// Pastes x, y and z onto the prefix: scope_s with scopeSize defines scope_sx(), scope_sy() and
// scope_sz(), which return scopeSize.x, .y and .z. The prefix must therefore be the getter's name
// without its last letter.
#define MOX_VECTOR_GETTERS(prefix, field)                                                                              \
    double ShapeImpl::prefix##x() const {                                                                              \
        return shape->field.x;                                                                                         \
    }                                                                                                                  \
    double ShapeImpl::prefix##y() const {                                                                              \
        return shape->field.y;                                                                                         \
    }                                                                                                                  \
    double ShapeImpl::prefix##z() const {                                                                              \
        return shape->field.z;                                                                                         \
    }
MOX_VECTOR_GETTERS(scope_s, scopeSize)
MOX_VECTOR_GETTERS(scope_t, scopeTranslation)
MOX_VECTOR_GETTERS(scope_r, scopeRotation)
MOX_VECTOR_GETTERS(pivot_p, pivotPosition)
MOX_VECTOR_GETTERS(pivot_o, pivotOrientation)
#undef MOX_VECTOR_GETTERS

const std::wstring& ShapeImpl::comp_sel() const {
    // The text is made from the enum value on request, so the view's cache has to own it before a
    // reference can be returned.
    return cacheString(enumValueName("Comp", shape->compSel));
}

const std::wstring& ShapeImpl::initialShape_name() const {
    return derivationContext->initialShapeName;
}

// The raw method name of the start rule, as encoders show it; an index that names no rule gives "".
const std::wstring& ShapeImpl::initialShape_startRule() const {
    const DerivationContext& context = *derivationContext;
    // The context may hold no compiled rules or no root shape; both are tested before either is
    // followed.
    if (context.lbc == nullptr || context.rootShape == nullptr)
        return util::StringUtils::emptyWString();
    // This is the root shape's rule, not the viewed shape's, so views deep in the tree still
    // report the start rule.
    const std::int32_t index = context.rootShape->ruleIndex;
    // Index 0 counts as no rule. The sign is tested before the cast, since a negative number would
    // turn into a huge unsigned one. With 5 entries, 1 to 4 pass, while 0, -1 and 5 give the empty
    // text.
    if (index <= 0 || static_cast<std::size_t>(index) >= context.lbc->entries.size())
        return util::StringUtils::emptyWString();
    const LBC::CPEntry* entry = context.lbc->entries[static_cast<std::size_t>(index)];
    // A slot in range can still be null, or hold an entry that yields no rule method; both end in
    // the empty text.
    const LBC::RuleMethod* method = entry != nullptr ? entry->ruleMethod() : nullptr;
    return method != nullptr ? method->name : util::StringUtils::emptyWString();
}

// Reads element 0 of the key that the table gives for keyRow. The name and fallbackValue
// parameters are there to fit the list's argument pattern and are not used in the body.
#define MOX_SCALAR(accessor, name, keyRow, fallbackValue)                                                              \
    double ShapeImpl::material_##accessor() const {                                                                    \
        return shape->material.floatElement(coreShaderKeyIndexTable[keyRow], 0);                                       \
    }
// For keys with several elements: the attributes share a keyRow and differ in the element they
// read, as the parts of a colour do.
#define MOX_ELEMENT(accessor, name, keyRow, element, fallbackValue)                                                    \
    double ShapeImpl::material_##accessor() const {                                                                    \
        return shape->material.floatElement(coreShaderKeyIndexTable[keyRow], element);                                 \
    }
#define MOX_URI(accessor, name, keyRow, element)                                                                       \
    const std::wstring& ShapeImpl::material_##accessor() const {                                                       \
        return shape->material.stringElement(coreShaderKeyIndexTable[keyRow], element);                                \
    }
#define MOX_STRING(accessor, name, keyRow, fallbackValue)                                                              \
    const std::wstring& ShapeImpl::material_##accessor() const {                                                       \
        return shape->material.stringElement(coreShaderKeyIndexTable[keyRow], 0);                                      \
    }
// The shader's name belongs to the shader object, not to a keyed value, so keyRow goes unused.
#define MOX_SHADER(accessor, name, keyRow)                                                                             \
    const std::wstring& ShapeImpl::material_##accessor() const {                                                       \
        return shape->material.getShader().getName();                                                                  \
    }
// Arguments are matched by position, so their order must follow the list's. The kinds given
// MOXX_BMA_SKIP get no body from this expansion; material_color_rgb is written out below.
MOXX_BUILTIN_MATERIAL_ATTRIBUTES(MOX_SCALAR, MOX_ELEMENT, MOXX_BMA_SKIP, MOX_URI, MOX_STRING, MOX_SHADER, MOXX_BMA_SKIP,
                                 MOXX_BMA_SKIP, MOXX_BMA_SKIP)
#undef MOX_SCALAR
#undef MOX_ELEMENT
#undef MOX_URI
#undef MOX_STRING
#undef MOX_SHADER

const std::wstring& ShapeImpl::material_color_rgb() const {
    // Goes through the three colour getters, so the hex text agrees with the separate r, g and b
    // attributes.
    return cacheString(util::toHexColorString(material_color_r(), material_color_g(), material_color_b()));
}
