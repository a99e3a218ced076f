#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The rule assembler of the tests: compact text (or C++ calls) to the bytes of a compiled rule
// file (.lbc). The text form is documented in testsupport/LBCAssembler.md; in short:
//
//   class com/example/Rules          # Utf8 #1 and Class #2 name the file's own class
//   compiler-version 1.16            # a file annotation "@_VERSION"
//   field public static height D
//   end
//   method public static height ()D
//     is-attribute                   # "_$ATTR"
//     code
//       ldc2_w 2.5
//       dreturn
//     end
//   end
//   method public static Lot (D)V
//     is-rule
//     params width
//     code
//       dload_0
//       invokestatic builtin:extrude(D)V
//       return
//     end
//   end
//
// Pool operands are symbolic and deduplicated ("text", int:5, double:2.5, builtin:name(desc),
// rule:name(desc), selector:Type, enum:Type.value, attr:name:desc, class:..., #index, ...);
// labels, switch padding and wide are encoded exactly. Raw hooks (raw pool entries, raw
// attributes, byte patches, truncation) make malformed files.
namespace testsupport::lbc {

// Texts for Utf8 entries are given in standard UTF-8 and written as modified UTF-8 (U+0000 as
// C0 80, supplementary characters as surrogate pairs); the *Raw forms write bytes unchanged.
class ConstantPoolBuilder {
public:
    std::uint16_t utf8(const std::string& text);
    std::uint16_t utf8Raw(const std::vector<std::uint8_t>& bytes);
    std::uint16_t integer(std::int32_t value);
    std::uint16_t floatValue(float value);
    std::uint16_t longValue(std::int64_t value);
    std::uint16_t doubleValue(double value);
    std::uint16_t classRef(const std::string& name);
    std::uint16_t string(const std::string& text);
    std::uint16_t nameAndType(const std::string& name, const std::string& descriptor);
    std::uint16_t fieldRef(const std::string& className, const std::string& name, const std::string& descriptor);
    std::uint16_t methodRef(const std::string& className, const std::string& name, const std::string& descriptor);
    std::uint16_t interfaceMethodRef(const std::string& className, const std::string& name,
                                     const std::string& descriptor);
    // Entries that are never deduplicated: a tag-2 entry (u4 length and bytes), and any bytes at
    // all (a tag byte and its payload) taking one or two slots.
    std::uint16_t unicode(const std::vector<std::uint8_t>& bytes);
    std::uint16_t raw(const std::vector<std::uint8_t>& bytes, int slots = 1);

    // The index the next entry gets (the constant_pool_count the file will have).
    std::uint16_t nextIndex() const { return next; }
    const std::vector<std::uint8_t>& bytes() const { return data; }

private:
    std::uint16_t add(const std::vector<std::uint8_t>& entry, int slots, bool shared);

