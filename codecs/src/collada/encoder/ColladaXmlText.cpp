/*
 * Makes text fit for XML by replacing control bytes first and escaping afterwards. The name
 * variant converts to an NCName in between and returns an empty name as it came.
 */
#include "collada/encoder/ColladaXmlText.h"

#include <COLLADABUUtils.h>

namespace collada {

std::string withoutForbiddenCharacters(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        // Where char is signed, a UTF-8 byte such as 0xC3 would compare as negative, so as below
        // 0x20, and be replaced.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r')
            c = '_';
    }
    return out;
}

std::string xmlText(const std::string& text) {
    return COLLADABU::Utils::translateToXML(withoutForbiddenCharacters(text));
}

std::string nameAttribute(const std::string& name) {
    return name.empty() ? name : xmlText(COLLADABU::Utils::checkNCName(withoutForbiddenCharacters(name)));
}

} // namespace collada
