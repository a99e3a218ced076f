#pragma once

#include "mox/API.h"
#include "mox/Object.h"

#include <cstddef>
#include <cstdint>

namespace mox {

// Value type of rule file entries, parameters and annotation arguments.
enum RuleValueType : std::int32_t {
    RVT_VOID = 0,
    RVT_BOOL = 1,
    RVT_FLOAT = 2,
    RVT_STRING = 3,
    RVT_INT = 4,
    RVT_UNKNOWN = 5,
    RVT_BOOL_ARRAY = 6,
    RVT_FLOAT_ARRAY = 7,
    RVT_STRING_ARRAY = 8,
};

// One argument of an annotation: an optional key and a value of its type.
class MOX_CORE_API AnnotationArgument : public Object {
public:
    AnnotationArgument() = default;

    virtual RuleValueType getType() const = 0;
    // Empty when the argument has no key.
    virtual const wchar_t* getKey() const = 0;
    // Only the getter that matches the type gives a meaningful value.
    virtual bool getBool() const = 0;
    virtual double getFloat() const = 0;
    virtual const wchar_t* getString() const = 0;

    AnnotationArgument& operator=(const AnnotationArgument&) { return *this; }

protected:
    AnnotationArgument(const AnnotationArgument&) = default;
    ~AnnotationArgument() override = default;
};

// A named annotation with its arguments, attached to a rule file, an attribute, a rule or a
// parameter.
class MOX_CORE_API Annotation : public Object {
public:
    Annotation() = default;

    virtual const wchar_t* getName() const = 0;
    virtual std::size_t getArgumentCount() const = 0;
    // Null for an index not below the argument count.
    virtual const AnnotationArgument* getArgument(std::size_t index) const = 0;

    Annotation& operator=(const Annotation&) { return *this; }

protected:
    Annotation(const Annotation&) = default;
    ~Annotation() override = default;
};

// What a compiled rule file offers: its attributes, its rules with their parameters, and the
// annotations of the file. Read-only; the texts and objects it returns live as long as it does.
// Getters by index answer null for an index not below the matching count.
class MOX_CORE_API RuleFileInfo : public Object {
public:
    class Parameter;

    // An attribute or a rule.
    class MOX_CORE_API Entry {
    public:
        Entry() = default;

        virtual RuleValueType getReturnType() const = 0;
        virtual const wchar_t* getName() const = 0;
        virtual std::size_t getParameterCount() const = 0;
        virtual const Parameter* getParameter(std::size_t index) const = 0;
        virtual std::size_t getAnnotationCount() const = 0;
        virtual const Annotation* getAnnotation(std::size_t index) const = 0;

        Entry& operator=(const Entry&) { return *this; }

    protected:
        Entry(const Entry&) = default;
        virtual ~Entry() = default;
    };

    class MOX_CORE_API Parameter {
    public:
        Parameter() = default;

        virtual RuleValueType getType() const = 0;
        virtual const wchar_t* getName() const = 0;
        virtual std::size_t getAnnotationCount() const = 0;
        virtual const Annotation* getAnnotation(std::size_t index) const = 0;

        Parameter& operator=(const Parameter&) { return *this; }

    protected:
        Parameter(const Parameter&) = default;
        virtual ~Parameter() = default;
    };

    RuleFileInfo() = default;

    virtual std::size_t getAttributeCount() const = 0;
    virtual const Entry* getAttribute(std::size_t index) const = 0;
    virtual std::size_t getRuleCount() const = 0;
    virtual const Entry* getRule(std::size_t index) const = 0;
    virtual std::size_t getAnnotationCount() const = 0;
    virtual const Annotation* getAnnotation(std::size_t index) const = 0;

    RuleFileInfo& operator=(const RuleFileInfo&) { return *this; }

protected:
    RuleFileInfo(const RuleFileInfo&) = default;
    ~RuleFileInfo() override = default;
};

} // namespace mox
