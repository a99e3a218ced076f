// Code listings, pool descriptions and dumps: diagnostics that must never read outside the data.
#include "RulesTestSupport.h"

#include "rules/CodeListing.h"
#include "rules/TypeNames.h"
#include "testsupport/Command.h"
#include "testsupport/OutsideChecker.h"
#include "testsupport/TempDir.h"

#include <fstream>
#include <map>
#include <regex>

using namespace rulestest;

namespace {

// The class of one method whose code the lines give.
std::unique_ptr<ClassInfo> method(const std::string& code, const std::string& extra = "") {
    // No return is added, so the method holds exactly the given code, which may be empty or cut
    // off. The extra lines go before the code and describe local variables.
    return readClass("class T\nmethod f (I)V\n" + extra + "  code\n" + code + "\n  end\nend\n");
}

std::string listing(const ClassInfo& info) {
    std::ostringstream os;
    listCode(*info.methods.at(0)->code(), os);
    return os.str();
}

// The instruction at pc alone, and the offset after it.
std::pair<std::string, std::size_t> instruction(const ClassInfo& info, std::size_t pc) {
    // The code attribute is needed besides its bytes, because pool texts and variable names are
    // looked up through it.
    const AttributeCode& code = *info.methods.at(0)->code();
    std::ostringstream os;
    const std::size_t next = listInstruction(code, code.code, pc, os);
    return {os.str(), next};
}

} // namespace

TEST(LBCListing, OperandsAreDecodedAsTheFormatSays) {
    // Operands are big-endian and signed where the format says so. FF after bipush is -1. The goto
    // at 10 has the offset FFFB, which is -5, so it shows target 5 and ends at 13. In the wide
    // iload, 012C is 300. A type code, opcode or pool index without a meaning prints an empty or
    // placeholder text, and a jump target is not checked against the code length.
    struct Case {
        const char* code;
        std::size_t pc;
        const char* text;
        std::size_t next;
    } cases[] = {
        {".bytes 10FF", 0, "bipush -1", 2},
        {".bytes 00000000000000000000 A7FFFB", 10, "goto 5", 13},
        {".bytes C4840005FFFF", 0, "iinc_w 5 -1", 6},
        {".bytes C415012C", 0, "iload_w 300", 4},
        {".bytes 1103E8", 0, "sipush 1000", 3},
        {".bytes BC0A", 0, "newarray int", 2},
        {".bytes BC03", 0, "newarray ", 2},
        {".bytes 8405FE", 0, "iinc 5 -2", 3},
        {".bytes C8 7FFFFFFF", 0, "goto_w 2147483647", 5},
        {".bytes BA0000", 0, "xxxunusedxxx ", 1},
        {".bytes D2", 0, "rserved210 ", 1},
        {".bytes FE FF", 1, "impdep2 ", 2},
        {".bytes BD0002", 0, "anewarray class #2 <Class T>", 3},
        {".bytes C5000203", 0, "multianewarray #2 dim #3 <Class T>", 4},
        {".bytes 12FF", 0, "ldc #255 <>", 2},
    };
    for (const Case& c : cases) {
        auto info = method(c.code);
        EXPECT_EQ(instruction(*info, c.pc), std::make_pair(std::string(c.text), c.next)) << c.code;
    }
}

TEST(LBCListing, SwitchesAreAlignedFromTheStartOfTheCode) {
    // At offset 1 two padding bytes follow the opcode; at offset 3 none.
    auto at1 = method("nop\ntableswitch 0 1 out a b\na:\nb:\nout:\nreturn");
    EXPECT_EQ(instruction(*at1, 1), std::make_pair(std::string("tableswitch 0 to 1 default=24\n            0: 24\n"
                                                               "            1: 24"),
                                                   std::size_t(24)));
    // The opcode at 3 is followed directly by the default at 4. With one offset the instruction
    // ends at 20.
    auto at3 = method("nop\nnop\nnop\ntableswitch 5 5 out a\na:\nout:\nreturn");
    EXPECT_EQ(instruction(*at3, 3),
              std::make_pair(std::string("tableswitch 5 to 5 default=20\n            5: 20"), std::size_t(20)));
    // One padding byte at 3, then the default at 4, the pair count at 8 and two pairs from 12 to
    // 27. The pairs are listed in stored order, not sorted by key.
    auto lookup = method("nop\nnop\nlookupswitch out 3:a -1:out\na:\nout:\nreturn");
    EXPECT_EQ(instruction(*lookup, 2),
              std::make_pair(std::string("lookupswitch 2: default=28\n            3: 28\n            -1: 28"),
                             std::size_t(28)));
    // Empty ranges list nothing.
    auto empty = method(".bytes AA000000 00000010 00000005 00000001");
    EXPECT_EQ(instruction(*empty, 0), std::make_pair(std::string("tableswitch 5 to 1 default=16"), std::size_t(16)));
}

