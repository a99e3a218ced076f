/*
 * Gives public objects their self-deletion and a standalone XML document, made of the XML
 * declaration followed by the object's own XML.
 */
#include "mox/Object.h"

#include "moxx/MOXUtils.h"
#include "util/ExceptionTranslator.h"
#include "util/OutString.h"

namespace mox {

// The object must have been created with new, and no pointer to it may be used afterwards.
void Object::destroy() const {
    delete this;
}

char* Object::toXMLDocument(char* buffer, std::size_t* capacity, Status* status) const {
    try {
        const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n" + moxx::MOXUtils::objectToXML(this);
        return util::deliverString(text, buffer, capacity, status);
    } catch (...) {
        util::translateException("mox::Object::toXMLDocument", status);
        return buffer;
    }
}

} // namespace mox
