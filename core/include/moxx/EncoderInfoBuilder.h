#pragma once

#include "mox/API.h"
#include "mox/ContentType.h"
#include "moxx/Builder.h"

#include <memory>
#include <string>
#include <vector>

namespace mox {
class Annotation;
class AnnotationArgument;
class AttributeMap;
class EncoderInfo;
} // namespace mox

class EncoderInfoImpl;

namespace moxx {

class EncodeOptionsValidator;
class FileExtensions;

// Assembles the description of an encoder field by field and hands out copies. Set the default
// options and initial-shape attributes before annotating their keys, and the validator before
// the default options if it is to compute the option states.
class MOX_CORE_API EncoderInfoBuilder : public Builder<mox::EncoderInfo> {
public:
    EncoderInfoBuilder();
    // A copy of the description; the builder keeps its state.
    mox::EncoderInfo* create(std::wstring* warnings = nullptr) const override;
    // A copy; then the builder starts over with a fresh description.
    mox::EncoderInfo* createAndReset(std::wstring* warnings = nullptr) override;
    virtual ~EncoderInfoBuilder();

    EncoderInfoBuilder(const EncoderInfoBuilder&) = delete;
    EncoderInfoBuilder& operator=(const EncoderInfoBuilder&) = delete;

    void setType(mox::ContentType type);
    void setID(const std::wstring& id);
    void setName(const std::wstring& name);
    void setDescription(const std::wstring& description);
    // The list becomes exactly this extension; std::invalid_argument "file extension must begin
    // with a '.'" otherwise.
    void setExtension(const std::wstring& extension);
    void setExtensions(const FileExtensions& extensions);
    void setMerit(double merit);
    // Null changes nothing; otherwise the icon list becomes exactly this text.
    void setIcon(const char* icon);
    // Takes ownership of the map. Keys must not start with "/enc/" (StatusException 25); the
    // option states are computed anew and the validator, when set, runs once on the defaults.
    void setDefaultOptions(const mox::AttributeMap* defaultOptions);
    void setValidator(std::shared_ptr<EncodeOptionsValidator> validator);
    // Takes ownership of the map. Every key must start with "/enc/" (StatusException 25).
    void setInitialShapeAttributes(const mox::AttributeMap* attributes);
    // Takes ownership of the annotation and appends it to the key's list; std::invalid_argument
    // when neither the default options nor the initial-shape attributes hold the key.
    void addAnnotation(const std::wstring& key, mox::Annotation* annotation);

private:
    EncoderInfoImpl* info;
};

// Builds one annotation with typed arguments.
class MOX_CORE_API AnnotationBuilder : public Builder<mox::Annotation> {
public:
    AnnotationBuilder();
    // A new annotation with the name and copies of the arguments, in order.
    mox::Annotation* create(std::wstring* warnings = nullptr) const override;
    // As create; then the name becomes empty and the arguments are deleted.
    mox::Annotation* createAndReset(std::wstring* warnings = nullptr) override;
    virtual ~AnnotationBuilder();

    AnnotationBuilder(const AnnotationBuilder&) = delete;
    AnnotationBuilder& operator=(const AnnotationBuilder&) = delete;

    void setName(const std::wstring& name);
    // Takes ownership of the argument.
    void addArgument(mox::AnnotationArgument* argument);
    void addString(const std::wstring& key, const std::wstring& value);
    void addFloat(const std::wstring& key, double value);
    void addBool(const std::wstring& key, bool value);

    // An annotation without arguments, or with exactly one argument of the given type.
    static mox::Annotation* createAnnotation(const std::wstring& name);
    static mox::Annotation* createAnnotation(const std::wstring& name, const std::wstring& key,
                                             const std::wstring& value);
    // Keeps a wide literal a string argument (it would otherwise convert to bool).
    static mox::Annotation* createAnnotation(const std::wstring& name, const std::wstring& key, const wchar_t* value);
    static mox::Annotation* createAnnotation(const std::wstring& name, const std::wstring& key, double value);
    static mox::Annotation* createAnnotation(const std::wstring& name, const std::wstring& key, bool value);

private:
    std::wstring name;
    std::vector<mox::AnnotationArgument*> arguments;
};

} // namespace moxx
