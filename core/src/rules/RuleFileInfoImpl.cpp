#include "rules/RuleFileInfoImpl.h"

#include "util/ExceptionTranslator.h"
#include "util/OutString.h"
#include "util/common/StringUtils.h"

#include <memory>
#include <sstream>

namespace {

template <typename T> const T* at(const std::vector<T>& items, std::size_t index) {
    return index < items.size() ? &items[index] : nullptr;
}

void writeUTF8(std::ostream& out, const std::wstring& text) {
    out << util::StringUtils::toUTF8(text);
}

// The copy a host receives: what the entry says, without the reader's sort keys.
EntryImpl cloneEntry(const EntryImpl& source) {
    EntryImpl copy;
    copy.returnType = source.returnType;
    copy.name = source.name;
    copy.parameters = source.parameters;
    copy.annotations = source.annotations;
    return copy;
}

} // namespace

const mox::Annotation* ParameterImpl::getAnnotation(std::size_t index) const {
    return at(annotations, index);
}

void ParameterImpl::writeXML(std::ostream& out) const {
    out << "<parameter type=\"" << ruleValueTypeXMLName(type) << "\" name=\"";
    writeUTF8(out, name);
    out << "\">";
    writeAnnotationListXML(out, annotations);
    out << "</parameter>";
}

const mox::RuleFileInfo::Parameter* EntryImpl::getParameter(std::size_t index) const {
    return at(parameters, index);
}

const mox::Annotation* EntryImpl::getAnnotation(std::size_t index) const {
    return at(annotations, index);
}

void EntryImpl::writeXML(std::ostream& out) const {
    out << "<entry returntype=\"" << ruleValueTypeXMLName(returnType) << "\" name=\"";
    writeUTF8(out, name);
    out << "\"><parameters>";
    for (const ParameterImpl& parameter : parameters)
        parameter.writeXML(out);
    out << "</parameters>";
    writeAnnotationListXML(out, annotations);
    out << "</entry>";
}

const mox::RuleFileInfo::Entry* RuleFileInfoImpl::getAttribute(std::size_t index) const {
    return at(attributes, index);
}

const mox::RuleFileInfo::Entry* RuleFileInfoImpl::getRule(std::size_t index) const {
    return at(rules, index);
}

const mox::Annotation* RuleFileInfoImpl::getAnnotation(std::size_t index) const {
    return at(annotations, index);
}

RuleFileInfoImpl* RuleFileInfoImpl::clone() const {
    auto copy = std::make_unique<RuleFileInfoImpl>();
    copy->attributes.reserve(attributes.size());
    for (const EntryImpl& entry : attributes)
        copy->attributes.push_back(cloneEntry(entry));
    copy->rules.reserve(rules.size());
    for (const EntryImpl& entry : rules)
        copy->rules.push_back(cloneEntry(entry));
    copy->annotations = annotations;
    return copy.release();
}

void RuleFileInfoImpl::writeXML(std::ostream& out) const {
    out << "<rulefileinfo><attributes>";
    for (const EntryImpl& entry : attributes)
        entry.writeXML(out);
    out << "</attributes><rules>";
    for (const EntryImpl& entry : rules)
        entry.writeXML(out);
    out << "</rules>";
    writeAnnotationListXML(out, annotations);
    out << "</rulefileinfo>";
}

char* RuleFileInfoImpl::toXML(char* buffer, std::size_t* capacity, mox::Status* status) const {
    try {
        std::ostringstream out;
        writeXML(out);
        return util::deliverString(out.str(), buffer, capacity, status);
    } catch (...) {
        util::translateException("RuleFileInfoImpl::toXML", status);
        return buffer;
    }
}
