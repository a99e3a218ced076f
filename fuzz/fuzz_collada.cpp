// COLLADA documents through the COLLADA decoder: the input is the ".dae" file.
#include "ModelInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::resolveModel(data, size, L".dae");
    return 0;
}
