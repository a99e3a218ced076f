#pragma once

#include "mox/RuleFileInfo.h"
#include "rules/AnnotationImpl.h"

#include <limits>
#include <string>
#include <vector>

class ParameterImpl final : public mox::RuleFileInfo::Parameter {
public:
    ParameterImpl() = default;
    ParameterImpl(const ParameterImpl&) = default;
    ParameterImpl& operator=(const ParameterImpl&) = default;
    ~ParameterImpl() override = default;

    mox::RuleValueType getType() const override { return type; }
    const wchar_t* getName() const override { return name.c_str(); }
    std::size_t getAnnotationCount() const override { return annotations.size(); }
    const mox::Annotation* getAnnotation(std::size_t index) const override;

    void writeXML(std::ostream& out) const;

    mox::RuleValueType type = mox::RVT_UNKNOWN;
    std::wstring name;
    std::vector<AnnotationImpl> annotations;
};

// An attribute or a rule. Order, group order and group only serve the compiled-rule reader to
// sort the entries; no public operation returns them.
class EntryImpl final : public mox::RuleFileInfo::Entry {
public:
    static constexpr double DEFAULT_ORDER = std::numeric_limits<double>::max();

    EntryImpl() = default;
    EntryImpl(const EntryImpl&) = default;
    EntryImpl& operator=(const EntryImpl&) = default;
    ~EntryImpl() override = default;

    mox::RuleValueType getReturnType() const override { return returnType; }
    const wchar_t* getName() const override { return name.c_str(); }
    std::size_t getParameterCount() const override { return parameters.size(); }
    const mox::RuleFileInfo::Parameter* getParameter(std::size_t index) const override;
    std::size_t getAnnotationCount() const override { return annotations.size(); }
    const mox::Annotation* getAnnotation(std::size_t index) const override;

    void writeXML(std::ostream& out) const;

    mox::RuleValueType returnType = mox::RVT_UNKNOWN;
    std::wstring name;
    std::vector<ParameterImpl> parameters;
    std::vector<AnnotationImpl> annotations;
    double order = DEFAULT_ORDER;
    double groupOrder = DEFAULT_ORDER;
    std::wstring group;
};

class RuleFileInfoImpl : public mox::RuleFileInfo {
public:
    RuleFileInfoImpl() = default;
    ~RuleFileInfoImpl() override = default;

    std::size_t getAttributeCount() const override { return attributes.size(); }
    const Entry* getAttribute(std::size_t index) const override;
    std::size_t getRuleCount() const override { return rules.size(); }
    const Entry* getRule(std::size_t index) const override;
    std::size_t getAnnotationCount() const override { return annotations.size(); }
    const mox::Annotation* getAnnotation(std::size_t index) const override;

    // A deep copy that shares nothing with this one and outlives it: the entries in the same
    // order, each with the default order, group order and group. Released with destroy().
    virtual RuleFileInfoImpl* clone() const;

    char* toXML(char* buffer, std::size_t* capacity, mox::Status* status) const override;
    void writeXML(std::ostream& out) const;

    std::vector<EntryImpl> attributes;
    std::vector<EntryImpl> rules;
    std::vector<AnnotationImpl> annotations;

protected:
    RuleFileInfoImpl(const RuleFileInfoImpl&) = default;
};
