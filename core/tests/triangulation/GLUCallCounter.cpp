// Counts the polygons handed to GLU: this definition takes the place of the library's in the
// test executable and forwards to it.
#include "TriangulationTestSupport.h"

#include <GL/glu.h>
#include <dlfcn.h>

#include <atomic>

namespace {

std::atomic<int> beginPolygonCalls{0};

} // namespace

extern "C" void gluTessBeginPolygon(GLUtesselator* tess, GLvoid* data) {
    using Function = void (*)(GLUtesselator*, GLvoid*);
    static const auto real = reinterpret_cast<Function>(dlsym(RTLD_NEXT, "gluTessBeginPolygon"));
    ++beginPolygonCalls;
    real(tess, data);
}

int tritest::tessellatedPolygonCount() {
    return beginPolygonCalls.load();
}
