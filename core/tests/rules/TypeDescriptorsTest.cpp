// Value types of descriptors.
#include "rules/TypeDescriptors.h"
#include "moxx/StatusException.h"

#include <gtest/gtest.h>

TEST(TypeDescriptors, MethodDescriptorsGiveTheirTypes) {
    struct Case {
        const char* descriptor;
        std::vector<RuleValueType> types; // result first
    } cases[] = {
        {"(Lcom/vorn/rx/FloatArray;)[Ljava/lang/String;", {mox::RVT_STRING_ARRAY, mox::RVT_FLOAT_ARRAY}},
        {"()V", {mox::RVT_VOID}},
        {"(DZ)D", {mox::RVT_FLOAT, mox::RVT_FLOAT, mox::RVT_BOOL}},
        {"(ILjava/lang/String;Lcom/vorn/rx/BoolArray;Lcom/vorn/rx/StringArray;Lcom/vorn/rx/SplitNode;)Z",
         {mox::RVT_BOOL, mox::RVT_INT, mox::RVT_STRING, mox::RVT_BOOL_ARRAY, mox::RVT_STRING_ARRAY, mox::RVT_UNKNOWN}},
        {"([D[[D[Z[I[V)J",
         {mox::RVT_UNKNOWN, mox::RVT_FLOAT_ARRAY, mox::RVT_FLOAT_ARRAY, mox::RVT_BOOL_ARRAY, mox::RVT_UNKNOWN,
          mox::RVT_UNKNOWN}},
        {"(BCFJS)V",
         {mox::RVT_VOID, mox::RVT_UNKNOWN, mox::RVT_UNKNOWN, mox::RVT_UNKNOWN, mox::RVT_UNKNOWN, mox::RVT_UNKNOWN}},
    };
    for (const Case& c : cases) {
        std::vector<RuleValueType> types;
        EXPECT_EQ(countDescriptorParameters(c.descriptor, &types), static_cast<int>(c.types.size()) - 1)
            << c.descriptor;
        EXPECT_EQ(types, c.types) << c.descriptor;
        EXPECT_EQ(countDescriptorParameters(c.descriptor, nullptr), static_cast<int>(c.types.size()) - 1);
    }
}

TEST(TypeDescriptors, DecodeTypeReturnsThePositionAfterTheType) {
    RuleValueType type = mox::RVT_VOID;
    EXPECT_EQ(decodeType("[[D", 0, &type), 3u);
    EXPECT_EQ(type, mox::RVT_FLOAT_ARRAY);
    EXPECT_EQ(decodeType("(Ljava/lang/String;I)V", 1, &type), 19u);
    EXPECT_EQ(type, mox::RVT_STRING);
    EXPECT_EQ(decodeType("ZD", 1, nullptr), 2u);
}

TEST(TypeDescriptors, UndecodableDescriptorsFailWithStatus33) {
    // A character that is no type, a position at the end, an "L" without ";".
    for (const char* descriptor : {"(X)V", "()", "(D", "", "(Lcom/vorn/rx/Thing)V", "([", "()["}) {
        try {
            countDescriptorParameters(descriptor, nullptr);
            ADD_FAILURE() << descriptor;
        } catch (const moxx::StatusException& e) {
            EXPECT_EQ(e.getStatus(), mox::STATUS_LBC_ERROR);
            EXPECT_EQ(std::string(e.what()), std::string("LBC error. decodeType() failed, desc was ") + descriptor);
        }
    }
}
