#pragma once

#include "mox/API.h"
#include "mox/Attributable.h"
#include "mox/ContentType.h"
#include "mox/Object.h"
#include "mox/Status.h"

#include <cstddef>

namespace mox {

class Annotation;
class AttributeMap;

// Describes an encoder: identifier, texts, content type, file extensions, merit, icons, the
// option keys with their defaults, the initial-shape attributes it reads (keys under "/enc/"),
// and UI annotations for both. Texts, arrays and annotations it returns live as long as it does.
// Getters report through an optional status.
class MOX_CORE_API EncoderInfo : public Object {
public:
    // 30 when empty.
    virtual const wchar_t* getID(Status* status = nullptr) const = 0;
    virtual const wchar_t* getName(Status* status = nullptr) const = 0;
    virtual const wchar_t* getDescription(Status* status = nullptr) const = 0;
    // The type of an initial-shape attribute ("/enc/" keys) or of a default option.
    virtual Attributable::PrimitiveType getKeyType(const wchar_t* key, Status* status = nullptr) const = 0;
    virtual ContentType getType(Status* status = nullptr) const = 0;
    // Every extension followed by ";".
    virtual const wchar_t* getExtensions(Status* status = nullptr) const = 0;
    virtual double getMerit(Status* status = nullptr) const = 0;
    // count is required (30 and null without it); no icons give count 0 and null.
    virtual const char* const* getIcons(std::size_t* count, Status* status = nullptr) const = 0;
    // Completes options (null: the defaults) to exactly the default keys, runs the encoder's
    // validator, and hands out the validated options and, when asked, their states as a map of
    // "ENABLED", "DISABLED" or "HIDDEN" per key. validatedOptions is required; both results
    // belong to the caller.
    virtual Status createValidatedOptionsAndStates(const AttributeMap* options, const AttributeMap** validatedOptions,
                                                   const AttributeMap** optionStates = nullptr) const = 0;
    virtual const wchar_t* const* getDefaultOptionKeys(std::size_t* count, Status* status = nullptr) const = 0;
    virtual const wchar_t* const* getInitialShapeAttributeKeys(std::size_t* count, Status* status = nullptr) const = 0;
    // 23 for a key without annotations.
    virtual std::size_t getAnnotationCount(const wchar_t* key, Status* status = nullptr) const = 0;
    // 23 for a key without annotations, 30 for an index not below the count.
    virtual const Annotation* getAnnotation(const wchar_t* key, std::size_t index, Status* status = nullptr) const = 0;

    EncoderInfo& operator=(const EncoderInfo&) { return *this; }

protected:
    EncoderInfo() = default;
    EncoderInfo(const EncoderInfo&) = default;
    ~EncoderInfo() override = default;
};

} // namespace mox
