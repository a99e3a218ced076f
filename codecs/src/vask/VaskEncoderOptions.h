#pragma once

#include "moxx/Encoder.h"
#include "moxx/OptionStates.h"
#include "moxx/StringEnum.h"

#include <string>

namespace mox {
class AttributeMap;
class AttributeMapBuilder;
class SimpleOutputCallbacks;
} // namespace mox

namespace moxx {
class EncodeOptionsAnnotator;
}

namespace vask {

enum class Version { V1 = 0, V2 = 1 };

const std::wstring& maxErrorKey();
const std::wstring& versionKey();
// 0 "VASK_V1", 1 "VASK_V2".
const moxx::StringEnum& versionEnumerants();
inline constexpr const wchar_t* DEFAULT_TEXTURE_NAME = L"texture.ext";
// 0.1 in single precision, widened.
constexpr double DEFAULT_MAX_ERROR = static_cast<double>(0.1f);

// The default option map in its order, and its annotations.
void setDefaults(mox::AttributeMapBuilder& builder);
void annotate(moxx::EncodeOptionsAnnotator& annotator);

// What one encode call reads from its options; missing or mistyped values take the defaults.
struct Settings {
    mox::SimpleOutputCallbacks* output = nullptr;
    std::wstring name;
    double maxError = DEFAULT_MAX_ERROR;
    Version version = Version::V1;
    bool flipRows = false;
    int openMode = 0;
};
Settings readSettings(const mox::AttributeMap* options);

} // namespace vask

// Corrects "textureName" (empty becomes "texture.ext") and always writes "vaskVersion" as one of
// its enumerants; everything else passes as given.
class VaskEncoderOptionsValidator final : public moxx::EncodeOptionsValidator {
public:
    VaskEncoderOptionsValidator();
    ~VaskEncoderOptionsValidator() override;
    void validate(moxx::MOXUtils::ObjectPtr<const mox::AttributeMap>& options,
                  moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder>& optionsBuilder,
                  std::shared_ptr<moxx::OptionStates>& states) override;
};
