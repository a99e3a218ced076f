/*
 * Constant tables pair the builtin attribute names with their value types, one table per group of
 * names. The material table is expanded from a shared macro list, the others are written out by
 * hand. Including the header here matters to the linker: its extern declarations give these const
 * arrays external linkage.
 */
#include "shape/BuiltinAttributeKeys.h"

#include "moxx/BuiltinMaterialAttributeTable.h"

const std::array<BuiltinAttributeKey, 2> internalShapeAttributeKeys = {{
    {L"_internal_mShapeSymbol", AKT_STRING},
    {L"_internal_mBBox", AKT_FLOAT},
}};

// Floats fill positions 0 to 5, the two texts 6 and 7.
const std::array<BuiltinAttributeKey, 8> initialShapeAttributeKeys = {{
    {L"initialShape.origin.ox", AKT_FLOAT},
    {L"initialShape.origin.oy", AKT_FLOAT},
    {L"initialShape.origin.oz", AKT_FLOAT},
    {L"initialShape.origin.px", AKT_FLOAT},
    {L"initialShape.origin.py", AKT_FLOAT},
    {L"initialShape.origin.pz", AKT_FLOAT},
    {L"initialShape.name", AKT_STRING},
    {L"initialShape.startRule", AKT_STRING},
}};

// The builtin material attributes under their rule-language names: the floats, then the texts
// with the colour text among them, each group in code-point order.
#define MOX_FLOAT_KEY(accessor, name, ...) {L"material." name, AKT_FLOAT},
// Literal concatenation adds the prefix, so the name in the macro list must be a string literal;
// next to a wide literal the result is wide.
#define MOX_TEXT_KEY(accessor, name, ...) {L"material." name, AKT_STRING},
#define MOX_RGB_KEY(name) {L"material." name, AKT_STRING},
// The argument position picks the key type for each kind of entry, and the MOXX_BMA_SKIP positions
// add no row. If the list yields more than 83 rows this does not compile, but with fewer the rest
// silently become empty names of type AKT_STRING, so the size must change along with the list.
const std::array<BuiltinAttributeKey, 83> materialAttributeKeys = {
    {MOXX_BUILTIN_MATERIAL_ATTRIBUTES(MOX_FLOAT_KEY, MOX_FLOAT_KEY, MOXX_BMA_SKIP, MOX_TEXT_KEY, MOX_TEXT_KEY,
                                      MOX_TEXT_KEY, MOX_RGB_KEY, MOXX_BMA_SKIP, MOXX_BMA_SKIP)}};
#undef MOX_FLOAT_KEY
#undef MOX_TEXT_KEY
#undef MOX_RGB_KEY

// The bools are at 0 and 1, the floats at 2 to 21 and the only text, "comp.sel", at 22.
const std::array<BuiltinAttributeKey, 23> shapeAttributeKeys = {{
    {L"trim.horizontal", AKT_BOOL}, {L"trim.vertical", AKT_BOOL}, {L"comp.index", AKT_FLOAT},
    {L"comp.total", AKT_FLOAT},     {L"pivot.ox", AKT_FLOAT},     {L"pivot.oy", AKT_FLOAT},
    {L"pivot.oz", AKT_FLOAT},       {L"pivot.px", AKT_FLOAT},     {L"pivot.py", AKT_FLOAT},
    {L"pivot.pz", AKT_FLOAT},       {L"scope.rx", AKT_FLOAT},     {L"scope.ry", AKT_FLOAT},
    {L"scope.rz", AKT_FLOAT},       {L"scope.sx", AKT_FLOAT},     {L"scope.sy", AKT_FLOAT},
    {L"scope.sz", AKT_FLOAT},       {L"scope.tx", AKT_FLOAT},     {L"scope.ty", AKT_FLOAT},
    {L"scope.tz", AKT_FLOAT},       {L"seedian", AKT_FLOAT},      {L"split.index", AKT_FLOAT},
    {L"split.total", AKT_FLOAT},    {L"comp.sel", AKT_STRING},
}};

const std::array<BuiltinAttributeKey, 6> reservedAttributeKeys = {{
    {L".ID", AKT_NONE},
    {L".parentID", AKT_NONE},
    {L".shapeSymbol", AKT_NONE},
    {L".attributesUsageTree", AKT_STRING},
    {L".perChildAttributeUsagePath", AKT_STRING},
    {L".attributesCoverage", AKT_STRING},
}};
