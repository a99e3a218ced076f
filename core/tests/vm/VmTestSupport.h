#pragma once

#include "testsupport/RuleRunner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Shared pieces of the rule machine's tests: rule files in the assembler's text form whose
// results leave through successor shapes (a successor call carries any operands out).
namespace vmtest {

// A file with one rule "f ()V" running body then returning, and any further text. The linker
// makes method records only for methods that a pool entry references: `pool rule:...` lines.
inline std::string ruleFile(const std::string& body, const std::string& more = "") {
    return "class T\npool rule:f()V\nmethod f ()V\n  is-rule\n  code\n" + body + "\n    return\n  end\nend\n" + more;
}

// Code that pushes rule index 0, then the operands that values pushes (count of them), and
// creates a successor carrying them.
inline std::string emit(const std::string& values, int count) {
    return "    iconst_0\n" + values + "\n    bipush " + std::to_string(count + 2) +
           "\n    invokestatic builtin:_$createShape()V\n";
}

// The operands of successor k, as ints, doubles and references plus their tags.
inline OperandStack out(const Processor& p, std::size_t k = 0) {
    if (k >= p.successors.size())
        throw std::runtime_error("no successor " + std::to_string(k) +
                                 "; errorText: " + std::string(p.errorText.begin(), p.errorText.end()));
    return p.successors[k]->ruleArguments.toStack();
}

inline std::string narrow(const std::wstring& text) {
    std::string s;
    for (wchar_t c : text)
        s += static_cast<char>(c);
    return s;
}

} // namespace vmtest
