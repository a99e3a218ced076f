// Coordinate builtins called from assembled rules: enum arguments by value number, the array
// form's size warnings and the host's geographic coordinates with their status.
#include "../encoders/EncoderTestSupport.h"
#include "../vm/VmTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vmtest;
using testsupport::RuleRunner;

namespace {

// Emits two instructions: one pushes the value's name as a string, the other turns that string
// into a selector of the given type. Each use therefore leaves one argument on the operand stack.
std::string selector(const char* type, const char* value) {
    return std::string("    ldc \"") + value + "\"\n    invokestatic selector:" + type + "\n";
}

const char* const CONVERT = "    invokestatic builtin:convert(Lcom/vorn/rx/CoordSelector;Lcom/vorn/rx/CoordSystem;"
                            "Lcom/vorn/rx/CoordSystem;Lcom/vorn/rx/TypeSelector;DDD)D\n";
const char* const CONVERT_ARRAY = "    invokestatic builtin:convert(Lcom/vorn/rx/CoordSystem;Lcom/vorn/rx/CoordSystem;"
                                  "Lcom/vorn/rx/TypeSelector;Lcom/vorn/rx/FloatArray;)Lcom/vorn/rx/FloatArray;\n";

TEST(DispatchedCoordinates, ConvertTakesItsSelectorsInOrder) {
    // Builds the double array {1, 2} and wraps it with the int 1 as a float array of one row, one
    // value short of a position.
    const std::string pair = "    iconst_2\n    newarray double\n    dup\n    iconst_0\n    dconst_1\n    dastore\n"
                             "    dup\n    iconst_1\n    ldc2_w 2.0\n    dastore\n    iconst_1\n"
                             "    invokestatic builtin:_$createArray([DI)Lcom/vorn/rx/FloatArray;\n";
    // The code leaves four results, matching the count given to emit: x of a scope point in the
    // world, z of a world point in the object, the converted array and the elevation.
    RuleRunner r(ruleFile(
        emit(selector("CoordSelector", "x") + selector("CoordSystem", "scope") + selector("CoordSystem", "world") +
                 selector("TypeSelector", "pos") + "    dconst_1\n    ldc2_w 2.0\n    ldc2_w 3.0\n" + CONVERT +
                 selector("CoordSelector", "z") + selector("CoordSystem", "world") + selector("CoordSystem", "object") +
                 selector("TypeSelector", "pos") + "    ldc2_w 1000.0\n    dconst_0\n    ldc2_w 2000.0\n" + CONVERT +
                 selector("CoordSystem", "scope") + selector("CoordSystem", "world") + selector("TypeSelector", "pos") +
                 pair + CONVERT_ARRAY + "    invokestatic builtin:scope$elevation()D",
             4)));
    // The y origin is not set, which is why the elevation is expected to be 0.
    r.context->initialShapeOrigin[0] = 1000;
    r.context->initialShapeOrigin[2] = 2000;
    const Processor& p = r.run("f");
    ASSERT_EQ(p.error, 0) << narrow(p.errorText);
    const OperandStack& o = out(p);
    // Doubles and references are collected in separate lists, so the elevation follows the two
    // converted numbers although the array was pushed between them: 1 + 1000, 2000 - 2000, 0.
    EXPECT_EQ(o.doubles, (std::vector<double>{1001, 0, 0}));
    const auto converted = std::static_pointer_cast<const RX::FloatArray>(o.refs.at(0).ptr);
    EXPECT_EQ(converted->getRows(), 1u);
    // The missing third value counts as 0 and the result has full length: 1 + 1000, 2 + 0, 0 +
    // 2000.
    EXPECT_EQ(converted->getData(), (std::vector<double>{1001, 2, 2000}));
    ASSERT_EQ(p.lumoErrors.size(), 1u);
    EXPECT_EQ(p.lumoErrors[0]->getMessage(),
              L"[Method: 'f'] convert(): Array has size 2<3. Using 0 for missing values.");
}

// Answers code 2 with status 1, everything else by the default georeference.
class HostWithoutLatitude : public enctest::RecordingCallbacks {
public:
    double lumoGetCoord(std::size_t isIndex, CoordSelector code, double x, double y, double z,
                        mox::Status* status) override {
        // The flag lets one host object first answer and then refuse, so the two runs below differ
        // only in the status.
        if (code == COORD_LATITUDE && refuseLatitude) {
            *status = static_cast<mox::Status>(1);
            return 0.0;
        }
        return mox::Callbacks::lumoGetCoord(isIndex, code, x, y, z, status);
    }
    bool refuseLatitude = false;
};

TEST(DispatchedCoordinates, GeoCoordAsksTheHostAtTheWorldScopeOrigin) {
    // The absolute world translation puts the scope origin at z = -1000000 first; the latitude is
    // then asked for that point and not for the shape's initial origin.
    const std::string code = selector("Mode", "abs") + selector("CoordSystem", "world") +
                             "    dconst_0\n    dconst_0\n    ldc2_w -1000000.0\n"
                             "    invokestatic builtin:translate(Lcom/vorn/rx/Mode;Lcom/vorn/rx/CoordSystem;DDD)V\n" +
                             selector("GeoCoordSelector", "lat") +
                             "    invokestatic builtin:getGeoCoord(Lcom/vorn/rx/GeoCoordSelector;)D";
    // The contexts hold a plain pointer to the host, so it is declared before the runners and
    // outlives them.
    HostWithoutLatitude host;
    RuleRunner r(ruleFile(emit(code, 1)));
    r.context->callbacks = &host;
    const Processor& p = r.run("f");
    ASSERT_EQ(p.error, 0) << narrow(p.errorText);
    // Negative z counts towards north: one million units give 8.983 degrees, about 111.3 km per
    // degree if a unit is a metre.
    EXPECT_NEAR(out(p).doubles.at(0), 8.983, 1e-3);

    host.refuseLatitude = true;
    RuleRunner refused(ruleFile(emit(code, 1)));
    refused.context->callbacks = &host;
    const Processor& q = refused.run("f");
    // A nonzero status ends the run with an error and no successors, even though the translate
    // before it succeeded.
    EXPECT_EQ(q.error, -1);
    EXPECT_TRUE(q.successors.empty());

    // selector values beyond lon are refused before the host is asked
    RuleRunner direct(ruleFile(""));
    direct.context->callbacks = &host;
    // This call goes straight to the processor without running a rule, so the test supplies the
    // current shape itself.
    direct.processor.shapeStack.push_back(std::make_unique<Shape>());
    try {
        // The value 4 must fail with the selector message. Reaching the next line means nothing
        // was thrown, which would otherwise pass unnoticed.
        direct.processor.getGeoCoord(4);
        ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "illegal RX::GeoCoordSelector");
    }
}

} // namespace