TEST(LBCListing, LocalsAreNamedFromTheLocalVariableTable) {
    // y starts at slot 1 and, being a double, reaches into slot 2, where x is placed explicitly. A
    // load from slot 2 must show x, the variable that starts there.
    auto info = method("iload_2\niload 2\niload_0\nreturn", "  params n\n  local y D\n  local x I 2\n");
    EXPECT_EQ(listing(*info), "\n      0 iload_2  <Local int x>\n      1 iload 2 <Local int x>\n"
                              "      3 iload_0  <Local int n>\n      4 return ");
    // Without the table the instruction is listed with no name, and that is not an error.
    auto without = method("iload_2\nreturn", "  nolvt\n");
    EXPECT_EQ(listing(*without), "\n      0 iload_2 \n      1 return ");
}

// An instruction whose operands run past the end prints what could be read, then <truncated>, and
// the listing stops.
TEST(LBCListing, NothingIsReadOutsideTheCodeOrThePool) {
    EXPECT_EQ(listing(*method("")), "");
    // The first tableswitch has its default but no bounds. The second has bounds 0 and 7FFFFFFF, a
    // count of 2147483648 that does not fit a signed 32-bit int, and no offsets. An index outside
    // the pool, as in B8FFFF, is not truncation: the operand is complete and only its text is
    // empty.
    struct Case {
        const char* code;
        const char* text;
    } cases[] = {
        {".bytes 11 00", "\n      0 sipush <truncated>"},
        {".bytes 00 AA 0000 00000001", "\n      0 nop \n      1 tableswitch <truncated>"},
        {".bytes AA000000 00000010 00000000 7FFFFFFF", "\n      0 tableswitch <truncated>"},
        {".bytes AB000000 00000010 7FFFFFFF", "\n      0 lookupswitch <truncated>"},
        {".bytes C484 0005", "\n      0 iinc_w 5<truncated>"},
        {".bytes B8FFFF", "\n      0 invokestatic #65535 <>"},
        {".bytes B9", "\n      0 invokeinterface <truncated>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(listing(*method(c.code)), c.text) << c.code;
}

TEST(LBCListing, MnemonicsAndOffsetsAgreeWithJavap) {
    if (!testsupport::haveProgram("javap"))
        MOX_SKIP_WITHOUT_CHECKER("javap not installed");
    testsupport::TempDir dir;
    const auto file = dir.path() / "Opcodes.class";
    testsupport::lbc::parse(testsupport::lbc::readText(testsupport::lbc::fixtureFolder() / "all_opcodes.lbca"))
        .write(file);
    const testsupport::CommandResult javap =
        testsupport::runCommand("javap -c -p " + testsupport::shellQuote(file.string()));
    ASSERT_EQ(javap.exitCode, 0);

    // Maps code offsets to mnemonics and drops operands, which the two programs print differently.
    // Lines for switch cases match neither pattern, because no mnemonic follows their number.
    auto instructions = [](const std::string& text, const std::regex& line) {
        std::map<int, std::string> found;
        std::istringstream in(text);
        std::smatch m;
        for (std::string l; std::getline(in, l);)
            if (std::regex_match(l, m, line))
                found[std::stoi(m[1])] = m[2];
        return found;
    };
    const auto theirs = instructions(javap.output, std::regex(R"(\s+(\d+): ([a-z][a-z0-9_]*).*)"));
    std::ifstream bytes(file, std::ios::binary);
    ClassInfo info(bytes);
    std::ostringstream ours;
    listCode(*info.methods.at(0)->code(), ours);
    const auto mine = instructions(ours.str(), std::regex(R"(\s+(\d+) ([a-z][a-z0-9_]*).*)"));
    // A lower bound on the count, so two empty maps from a changed output format cannot pass as
    // equal.
    EXPECT_GT(theirs.size(), 190u);
    EXPECT_EQ(mine, theirs);
}

TEST(LBCListing, PoolDescriptionsAndDumps) {
    testsupport::lbc::ClassFile file = testsupport::lbc::parse("class com/x/Outer$Inner\n");
    auto& pool = file.pool();
    // The owner equals the file's own class, so the existing entry 2 is reused; the dump at the
    // end expects classIndex=2.
    const std::uint16_t method = pool.methodRef("com/x/Outer$Inner", "run", "(D[Ljava/lang/String;Z)[[I");
    const std::uint16_t init = pool.methodRef("java/lang/Object", "<init>", "(I)V");
    const std::uint16_t initType = pool.nameAndType("<init>", "()V");
    const std::uint16_t field = pool.nameAndType("size", "[D");
    const std::uint16_t text = pool.string("hello");
    const std::uint16_t number = pool.integer(-5);
    const std::uint16_t half = pool.floatValue(0.5f);
    const std::uint16_t unicode = pool.unicode({'u', 'c'});
    auto info = readClass(file.bytes());
    const auto& e = info->constant_pool->entries;
    EXPECT_EQ(e[method]->describe(), "Method int[][] run(double, java.lang.String[], boolean)");
    // For a method reference, <init> is replaced by the name of the class that owns it.
    EXPECT_EQ(e[init]->describe(), "Method void java.lang.Object(int)");
    // A name-and-type entry has no owner, so the constructor is described with the name of the
    // file's own class, whose slashes and dollar sign become dots.
    EXPECT_EQ(e[initType]->describe(), "Class com.x.Outer.Inner()");
    EXPECT_EQ(e[field]->describe(), "double[] size");
    EXPECT_EQ(e[text]->describe(), "\"hello\"");
    EXPECT_EQ(e[number]->describe(), "Integer -5");
    EXPECT_EQ(e[half]->describe(), "Float 0.5");
    EXPECT_EQ(e[1]->describe(), "");

    auto dump = [&](int i) {
        std::ostringstream os;
        e[static_cast<std::size_t>(i)]->dump(os);
        return os.str();
    };
    EXPECT_EQ(dump(1), "{tag=Utf8; value=\"com/x/Outer$Inner\"}");
    EXPECT_EQ(dump(2), "{tag=Class; name_index=1 [com/x/Outer$Inner]}");
    // The text entry is added just before the string entry that points at it, hence the index one
    // lower.
    EXPECT_EQ(dump(text), "{tag=String; string_index=" + std::to_string(text - 1) + " [hello]}");
    EXPECT_EQ(dump(number), "{tag=Integer; value=-5}");
    EXPECT_EQ(dump(unicode), "uc[Unicode]");
    const auto& ref = dynamic_cast<const CPERef&>(*e[method]);
    EXPECT_EQ(dump(method),
              "{tag=Method; classIndex=2; nameAndTypeIndex=" + std::to_string(ref.nameAndTypeIndex) + "}");
}

TEST(LBCListing, FieldTypeNames) {
    // Naming takes two steps: fieldTypeName keeps the leading brackets and turns slashes into
    // dots, then readable moves the brackets behind the name.
    EXPECT_EQ(typenames::fieldTypeName("[[Ljava/lang/String;"), "[[java.lang.String");
    EXPECT_EQ(typenames::readable("[[java.lang.String"), "java.lang.String[][]");
    EXPECT_EQ(typenames::readable("a/b$c"), "a.b.c");
    // A class type without its closing semicolon is accepted, and the rest of the text is the
    // name.
    EXPECT_EQ(typenames::fieldTypeName("Lno/End"), "no.End");
    std::string message;
    // An unknown type is reported twice, as a line on stderr and as an exception, so both are
    // captured from one call.
    const std::string err = stderrOf([&] { message = failureOf([] { typenames::fieldTypeName("X"); }); });
    EXPECT_EQ(message, "Reading LBC failed: Unknown field type: X");
    EXPECT_EQ(err, "unknown field type:X\n");
    // After the bracket no element type is left, so the reported type is empty.
    EXPECT_EQ(stderrOf([] { failureOf([] { typenames::fieldTypeName("["); }); }), "unknown field type:\n");
}

TEST(LBCListing, AttributeDumpsWriteTheirFields) {
    auto info = readClass(testsupport::lbc::assemble(
        testsupport::lbc::readText(testsupport::lbc::fixtureFolder() / "attribute_kinds.lbca")));
    // Class and method attributes go into one stream and are checked by fragments, several of
    // which stop at an index so that the fixture's pool layout does not matter.
    std::ostringstream os;
    for (const auto& attribute : info->attributes)
        attribute->print(os);
    for (const auto& attribute : info->methods[0]->attributes)
        attribute->print(os);
    const std::string text = os.str();
    for (const char* part :
         {"name=SourceFile; attribute_length=2; source_file_index=", " [Kinds.lumo]",
          "inner_class_access_flags=public static ", "name=code; attribute_length=3\n01 02 03 ",
          "; max_stack=16; max_locals=2; code_length=2", "\n      0 nop \n      1 return ",
          "; line_number_table_length=1", "{start_pc=1; line_number=9}", "; localVariableTableLength=1",
          "; num_parametes=1", "; num_annotations=1", "tag='I'; const_value_index="})
        EXPECT_NE(text.find(part), std::string::npos) << part;
}
