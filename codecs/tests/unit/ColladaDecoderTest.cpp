#include "ColladaSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace codecstest;

TEST(ColladaDecoder, PlacesEachInstanceByItsNodes) {
    Library library;
    const Decoded d = decodeDAE(readFile(colladaFixture("placed-instances.dae")));
    ASSERT_EQ(d.error, "");
    // translate (1, 0, 0) over a child's scale 2: (1, 0, 0) + 2v; the second instance is untouched.
    EXPECT_EQ(describe(*d.geometry),
              L"[Block] v=1 0 0 3 0 0 3 2 0 1 2 0 1 0 2 3 0 2 | f 0 1 2 3 m0:Red | f 0 4 5 1 m0:Red | f 1 5 2 m0:Red\n"
              L"[Block] v=0 0 0 1 0 0 1 1 0 0 1 0 0 0 1 1 0 1 | f 0 1 2 3 m0:Red | f 0 4 5 1 m0:Red | f 1 5 2 m0:Red\n");
    EXPECT_EQ(d.warnings, L"");
}

} // namespace
