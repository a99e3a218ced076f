// Rows whose body is not written yet fail the run loudly, each with its own name and descriptor,
// once its operands passed the argument check. The rows with a body are read from the family
// table itself, so the test follows the table as bodies are added.
#include "DispatchTestSupport.h"

#include "rules/RuleTables.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

// Turns the table's shorthand into a full JVM descriptor, so that keys read from the text file can
// equal those built from BuiltinMethodTable. For example, "(F*sI)N" becomes
// "(Lcom/vorn/rx/FloatArray;Ljava/lang/String;I)Lcom/vorn/rx/SplitNode;". Characters without a
// short form, such as brackets and primitive letters, are copied as they are.
std::string expandShortDescriptor(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '{') {
            const std::size_t end = text.find('}', i);
            out += "Lcom/vorn/rx/" + text.substr(i + 1, end - i - 1) + ";";
            // The text between the braces was copied whole, so an 's' or 'N' inside a class name
            // is not expanded. The loop's own increment then steps past the closing brace.
            i = end;
        } else if (text.compare(i, 2, "F*") == 0 || text.compare(i, 2, "B*") == 0 || text.compare(i, 2, "S*") == 0) {
            out += c == 'F'   ? "Lcom/vorn/rx/FloatArray;"
                   : c == 'B' ? "Lcom/vorn/rx/BoolArray;"
                              : "Lcom/vorn/rx/StringArray;";
            // Two characters were consumed here. Without this step the '*' would be copied into
            // the descriptor.
            ++i;
        } else if (c == 's') {
            out += "Ljava/lang/String;";
        } else if (c == 'N') {
            out += "Lcom/vorn/rx/SplitNode;";
        } else {
            out += c;
        }
    }
    return out;
}

// Name + descriptor of every row under [bodies] and [dispatcher] of the family table.
std::set<std::string> rowsWithBodies() {
    const auto path = std::filesystem::path(MOX_SOURCE_ROOT) / "core" / "src" / "vm" / "builtin_families.txt";
    std::ifstream in(path);
    // This check does not stop the function: with an unreadable table it returns an empty set, and
    // every row then counts as having no body.
    EXPECT_TRUE(in.good()) << path;
    std::set<std::string> keys;
    std::string line, section;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[') {
            section = line;
            continue;
        }
        if (section == "[bodies]" || section == "[dispatcher]") {
            const std::size_t blank = line.find(' ');
            // The blank between name and descriptor is dropped, because both tests build their
            // keys as name directly followed by descriptor.
            keys.insert(line.substr(0, blank) + expandShortDescriptor(line.substr(blank + 1)));
        }
    }
    return keys;
}

// Splits the part between the parentheses and ignores the return type. An array keeps its brackets
// together with its element type: "([DLjava/lang/String;I)V" gives "[D", "Ljava/lang/String;" and
// "I".
std::vector<std::string> argumentTypes(const std::string& descriptor) {
    std::vector<std::string> types;
    std::size_t p = 1;
    while (descriptor[p] != ')') {
        std::size_t q = p;
        while (descriptor[q] == '[')
            ++q;
        q = descriptor[q] == 'L' ? descriptor.find(';', q) + 1 : q + 1;
        types.push_back(descriptor.substr(p, q - p));
        p = q;
    }
    return types;
}

// Any constant of the enum will do for a pending row, so the first one in the table is taken;
// nullptr means that no row has this type name.
const char* firstEnumValue(const std::string& type) {
    for (const EnumTypeRow& row : EnumTypeTable)
        if (type == row.name)
            return row.values[0];
    return nullptr;
}

// Separates the object types that makeCall passes in as parameters from the remaining class types,
// which it treats as enums.
bool isValueClass(const std::string& t) {
    return t == "Ljava/lang/String;" || t == "Lcom/vorn/rx/FloatArray;" || t == "Lcom/vorn/rx/BoolArray;" ||
           t == "Lcom/vorn/rx/StringArray;" || t == "Lcom/vorn/rx/SplitNode;";
}

// One method per pending row: it takes the row's value operands as its parameters (bools and ints
// as ints), loads enum values from their constants and passes null for the plain lists.
struct PendingCall {
    std::int32_t id;
    std::string method;
    std::string parameters; // the method's descriptor
    OperandStack arguments;
};

