/*
 * Builds a document's text wholly in memory, so nested elements can write their own files before
 * it.
 */
#include "i3s/JsonElement.h"

namespace i3s {

void JsonElement::serialize(Writer& writer) {
    rapidjson::StringBuffer buffer;
    JsonWriter json(buffer);
    ReportList reports;
    writeJson(json, writer, reports);
    writer.writeText(getFolder() + getFileName(), std::string(buffer.GetString(), buffer.GetSize()), reports);
}

} // namespace i3s
