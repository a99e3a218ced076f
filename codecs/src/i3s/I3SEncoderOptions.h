#pragma once

#include "common/EncoderOptions.h"
#include "mox/AttributeMap.h"
#include "moxx/MOXUtils.h"
#include "moxx/OptionStates.h"
#include "moxx/StringEnum.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace moxx {
class EncodeOptionsAnnotator;
}

// The option vocabulary of the I3S encoder: its own keys and enumerations, the defaults and
// annotations of its encoder information, and the validator that gives every per-layer array
// the same length.
namespace i3soptions {

inline const std::wstring IGNORE_LAYERS = L"ignoreLayers";
inline const std::wstring BACKFACE_CULLING = L"backfaceCulling";
inline const std::wstring FEATURE_GRANULARITY = L"featureGranularity";
inline const std::wstring WRITE_PACKAGE = L"writePackage";
inline const std::wstring SCENE_TYPE = L"sceneType";
inline const std::wstring SCENE_WKID = L"sceneWkid";
inline const std::wstring SCENE_AUTH = L"sceneAuth";
inline const std::wstring MAX_DEPTH = L"maxDepth";
inline const std::wstring LAYER_UID = L"layerUID";
inline const std::wstring LAYER_NAME = L"layerName";
inline const std::wstring LAYER_FEATURE_GRANULARITY = L"layerFeatureGranularity";
inline const std::wstring LAYER_BACKFACE_CULLING = L"layerBackfaceCulling";

inline const std::wstring DEFAULT_WKID = L"32631";
inline const std::wstring DEFAULT_AUTHORITY = L"EPSG";
inline const std::wstring DEFAULT_LAYER_NAME = L"Layer";

enum FeatureGranularity : std::int32_t { FEATURE_PER_SHAPE = 0, FEATURE_PER_LEAF_SHAPE = 1 };
enum SceneType : std::int32_t { SCENE_LOCAL = 0, SCENE_GLOBAL = 1 };

const moxx::StringEnum& featureGranularityEnumerants();
const moxx::StringEnum& sceneTypeEnumerants();

// The encoder's own defaults and annotations, after the shared ones of its factory.
void buildDefaultOptions(mox::AttributeMapBuilder& builder);
void annotateOptions(moxx::EncodeOptionsAnnotator& annotator);

// The validated "sceneWkid": a decimal integer from 1 to 2147483647 (blanks and a sign
// allowed before it) in plain decimal, "32631" for anything else.
std::wstring validatedWkid(const std::wstring& requested);

using common::readStringArray;
// The requested bool array, empty when absent or of another type.
std::vector<bool> readBoolArray(const mox::AttributeMap* options, const std::wstring& key);

} // namespace i3soptions

// One per-layer array of the requested options as the validator resizes it.
class ArrayOptionAdapter {
public:
    ArrayOptionAdapter(const mox::AttributeMap* requested, mox::AttributeMapBuilder& builder, std::wstring key)
        : requested(requested), builder(builder), key(std::move(key)) {}
    virtual ~ArrayOptionAdapter() = default;
    virtual std::size_t length() const = 0;
    // n below the requested count writes the first n entries, above it the entries and n - m
    // defaults; the same count writes nothing.
    virtual void resize(std::size_t n) = 0;

protected:
    const mox::AttributeMap* requested;
    mox::AttributeMapBuilder& builder;
    std::wstring key;
};

template <typename T> class DefaultingArrayOptionAdapter : public ArrayOptionAdapter {
public:
    using Value = std::conditional_t<std::is_same_v<T, bool>, bool, std::wstring>;
    DefaultingArrayOptionAdapter(const mox::AttributeMap* requested, mox::AttributeMapBuilder& builder,
                                 std::wstring key, Value defaultElement)
        : ArrayOptionAdapter(requested, builder, std::move(key)), defaultValue(std::move(defaultElement)) {}

    std::size_t length() const override { return read().size(); }
    void resize(std::size_t n) override {
        std::vector<Value> values = read();
        if (values.size() == n)
            return;
        values.resize(n, defaultValue);
        write(values);
    }
    const Value& defaultElement() const { return defaultValue; }

protected:
    virtual std::vector<Value> read() const = 0;
    virtual void write(const std::vector<Value>& values) = 0;

private:
    Value defaultValue;
};

class StringArrayOptionAdapter : public DefaultingArrayOptionAdapter<const wchar_t*> {
public:
    using DefaultingArrayOptionAdapter::DefaultingArrayOptionAdapter;

protected:
    std::vector<std::wstring> read() const override;
    void write(const std::vector<std::wstring>& values) override;
};

class BoolArrayOptionAdapter final : public DefaultingArrayOptionAdapter<bool> {
public:
    using DefaultingArrayOptionAdapter::DefaultingArrayOptionAdapter;

protected:
    std::vector<bool> read() const override;
    void write(const std::vector<bool>& values) override;
};

class I3SOptionsValidator final : public moxx::EncodeOptionsValidator {
public:
    void validate(moxx::MOXUtils::ObjectPtr<const mox::AttributeMap>& options,
                  moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder>& optionsBuilder,
                  std::shared_ptr<moxx::OptionStates>& states) override;
};
