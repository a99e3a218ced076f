#pragma once

#include "mox/RuleFileInfo.h"

#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

// The name that rule file XML writes for a value type: "void", "bool", "float", "str",
// "bool_array", "float_array", "str_array", and "?" for every other value (integers included).
const char* ruleValueTypeXMLName(mox::RuleValueType type);

// An annotation argument as the compiled-rule reader and the extension framework fill it. Only
// the value that matches the type is meaningful.
class AnnotationArgumentImpl final : public mox::AnnotationArgument {
public:
    AnnotationArgumentImpl() = default;
    AnnotationArgumentImpl(const AnnotationArgumentImpl&) = default;
    AnnotationArgumentImpl& operator=(const AnnotationArgumentImpl&) = default;
    ~AnnotationArgumentImpl() override = default;

    mox::RuleValueType getType() const override { return type; }
    const wchar_t* getKey() const override { return key.c_str(); }
    bool getBool() const override { return boolValue; }
    double getFloat() const override { return floatValue; }
    const wchar_t* getString() const override { return stringValue.c_str(); }

    char* toXML(char* buffer, std::size_t* capacity, mox::Status* status) const override;
    void writeXML(std::ostream& out) const;

    mox::RuleValueType type = mox::RVT_UNKNOWN;
    std::wstring key;
    bool boolValue = false;
    double floatValue = 0.0;
    std::wstring stringValue;
};

class AnnotationImpl final : public mox::Annotation {
public:
    AnnotationImpl() = default;
    // An annotation with exactly one argument, a copy of the given one.
    AnnotationImpl(std::wstring name, const AnnotationArgumentImpl& argument);
    // One copy of each argument, in order.
    AnnotationImpl(std::wstring name, std::vector<AnnotationArgumentImpl> arguments);
    AnnotationImpl(const AnnotationImpl&) = default;
    AnnotationImpl& operator=(const AnnotationImpl&) = default;
    ~AnnotationImpl() override = default;

    const wchar_t* getName() const override { return name.c_str(); }
    std::size_t getArgumentCount() const override { return arguments.size(); }
    const mox::AnnotationArgument* getArgument(std::size_t index) const override;

    char* toXML(char* buffer, std::size_t* capacity, mox::Status* status) const override;
    void writeXML(std::ostream& out) const;

    std::wstring name;
    std::vector<AnnotationArgumentImpl> arguments;
};

// "<annotations>\n", each annotation, "</annotations>\n" (both tags also for none).
void writeAnnotationListXML(std::ostream& out, const std::vector<AnnotationImpl>& annotations);
