#pragma once

#include "collada/encoder/ColladaNamePreparator.h"

#include "common/OptionsValidator.h"

namespace mox {
class AttributeMap;
class AttributeMapBuilder;
} // namespace mox
namespace moxx {
class EncodeOptionsAnnotator;
}
struct ColladaEncodeState;

namespace colladaoptions {

// The COLLADA encoder's defaults from "applicationString" to "facesWithHoles", after the shared
// ones of the information builder.
void buildDefaultOptions(mox::AttributeMapBuilder& builder);
// Label, description, order, group, range, enumerants and flags of every option but
// "errorFallback".
void annotateOptions(moxx::EncodeOptionsAnnotator& annotator);
// Every option into the state, with its fallback for absent, mistyped or unknown values and the
// clamps of the ranged ones.
void readOptions(const mox::AttributeMap* options, ColladaEncodeState& state);

} // namespace colladaoptions

// Normalises requested COLLADA options and switches dependent options off.
class ColladaEncoderOptionsValidator final : public common::NamingOptionsValidator<ColladaNamePreparator> {
public:
    ColladaEncoderOptionsValidator();
};
