#include "Encoders.h"

namespace host {

namespace {

struct EncoderRow {
    const char* name;
    const wchar_t* id;
};

// One row per --encoder name.
const EncoderRow ENCODERS[] = {
    {"obj", L"com.vorn.mox.codecs.OBJEncoder"},
    {"fbx", L"com.vorn.mox.codecs.FBXEncoder"},
};

} // namespace

const wchar_t* encoderIdFor(const std::string& name) {
    for (const EncoderRow& row : ENCODERS)
        if (name == row.name)
            return row.id;
    return nullptr;
}

std::string knownEncoderNames() {
    std::string names;
    for (const EncoderRow& row : ENCODERS)
        names += (names.empty() ? "" : ", ") + std::string(row.name);
    return names;
}

} // namespace host
