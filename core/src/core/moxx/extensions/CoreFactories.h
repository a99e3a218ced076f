#pragma once

#include "moxx/Decoder.h"
#include "moxx/Encoder.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The core's own extension factories: what each answers (its row) and the base of its decoder
// factories. The encoders' base is in core/moxx/encoders/CoreEncoderFactories.h, the start-up's
// registration in api/StartupFactories.h.
namespace CoreFactories {

// One default option of a core encoder: an int, or a string when stringValue is not null.
struct OptionRow {
    const wchar_t* key;
    std::int32_t intValue;
    const wchar_t* stringValue;
};

struct EncoderRow {
    const wchar_t* id;
    const wchar_t* name;
    const wchar_t* description;
    mox::ContentType type;
    // The encoder's own options, after the shared "errorHandling".
    std::vector<OptionRow> options;
};

struct DecoderRow {
    const wchar_t* id;
    const wchar_t* name;
    const wchar_t* description;
    mox::ContentType type;
    std::vector<std::wstring> extensions;
};

extern const DecoderRow RAW_TEXTURE_DECODER;
extern const DecoderRow TEXT_DECODER;
extern const DecoderRow CSV_DECODER;
extern const DecoderRow LBC_DECODER;
extern const EncoderRow LUMO_PRINT_ENCODER;
extern const EncoderRow LUMO_ERROR_ENCODER;
extern const EncoderRow LUMO_REPORT_ENCODER;
extern const EncoderRow ATTRIBUTE_EVAL_ENCODER;
extern const EncoderRow OCCLUSION_ENCODER;

// Base of the core's decoder factories: no icon, no embedded resources, the row's extensions;
// it answers identifier, texts and content type from the row. A concrete factory adds only its
// create.
class CoreDecoderFactory : public moxx::DecoderFactory {
public:
    const std::wstring& getID() const override { return id; }
    const std::wstring& getName() const override { return name; }
    const std::wstring& getDescription() const override { return description; }
    mox::ContentType getContentType() const override { return type; }

protected:
    explicit CoreDecoderFactory(const DecoderRow& row);

private:
    std::wstring id;
    std::wstring name;
    std::wstring description;
    mox::ContentType type;
};

} // namespace CoreFactories
