// FBX assets through the FBX decoder: the input is the ".fbx" file, binary or ASCII.
#include "ModelInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::resolveModel(data, size, L".fbx");
    return 0;
}
