#include "rules/AnnotationImpl.h"

#include "util/ExceptionTranslator.h"
#include "util/OutString.h"
#include "util/XMLUtils.h"
#include "util/common/StringUtils.h"

#include <locale>
#include <sstream>

namespace {

void writeUTF8(std::ostream& out, const std::wstring& text) {
    out << util::StringUtils::toUTF8(text);
}

template <typename T>
char* deliverXML(const T& object, const char* name, char* buffer, std::size_t* capacity, mox::Status* status) {
    try {
        std::ostringstream out;
        object.writeXML(out);
        return util::deliverString(out.str(), buffer, capacity, status);
    } catch (...) {
        util::translateException(name, status);
        return buffer;
    }
}

} // namespace

const char* ruleValueTypeXMLName(mox::RuleValueType type) {
    switch (type) {
    case mox::RVT_VOID: return "void";
    case mox::RVT_BOOL: return "bool";
    case mox::RVT_FLOAT: return "float";
    case mox::RVT_STRING: return "str";
    case mox::RVT_BOOL_ARRAY: return "bool_array";
    case mox::RVT_FLOAT_ARRAY: return "float_array";
    case mox::RVT_STRING_ARRAY: return "str_array";
    default: return "?";
    }
}

void AnnotationArgumentImpl::writeXML(std::ostream& out) const {
    out << "<argument type=\"" << ruleValueTypeXMLName(type) << '"';
    if (!key.empty()) {
        out << " key=\"";
        writeUTF8(out, key);
        out << '"';
    }
    out << " value=\"";
    switch (type) {
    case mox::RVT_BOOL: out << (boolValue ? "true" : "false"); break;
    case mox::RVT_FLOAT: {
        // Default stream formatting (six significant digits), independent of the global locale.
        std::ostringstream number;
        number.imbue(std::locale::classic());
        number << floatValue;
        out << number.str();
        break;
    }
    case mox::RVT_STRING: writeUTF8(out, util::XMLUtils::escape(stringValue)); break;
    default: out << '?'; break;
    }
    out << "\"/>";
}

char* AnnotationArgumentImpl::toXML(char* buffer, std::size_t* capacity, mox::Status* status) const {
    return deliverXML(*this, "AnnotationArgumentImpl::toXML", buffer, capacity, status);
}

AnnotationImpl::AnnotationImpl(std::wstring name, const AnnotationArgumentImpl& argument)
    : name(std::move(name)), arguments{argument} {}

AnnotationImpl::AnnotationImpl(std::wstring name, std::vector<AnnotationArgumentImpl> arguments)
    : name(std::move(name)), arguments(std::move(arguments)) {}

const mox::AnnotationArgument* AnnotationImpl::getArgument(std::size_t index) const {
    return index < arguments.size() ? &arguments[index] : nullptr;
}

void AnnotationImpl::writeXML(std::ostream& out) const {
    out << "<annotation name=\"";
    writeUTF8(out, name);
    out << "\"><arguments>";
    for (const AnnotationArgumentImpl& argument : arguments)
        argument.writeXML(out);
    out << "</arguments></annotation>";
}

char* AnnotationImpl::toXML(char* buffer, std::size_t* capacity, mox::Status* status) const {
    return deliverXML(*this, "AnnotationImpl::toXML", buffer, capacity, status);
}

void writeAnnotationListXML(std::ostream& out, const std::vector<AnnotationImpl>& annotations) {
    out << "<annotations>\n";
    for (const AnnotationImpl& annotation : annotations)
        annotation.writeXML(out);
    out << "</annotations>\n";
}
