// Attribute handles: shape attributes by slot, rule attributes by map id, chosen by the flag.
#include "SplitTestSupport.h"

#include "shape/Shape.h"
#include "vm/DerivationContext.h"

#include <gtest/gtest.h>

namespace {

TEST(AttributeHandles, ShapeSlotsCountFromOneAndRuleMapsAreNegative) {
    testsupport::RuleRunner r("class R\ncompiler-version 1.16\npool rule:Start()V\n"
                              "method Start ()V\n  is-rule\n  code\n    return\n  end\nend\n");
    Processor& p = splittest::insideStart(r);
    Shape& shape = *p.shapeStack.back();
    AttributeStore& store = r.context->attributeStore;
    shape.attrIndexSet = store.setFloat(shape.attrIndexSet, L"height", 4.0);
    MapAttributeStoreBuilder& maps = r.context->streetWidthStore;
    for (const wchar_t* name : {L"a", L"b", L"c", L"d", L"height"})
        maps.addMap(name);

    std::int32_t record = -7;
    EXPECT_EQ(p.lookupAttributeHandle(L"height", false, record), 1.0);
    EXPECT_NE(record, -7); // the attribute's identifier
    record = -7;
    EXPECT_EQ(p.lookupAttributeHandle(L"height", true, record), -5.0);
    EXPECT_EQ(record, -7); // a rule attribute leaves the record alone
    EXPECT_EQ(p.lookupAttributeHandle(L"width", false, record), 0.0);
    EXPECT_EQ(p.lookupAttributeHandle(L"width", true, record), 0.0);
    EXPECT_EQ(p.lookupAttributeHandle(L"a", true, record), -1.0);
}

} // namespace
