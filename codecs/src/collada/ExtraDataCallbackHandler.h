#pragma once

#include <string>
#include <vector>

#include <COLLADASaxFWLIExtraDataCallbackHandler.h>

namespace moxx {
class GeometryBuilder;
}

namespace collada {

struct ExtraAttributeRecord {
    std::string key;
    std::string type;
    std::vector<std::string> values;
};

// Reads the typed asset attributes of the "Townforge" technique of an <extra> element:
// attributes/attr(key, type)/v. One handler per decode, so attributes never cross documents.
class ExtraDataCallbackHandler final : public COLLADASaxFWL::IExtraDataCallbackHandler {
public:
    bool elementBegin(const COLLADASaxFWL::ParserChar* elementName,
                      const GeneratedSaxParser::xmlChar** attributes) override;
    bool elementEnd(const COLLADASaxFWL::ParserChar* elementName) override;
    bool textData(const COLLADASaxFWL::ParserChar* text, size_t textLength) override;
    bool parseElement(const COLLADASaxFWL::ParserChar* profileName, const COLLADASaxFWL::StringHash& elementHash,
                      const COLLADAFW::UniqueId& uniqueId, COLLADAFW::Object* object) override;

    // Throws boost::bad_lexical_cast for an "int" or "float" value that is not a number.
    void applyExtraAttributes(moxx::GeometryBuilder& builder) const;

    const std::vector<ExtraAttributeRecord>& attributeRecords() const { return records; }

private:
    std::vector<ExtraAttributeRecord> records;
    std::vector<std::string> elements;
    bool inAttributes = false;
    // The parser may hand over one text in several pieces; a "v" element is one value.
    bool valueStarted = false;
};

} // namespace collada
