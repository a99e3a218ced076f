// The rule assembler's own guarantees that the other tests rely on (its encoding is checked by
// javap and by the reader).
#include "RulesTestSupport.h"

using namespace rulestest;

TEST(RuleAssembler, ReportsTheLineOfAnError) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"class T\nfrobnicate\n", "line 2: unknown directive frobnicate"},
        {"class T\nmethod f ()V\n  code\n    goto nowhere\n  end\nend\n", "line 4: unknown label nowhere"},
        {"class T\nmethod f ()V\n  code\n    bogus 1\n  end\nend\n", "line 4: unknown instruction bogus"},
        {"class T\nmethod f ()V\n  code\n    tableswitch 0 2 a a\n  a:\n  end\nend\n",
         "line 4: tableswitch needs HIGH - LOW + 1 targets"},
        {"class T\nmethod f ()V\n  code\n    bipush 300\n  end\nend\n", "line 4: operand 300 out of range"},
        {"class T\nmethod f ()V\n  code\n    return\nend\n", "line 5: method f without end"},
        {"class T\nfield x D\n", "line 2: field x without end"},
        {"class T\npool nonsense:1\n", "line 2: unknown pool operand: nonsense:1"},
        {"class T\nmethod f ()V\n  annotation @X q:1\nend\n",
         "line 3: annotation arguments are [KEY=]b:VALUE, f:VALUE or s:VALUE: q:1"},
        {"class T\nmagic 08x\n", "line 2: not an integer: 08x"},
        {"class T\nmethod f ()V\n  code\n    ldc \"open\n  end\nend\n", "line 4: unterminated text"},
    };
    // The text is streamed after the comparison because the cases share one loop, and it tells
    // which one failed.
    for (const Case& c : cases)
        EXPECT_EQ(failureOf([&] { testsupport::lbc::assemble(c.text); }), c.message) << c.text;
}

// T takes slots 1 and 2, the 300 integers take 3 to 302, and the method's name and descriptor take
// 303 and 304. The constant 5 therefore lands in slot 305, which does not fit the single index
// byte of ldc (at most 255).
TEST(RuleAssembler, LdcNeedsAOneByteIndex) {
    std::string text = "class T\n";
    // The values run from 1000 to 1299, so the later constant 5 cannot share one of these entries
    // and has to get a new slot.
    for (int i = 0; i < 300; ++i)
        text += "pool int:" + std::to_string(i + 1000) + "\n";
    EXPECT_EQ(failureOf([&] { testsupport::lbc::assemble(text + "method f ()V\n  code\n    ldc 5\n  end\nend\n"); }),
              "line 304: ldc operand #305 needs ldc_w");
    auto info = readClass(text + "method f ()V\n  code\n    ldc_w 5\n  end\nend\n");
    // 0x13 is the opcode of ldc_w, followed by the index high byte first: 0x0131 is 305, the slot
    // that ldc could not name.
    EXPECT_EQ(info->methods[0]->code()->code, (std::vector<std::uint8_t>{0x13, 0x01, 0x31}));
}

TEST(RuleAssembler, SharesEntriesAndNumbersSlotsInOrder) {
    testsupport::lbc::ClassFile file = testsupport::lbc::parse("class T\n");
    auto& pool = file.pool();
    EXPECT_EQ(pool.utf8("T"), 1);
    EXPECT_EQ(pool.classRef("T"), 2);
    // A long occupies two slots, 3 and 4, which is why the integer after it gets 5.
    EXPECT_EQ(pool.longValue(1), 3);
    EXPECT_EQ(pool.integer(1), 5);
    // Asking again for an equal constant returns the old slot and does not move the numbering on.
    EXPECT_EQ(pool.longValue(1), 3);
    // These bytes spell a Utf8 entry with the text T, the same content as slot 1, and still take a
    // new slot.
    EXPECT_EQ(pool.raw({1, 0, 1, 'T'}), 6); // raw entries are never shared
    EXPECT_EQ(pool.nextIndex(), 7);
    // U+0000 and a supplementary character are written in modified UTF-8.
    const std::uint16_t text = pool.utf8(std::string("a\0b\xF0\x9F\x98\x80", 7));
    auto info = readClass(file.bytes());
    // Casting to a reference makes an entry of another kind throw std::bad_cast instead of
    // yielding a null pointer that would then be read.
    const auto& bytes = dynamic_cast<const CPEUtf8&>(*info->constant_pool->entries[text]).value;
    EXPECT_EQ(bytes, std::string("a\0b\xF0\x9F\x98\x80", 7)); // C0 80 and the pair read back joined
}
