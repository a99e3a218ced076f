#pragma once

#include "i3s/Writer.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string>

namespace i3s {

// The compact writer every document of a scene layer is written with.
using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

// Anything that writes files of a scene layer.
class Serializable {
public:
    virtual void serialize(Writer& writer) = 0;
    virtual ~Serializable() = default;
};

// One JSON document: writeJson writes the members (and may serialise nested elements first),
// then serialize hands the text to the writer under getFolder() + getFileName().
class JsonElement : public Serializable {
public:
    void serialize(Writer& writer) override;
    ~JsonElement() override = default;
    virtual void writeJson(JsonWriter& json, Writer& writer, ReportList& reports) = 0;
    virtual std::wstring getFolder() const = 0;
    virtual std::wstring getFileName() const = 0;
};

// A key and a UTF-8 string value.
inline void writeString(JsonWriter& json, const char* key, const std::string& value) {
    json.Key(key);
    json.String(value.c_str(), static_cast<rapidjson::SizeType>(value.size()));
}

} // namespace i3s