// Appends one rule to the shared text and returns what is needed to run it. A type that becomes a
// parameter must extend the descriptor, the loads, the slot count and the arguments together, or
// the rule would load the wrong operand. Lists and enum values are produced inside the rule and
// touch only the loads. The id in the method name keeps overloaded rows apart.
PendingCall makeCall(std::int32_t id, std::string& text) {
    const BuiltinMethodRow& row = BuiltinMethodTable[id];
    PendingCall call{id, "R" + std::to_string(id), "", {}};
    std::string loads;
    int slot = 0;
    for (const std::string& t : argumentTypes(row.descriptor)) {
        if (t[0] == '[') {
            loads += "    aconst_null\n";
        } else if (t == "D") {
            call.parameters += "D";
            loads += "    dload " + std::to_string(slot) + "\n";
            // A double fills two local variable slots. For "(DI)" the double is loaded from slot 0
            // and the int from slot 2.
            slot += 2;
            call.arguments.pushDouble(1.0);
        } else if (t == "Z" || t == "I") {
            call.parameters += "I";
            loads += "    iload " + std::to_string(slot++) + "\n";
            call.arguments.pushInt(1);
        } else if (isValueClass(t)) {
            call.parameters += t;
            loads += "    aload " + std::to_string(slot++) + "\n";
            if (t == "Ljava/lang/String;")
                call.arguments.pushRef(vm::toRef(std::make_shared<const std::wstring>(L"a")));
            else if (t == "Lcom/vorn/rx/FloatArray;")
                call.arguments.pushRef(vm::toRef(RX::FloatArray::emptyArray()));
            else if (t == "Lcom/vorn/rx/BoolArray;")
                call.arguments.pushRef(vm::toRef(RX::BoolArray::emptyArray()));
            else if (t == "Lcom/vorn/rx/StringArray;")
                call.arguments.pushRef(vm::toRef(RX::StringArray::emptyArray()));
            else // no split pattern type exists yet; the pending row never looks at the object
                call.arguments.pushRef(vm::TypedRef{std::make_shared<int>(0), vm::RefClass::SplitNode});
        } else {
            // Cuts off the 13 characters of the package prefix and the final semicolon, 14 in
            // total. An 18-character "Lcom/vorn/rx/Axis;" leaves 4 characters, "Axis".
            const std::string type = t.substr(std::string("Lcom/vorn/rx/").size(), t.size() - 14);
            loads += std::string("    getstatic enum:") + type + "." + firstEnumValue(type) + "\n";
        }
    }
    call.parameters = "(" + call.parameters + ")V";
    text += "pool rule:" + call.method + call.parameters + "\nmethod " + call.method + " " + call.parameters +
            "\n  is-rule\n  code\n" + loads + "    invokestatic builtin:" + row.name + row.descriptor +
            "\n    return\n  end\nend\n";
    return call;
}

// All pending rows are assembled into one class and run one after another by the same runner. If
// the test below passes, no call is collected here, and what remains is the check that the table
// file and the rows agree.
TEST(PendingRows, EveryRowWithoutBodyFailsTheRunWithItsOwnText) {
    const std::set<std::string> written = rowsWithBodies();
    std::set<std::string> allKeys;
    std::string text = "class R\ncompiler-version 1.16\n";
    std::vector<PendingCall> calls;
    for (std::int32_t id = 0; id < BUILTIN_METHOD_COUNT; ++id) {
        const std::string key = std::string(BuiltinMethodTable[id].name) + BuiltinMethodTable[id].descriptor;
        allKeys.insert(key);
        if (written.count(key) == 0)
            calls.push_back(makeCall(id, text));
    }
    // The reverse direction: a misspelled name or descriptor in the table file would match no row
    // and otherwise show up only as a row without a body.
    for (const std::string& key : written)
        EXPECT_EQ(allKeys.count(key), 1u) << key << " is listed but no row";

    auto r = dispatchtest::runner(text, 2);
    for (const PendingCall& call : calls) {
        const BuiltinMethodRow& row = BuiltinMethodTable[call.id];
        const std::string expected =
            std::string("SPU: builtin '") + row.name + row.descriptor + "' is not implemented yet.";
        // The runner is reused, so the arguments have to be replaced before each run.
        r->shape.ruleArguments.assign(call.arguments);
        Processor& p = r->run(call.method, call.parameters);
        ASSERT_EQ(p.error, -1) << expected;
        // A stack-traced error: its text, a line break, then the trace.
        const std::wstring wanted(expected.begin(), expected.end());
        // Comparing one character beyond the text includes the line break, so a longer message
        // that merely starts the same way does not pass.
        EXPECT_EQ(p.errorText.substr(0, wanted.size() + 1), wanted + L"\n") << call.id;
        EXPECT_EQ(p.builtinOperation, call.id);
    }
}

// Demands a body for every row, so a row added to BuiltinMethodTable fails here until the table
// file lists it under one of the two sections.
TEST(PendingRows, NoRowIsLeftWithoutABody) {
    const std::set<std::string> written = rowsWithBodies();
    for (std::int32_t id = 0; id < BUILTIN_METHOD_COUNT; ++id) {
        const std::string key = std::string(BuiltinMethodTable[id].name) + BuiltinMethodTable[id].descriptor;
        EXPECT_EQ(written.count(key), 1u) << key << " has no body";
    }
}

} // namespace
