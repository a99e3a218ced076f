// The set argument of the texture-coordinate builtins: rounded half to even, accepted from 0 to 9.
#include "PlacementFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

// Rounding comes before the range check, so 9.4 is set 9 and -0.5 is set 0, while 9.5 ties to the
// even 10 and is refused. The message shows the rounded value: 12.4 appears as 12.000000.
TEST(UVSetCheck, RoundsToEvenAndWarnsOutsideTheTenSets) {
    struct Case {
        double value;
        int index; // -1: refused
        const char* shown;
    } cases[] = {
        {9.4, 9, ""},
        {-0.5, 0, ""},
        {0.5, 0, ""},
        {2.5, 2, ""},
        {9.5, -1, "10.000000"},
        {10.0, -1, "10.000000"},
        {-1.0, -1, "-1.000000"},
        {12.4, -1, "12.000000"},
        {std::numeric_limits<double>::infinity(), -1, "inf"},
        {std::nan(""), -1, "nan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        placement::Running r;
        // 77 is no valid set, so finding it afterwards proves that a refused call left the output
        // alone.
        std::size_t index = 77;
        const bool accepted = r.p().checkUVSetIndex(L"projectUV", c.value, index);
        EXPECT_EQ(accepted, c.index >= 0);
        if (accepted) {
            EXPECT_EQ(index, static_cast<std::size_t>(c.index));
            // Accepted values must not warn, even when rounding changed them.
            EXPECT_EQ(r.errors(), "");
        } else {
            EXPECT_EQ(index, 77u);
            EXPECT_EQ(r.errors(), std::string("[Method: 'Lot$Building'] projectUV: invalid uvset index ") + c.shown +
                                      ", ignoring operation");
        }
    }
}

} // namespace
