// MTL material libraries: the input is the library a fixed OBJ footprint names and uses.
#include "ObjInput.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const char OBJ[] = "mtllib in.mtl\nv 0 0 0\nv 10 0 0\nv 10 0 10\nv 0 0 10\nvt 0 0\nvt 1 0\nvt 1 1\n"
                              "vt 0 1\nusemtl red\nf 1/1 2/2 3/3\nusemtl glass\nf 1/1 3/3 4/4\n";
    fuzz::resolveFootprint(reinterpret_cast<const std::uint8_t*>(OBJ), std::strlen(OBJ), data, size);
    return 0;
}
