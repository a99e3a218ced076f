#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Helpers for tests that let an outside program (md5sum, iconv, python3, xmllint) check what the
// libraries wrote.
namespace testsupport {

struct CommandResult {
    int exitCode = -1;  // the program's exit status, -1 when it did not end normally
    std::string output; // what it wrote to standard output
};

// Runs the command line through /bin/sh and collects its standard output.
CommandResult runCommand(const std::string& commandLine);

// Whether a program of that name is on the PATH.
bool haveProgram(const std::string& name);

// The text in single quotes for /bin/sh.
std::string shellQuote(const std::string& text);

std::vector<unsigned char> readFileBytes(const std::filesystem::path& path);
void writeFileBytes(const std::filesystem::path& path, const void* data, std::size_t size);

} // namespace testsupport
