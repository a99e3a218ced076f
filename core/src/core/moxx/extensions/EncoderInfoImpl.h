#pragma once

#include "attributes/PODStringVector.h"
#include "mox/EncoderInfo.h"
#include "moxx/FileExtensions.h"
#include "moxx/MOXUtils.h"
#include "moxx/OptionStates.h"
#include "rules/AnnotationImpl.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace mox {
class AttributeMap;
}

// The description of an encoder. A builder assembles it field by field (writing the fields
// directly); afterwards it is only read, and copies share its option states and validator.
class EncoderInfoImpl final : public mox::EncoderInfo {
public:
    using MapPtr = moxx::MOXUtils::ObjectPtr<const mox::AttributeMap>;
    using AnnotationList = std::vector<std::unique_ptr<AnnotationImpl>>;

    EncoderInfoImpl();
    // Maps and annotations are copied, option states and validator shared.
    EncoderInfoImpl(const EncoderInfoImpl& other);
    EncoderInfoImpl& operator=(const EncoderInfoImpl&) = delete;
    ~EncoderInfoImpl() override;

    char* toXML(char* buffer, std::size_t* capacity, mox::Status* status) const override;
    const wchar_t* getID(mox::Status* status) const override;
    const wchar_t* getName(mox::Status* status) const override;
    const wchar_t* getDescription(mox::Status* status) const override;
    mox::Attributable::PrimitiveType getKeyType(const wchar_t* key, mox::Status* status) const override;
    mox::ContentType getType(mox::Status* status) const override;
    const wchar_t* getExtensions(mox::Status* status) const override;
    double getMerit(mox::Status* status) const override;
    const char* const* getIcons(std::size_t* count, mox::Status* status) const override;
    mox::Status createValidatedOptionsAndStates(const mox::AttributeMap* options,
                                                const mox::AttributeMap** validatedOptions,
                                                const mox::AttributeMap** optionStates) const override;
    const wchar_t* const* getDefaultOptionKeys(std::size_t* count, mox::Status* status) const override;
    const wchar_t* const* getInitialShapeAttributeKeys(std::size_t* count, mox::Status* status) const override;
    std::size_t getAnnotationCount(const wchar_t* key, mox::Status* status) const override;
    const mox::Annotation* getAnnotation(const wchar_t* key, std::size_t index, mox::Status* status) const override;

    // Takes ownership of the map; std::invalid_argument for null, StatusException 25 (the map
    // stays set) for a key under "/enc/". New option states, then one validator run on them.
    void setDefaultOptions(const mox::AttributeMap* options);
    // Whether options has exactly the default keys; a mismatch logs both key lists at debug
    // level.
    bool checkOptionKeys(const mox::AttributeMap* options) const;
    // The XML text itself; throws what its pieces throw.
    std::string writeXML() const;

    MapPtr defaultOptions; // never null
    std::shared_ptr<moxx::OptionStates> optionStates;
    mox::ContentType type = mox::CT_UNDEFINED;
    std::wstring id;
    std::wstring name;
    std::wstring description;
    moxx::FileExtensions extensions;
    double merit = 1000.0;
    std::shared_ptr<moxx::EncodeOptionsValidator> validator;
    MapPtr initialShapeAttributes; // never null; every key starts with "/enc/"
    std::map<std::wstring, AnnotationList> annotations;
    PODStringVector<char> icons;
};

// The prefix of initial-shape attribute keys read by encoders.
inline const std::wstring ENCODER_ATTRIBUTE_PREFIX = L"/enc/";

// Whether the key's first five characters are "/enc/".
bool hasEncoderAttributePrefix(const std::wstring& key);
