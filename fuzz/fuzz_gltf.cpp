// glTF assets through the glTF decoder: the first input byte picks binary (".glb") or text
// (".gltf"), the rest is the file.
#include "ModelInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    fuzz::resolveModel(data + 1, size - 1, (data[0] & 1) != 0 ? L".gltf" : L".glb");
    return 0;
}
