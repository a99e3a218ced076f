/*
 * Resolves a --encoder name by a linear search through one constant table, which also supplies the
 * list of known names for the error message.
 */
#include "Encoders.h"

#include "HostOptions.h"

namespace host {

namespace {

// The two glTF rows share an identifier and differ in the third field, which is null for the other
// encoders.
const HostEncoder ENCODERS[] = {
    {"obj", L"com.vorn.mox.codecs.OBJEncoder", nullptr},
    {"gltf", L"com.vorn.mox.codecs.GLTFEncoder", L"GLTF_JSON_WITH_EXTERNAL_DATA"},
    {"glb", L"com.vorn.mox.codecs.GLTFEncoder", L"GLTF_GLB_WITH_SINGLE_BUFFER"},
    {"fbx", L"com.vorn.mox.codecs.FBXEncoder", nullptr},
    {"collada", L"com.vorn.mox.codecs.ColladaEncoder", nullptr},
    {"i3s", L"com.vorn.mox.codecs.I3SEncoder", nullptr},
};

} // namespace

// The reference points into the static table and stays valid until the program ends.
const HostEncoder& findEncoder(const std::string& name) {
    for (const HostEncoder& encoder : ENCODERS)
        if (name == encoder.name)
            return encoder;
    throw UsageError("--encoder: unknown encoder '" + name + "' (known: " + knownEncoderNames() + ")");
}

std::string knownEncoderNames() {
    std::string names;
    for (const HostEncoder& encoder : ENCODERS)
        names += (names.empty() ? "" : "|") + std::string(encoder.name);
    return names;
}

} // namespace host
