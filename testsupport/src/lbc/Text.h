#pragma once

#include "testsupport/LBCAssembler.h"

#include <cstdint>
#include <string>
#include <vector>

// Tokens and operands of the assembler's text form.
namespace testsupport::lbc::detail {

struct Line {
    int number;
    std::vector<std::string> tokens;
};

[[noreturn]] void fail(int line, const std::string& message);

// Splits a line at blanks; a double-quoted part (with its escapes) stays inside its token.
// Blank lines, lines starting with "#" and text after "//" outside quotes give no tokens.
std::vector<std::string> tokenize(const std::string& text, int line);
std::vector<Line> splitLines(const std::string& text, int firstLine = 1);

// The text of a token: a quoted literal decoded (\\ \" \n \t \r \0 \xHH \u{HEX}), else as is.
std::string textOf(const std::string& token, int line);
std::int64_t integerOf(const std::string& token, int line);
double numberOf(const std::string& token, int line);
std::vector<std::uint8_t> hexOf(const std::string& token, int line);
// Access flag words (public, static, ...) or one number.
std::uint16_t flagsOf(const std::vector<std::string>& words, int line);

// The pool index of a symbolic operand, adding the entries it needs.
std::uint16_t poolOperand(ClassFile& file, const std::string& token, int line);
// The pool index of an ldc-style operand: a bare integer is an int constant, a bare number with
// a point or exponent a double, a quoted text a string.
std::uint16_t constantOperand(ClassFile& file, const std::string& token, bool wide, int line);

// Assembles the lines of one code block into member's Code (bytecode and exception rows).
void assembleCodeLines(ClassFile& file, Code& code, const std::vector<Line>& lines);

// A raw attribute body: hex bytes, u1=N, u2=N or u2=<operand>, u4=N.
std::vector<std::uint8_t> bodyOf(ClassFile& file, const std::vector<std::string>& tokens, std::size_t from, int line);

} // namespace testsupport::lbc::detail