    std::vector<std::uint8_t> data;
    std::map<std::vector<std::uint8_t>, std::uint16_t> known;
    std::uint16_t next = 1;
};

// One argument of a rule-language annotation: type 'b', 'f' or 's'.
struct LumoArgument {
    std::string key;
    char type = 's';
    bool boolValue = false;
    double floatValue = 0;
    std::string stringValue;
};

// A constant of an annotation element value: tag 's' (Utf8), 'C', 'Z', 'I' (Integer) or 'D'.
struct LumoConstant {
    char tag = 's';
    std::string text;
    std::int64_t integer = 0;
    double number = 0;
};

// An element-value pair written as it stands: one constant, or an array of them.
struct LumoPair {
    std::string name;
    bool array = true;
    std::vector<LumoConstant> values;
};

// One annotation of the rule language, nested in the member's "Lcom/vorn/rx/LumoAnnotations;".
// Normally written as "name" and the five parallel arrays (names, types, bvals, dvals, svals),
// all as long as the argument list; when rawPairs is not empty, exactly those pairs instead.
struct LumoAnnotation {
    std::string name;
    std::vector<LumoArgument> arguments;
    std::vector<LumoPair> rawPairs;
};

// The helpers for the annotations the runtime reads.
namespace lumo {
LumoAnnotation attribute();                                                     // "_$ATTR"
LumoAnnotation rule();                                                          // "_$RULE"
LumoAnnotation order(double value);                                             // "$Order" with one float
LumoAnnotation group(const std::vector<std::string>& names, double order);      // "$Group"
LumoAnnotation startRule();                                                     // "$StartRule"
LumoAnnotation version(const std::string& lumoc, const std::string& lumo = ""); // "@_VERSION"
// "_$IMPORTS" with alternating "fullPrefix" and "path" arguments.
LumoAnnotation imports(const std::vector<std::pair<std::string, std::string>>& prefixAndPath);
} // namespace lumo

// An attribute written with its name and body as they stand. The declared length is the body's
// unless given; nameIndex replaces the name's pool index.
struct RawAttribute {
    std::string name;
    std::vector<std::uint8_t> body;
    std::optional<std::int64_t> declaredLength;
    std::optional<std::uint16_t> nameIndex;
};

struct LocalVariable {
    std::string name;
    std::string descriptor;
    int slot = -1; // -1: the next free slot
};

struct ExceptionRow {
    std::uint16_t startPc, endPc, handlerPc, catchType;
};

// The Code attribute of a method. Its LocalVariableTable lists the parameters first, in order,
// then the other locals in slot order (each row covers the whole code).
struct Code {
    int maxStack = 16;
    std::optional<int> maxLocals; // default: the slots of the parameters and locals
    std::vector<std::uint8_t> bytecode;
    std::vector<ExceptionRow> exceptions;
    bool localVariableTable = true;
    std::optional<std::vector<std::string>> parameterNames; // default p0, p1, ...
    std::vector<LocalVariable> locals;
    std::vector<RawAttribute> attributes; // after the LocalVariableTable
};

// A field or method. Attributes are written in the order of `order`: the Code attribute, the
// LumoAnnotations attribute and the raw attributes, each where it was first added.
struct Member {
    std::uint16_t flags = 0x0009; // public static
    std::string name;
    std::string descriptor;
    std::optional<Code> code;
    std::vector<LumoAnnotation> annotations;
    std::vector<RawAttribute> attributes;

    enum class Item { Code, Annotations, Raw };
    std::vector<Item> order;

    Code& body();
    void annotate(LumoAnnotation annotation);
    void addAttribute(RawAttribute attribute);
};

// A byte edit of the assembled file.
struct Patch {
    std::size_t offset;
    std::vector<std::uint8_t> bytes;
};

class ClassFile {
public:
    explicit ClassFile(const std::string& className = "Rules");

    ConstantPoolBuilder& pool() { return constants; }
    Member& addField(const std::string& name, const std::string& descriptor, std::uint16_t flags = 0x0009);
    Member& addMethod(const std::string& name, const std::string& descriptor, std::uint16_t flags = 0x0009);
    void annotate(LumoAnnotation annotation); // a file annotation
    void addAttribute(RawAttribute attribute);

    // Assembles the bytecode of one code block (the instruction lines of the text form) into
    // member's Code; pool operands are added to the pool now.
    void assembleCode(Member& member, const std::string& instructions);

    // The file's bytes; may add pool entries for names and annotation texts on the first call.
    std::vector<std::uint8_t> bytes();
    // Writes bytes() to a file.
    void write(const std::filesystem::path& path);

    std::string className;
    std::uint32_t magic = 0xCAFEBABE;
    std::uint16_t minorVersion = 0;
    std::uint16_t majorVersion = 50;
    std::uint16_t accessFlags = 0x0021; // public super
    std::string superName = "java/lang/Object";
    std::vector<std::string> interfaces;
    std::deque<Member> fields; // deques: references from addField and addMethod stay valid
    std::deque<Member> methods;
    std::vector<LumoAnnotation> annotations;
    std::vector<RawAttribute> attributes;
    bool annotationsFirst = true; // the file annotations come before the raw class attributes

    // Header overrides and edits of the finished bytes.
    std::optional<std::uint16_t> poolCountOverride;
    std::optional<std::uint16_t> thisClassOverride;
    std::optional<std::uint16_t> superClassOverride;
    std::vector<Patch> patches;
    std::optional<std::size_t> truncateTo;
    std::vector<std::uint8_t> trailing;

private:
    ConstantPoolBuilder constants;
};

// Text form to a class file (for further changes) or straight to bytes. Errors throw
// std::runtime_error "line N: ...".
ClassFile parse(const std::string& text);
std::vector<std::uint8_t> assemble(const std::string& text);

// The project's source folder (for tests that run the project's own scripts).
std::filesystem::path projectFolder();
// The folder of the shared fixtures (*.lbca) that several test programs and the javap check use.
std::filesystem::path fixtureFolder();
// Every fixture file in it, sorted by name.
std::vector<std::filesystem::path> fixtureFiles();
std::string readText(const std::filesystem::path& path);

} // namespace testsupport::lbc
