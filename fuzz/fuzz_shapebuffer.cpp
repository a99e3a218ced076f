// Shape buffers through the ShapeBuffer decoder: the input is the ".shapebuffer" file, whose
// embedded textures the resolve map lists and the "shp" adaptor reads back.
#include "ModelInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::resolveModel(data, size, L".shapebuffer");
    return 0;
}
