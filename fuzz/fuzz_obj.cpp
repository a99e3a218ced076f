// OBJ footprints: the input is the OBJ text; its "mtllib in.mtl" finds a small material library.
#include "ObjInput.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const char MTL[] = "newmtl red\nKd 1 0 0\nmap_Kd tex.png\nnewmtl glass\nd 0.5\nKs 0.2 0.2 0.2\n";
    fuzz::resolveFootprint(data, size, reinterpret_cast<const std::uint8_t*>(MTL), std::strlen(MTL));
    return 0;
}
