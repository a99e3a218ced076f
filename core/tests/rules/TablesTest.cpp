// The builtin method table, its aliases and the enum tables.
#include "rules/BuiltinTable.h"
#include "rules/EnumTable.h"
#include "util/RuntimeErrorST.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

TEST(BuiltinTable, FindsRowsAndAliases) {
    EXPECT_EQ(findBuiltin("abs", "(D)D"), 0);
    EXPECT_EQ(findBuiltin("abs", "(I)I"), -1);
    EXPECT_EQ(findBuiltin("size", "([D)D"), 374);
    EXPECT_EQ(findBuiltin("size", "(Lcom/vorn/rx/FloatArray;)D"), 374);
    EXPECT_EQ(findBuiltin("extrude", "(D)V"), 66);
    EXPECT_EQ(findBuiltin("extrude", "(Lcom/vorn/rx/AxisWorld;D)V"), 65);
    EXPECT_EQ(findBuiltin("setbackToArea", "(D[D[DDLcom/vorn/rx/SplitNode;)V"), 357);
    EXPECT_EQ(findBuiltin("_$item", "([Ljava/lang/String;D)Ljava/lang/String;"), 578);
    EXPECT_EQ(findBuiltin("_$setStyleSelector", "(II)V"), 598);
    EXPECT_EQ(findBuiltin("_$createShape", "()V"), -1);
    EXPECT_EQ(findBuiltin("_$createShape", "(I)V"), -1);
    EXPECT_STREQ(builtinName(417), "_$add");
    EXPECT_EQ(builtinName(599), nullptr);
    EXPECT_EQ(builtinName(-1), nullptr);
}

TEST(BuiltinTable, RowsFollowTheTableOrder) {
    // Overloads of one name are consecutive; the internal "_$" names start at 417, in byte order.
    for (int id = 1; id < BUILTIN_METHOD_COUNT; ++id) {
        const char* name = BuiltinMethodTable[id].name;
        EXPECT_EQ(std::strncmp(name, "_$", 2) == 0, id >= 417) << id;
        if (id > 417) {
            EXPECT_GE(std::strcmp(name, BuiltinMethodTable[id - 1].name), 0) << id;
        }
    }
    EXPECT_STREQ(BuiltinMethodTable[435].descriptor, "(Lcom/vorn/rx/Comp;DZI)Lcom/vorn/rx/SplitNode;");
    EXPECT_STREQ(BuiltinMethodTable[427].descriptor,
                 "([Ljava/lang/String;[Lcom/vorn/rx/StringArray;[Z[I)Lcom/vorn/rx/StringArray;");
}

TEST(BuiltinTable, TwoThreadsAtFirstUseGetOneTable) {
    const BuiltinLookupTable* seen[2] = {nullptr, nullptr};
    std::thread a([&] { seen[0] = &getBuiltinTable(); });
    std::thread b([&] { seen[1] = &getBuiltinTable(); });
    a.join();
    b.join();
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(seen[0]->size(), 622u);
}

TEST(EnumTable, LooksUpValueNumbers) {
    const EnumTable& table = getEnumTable();
    EXPECT_EQ(table.lookup("RoofType", "hip"), 1);
    EXPECT_EQ(table.lookup("SplitAxis", "z"), 2);
    EXPECT_EQ(table.lookup("Comp", "street$side"), 47);
    EXPECT_EQ(table.lookup("AreaSelector", "front"), 3);
    EXPECT_EQ(table.lookup("OrientationSelector", "front"), 2);
    EXPECT_EQ(table.lookup("AreaSelector", "top"), 22);
    EXPECT_EQ(table.lookup("OrientationSelector", "top"), 20);
    EXPECT_EQ(table.lookup("UvNormalizeType", "separatePerFace"), 1);
    EXPECT_EQ(table.lookup("RoofType", "mansard"), -1);
    EXPECT_EQ(table.typeCount(), 57u);
    EXPECT_EQ(table.valueCount(), 338u);
}

TEST(EnumTable, AMissingTypeThrows) {
    try {
        getEnumTable().lookup("FloatArray", "x");
        FAIL() << "no exception";
    } catch (const util::RuntimeErrorST& e) {
        EXPECT_STREQ(e.what(), "No enum 'FloatArray' found in map!");
    }
}

TEST(EnumTable, TwoThreadsAtFirstUseGetOneTable) {
    const EnumTable* seen[2] = {nullptr, nullptr};
    std::thread a([&] { seen[0] = &getEnumTable(); });
    std::thread b([&] { seen[1] = &getEnumTable(); });
    a.join();
    b.join();
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(seen[0]->valueCount(), 338u);
}
