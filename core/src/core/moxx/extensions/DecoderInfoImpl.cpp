/*
 * Answers questions about a decoder from plain fields and can write them all as XML. The getters
 * report through an optional status and return pointers into the object, so these last only as
 * long as the object and its fields stay unchanged. toXML wraps writeXML and turns exceptions into
 * a status, which writeXML itself does not do.
 */
#include "core/moxx/extensions/DecoderInfoImpl.h"

#include "core/moxx/extensions/DescriptionXML.h"
#include "util/ExceptionTranslator.h"
#include "util/OutString.h"
#include "util/XMLUtils.h"

#include <sstream>

namespace {

// Lets callers pass a null status when they don't want one.
void setStatus(mox::Status* status, mox::Status value) {
    if (status != nullptr)
        *status = value;
}

// An empty text is reported as STATUS_ILLEGAL_VALUE, but the result is still a valid pointer to an
// empty string, not null.
const wchar_t* nonEmptyText(const std::wstring& text, mox::Status* status) {
    setStatus(status, text.empty() ? mox::STATUS_ILLEGAL_VALUE : mox::STATUS_OK);
    return text.c_str();
}

} // namespace

DecoderInfoImpl::DecoderInfoImpl() = default;

// Lists the fields one by one, so a new field must be added here too; otherwise the copies handed
// out by the factory would carry its default value.
DecoderInfoImpl::DecoderInfoImpl(const DecoderInfoImpl& other)
    : mox::DecoderInfo(other), type(other.type), id(other.id), name(other.name), description(other.description),
      extensions(other.extensions), merit(other.merit), icons(other.icons), embeddedResources(other.embeddedResources) {
}

DecoderInfoImpl::~DecoderInfoImpl() = default;

std::string DecoderInfoImpl::writeXML() const {
    using util::XMLUtils::writeElement;
    std::ostringstream out;
    out << "<DecoderInfo>";
    writeElement(out, "ID", id);
    out << "\n\t<Type>" << DescriptionXML::contentTypeTag(type) << "</Type>";
    writeElement(out, "Name", name);
    writeElement(out, "Description", description);
    writeElement(out, "Extensions", extensions);
    out << "\n\t<Merit>" << DescriptionXML::meritText(merit) << "</Merit>";
    for (const std::string& icon : icons.getStrings())
        out << "\n\t<Icon>" << icon << "</Icon>";
    // Spelled out because a stream writes a bool as 1 or 0 by default.
    out << "\n\t<CanHandleEmbeddedResources>" << (embeddedResources ? "true" : "false")
        << "</CanHandleEmbeddedResources>";
    out << "\n</DecoderInfo>";
    return out.str();
}

char* DecoderInfoImpl::toXML(char* buffer, std::size_t* capacity, mox::Status* status) const {
    try {
        // The whole text exists before delivery starts, so a piece that throws, such as an
        // out-of-range content type, delivers nothing.
        return util::deliverString(writeXML(), buffer, capacity, status);
    } catch (...) {
        util::translateException("DecoderInfoImpl::toXML", status);
        return buffer;
    }
}

const wchar_t* DecoderInfoImpl::getID(mox::Status* status) const {
    return nonEmptyText(id, status);
}

const wchar_t* DecoderInfoImpl::getName(mox::Status* status) const {
    return nonEmptyText(name, status);
}

const wchar_t* DecoderInfoImpl::getDescription(mox::Status* status) const {
    return nonEmptyText(description, status);
}

double DecoderInfoImpl::getMerit(mox::Status* status) const {
    setStatus(status, mox::STATUS_OK);
    return merit;
}

mox::ContentType DecoderInfoImpl::getType(mox::Status* status) const {
    setStatus(status, mox::STATUS_OK);
    return type;
}

const char* const* DecoderInfoImpl::getIcons(std::size_t* count, mox::Status* status) const {
    // The count is required here, unlike the status: without it the caller could not tell where
    // the array ends.
    if (count == nullptr) {
        setStatus(status, mox::STATUS_ILLEGAL_VALUE);
        return nullptr;
    }
    setStatus(status, mox::STATUS_OK);
    *count = icons.size();
    return icons.data();
}

const wchar_t* DecoderInfoImpl::getExtensions(mox::Status* status) const {
    return nonEmptyText(extensions, status);
}

bool DecoderInfoImpl::canHandleEmbeddedResources(mox::Status* status) const {
    setStatus(status, mox::STATUS_OK);
    return embeddedResources;
}
