/*
 * Looks for the plainest fault first: the file's size, then its magic word, then the library's
 * cause; the first test that applies gives the sentence.
 */
#include "RuleFileCheck.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace host {

namespace {

// Compiled rule files share the class-file magic word, stored big-endian.
const std::uint32_t RULE_FILE_MAGIC = 0xCAFEBABE;
const char* const END_OF_DATA = "unexpected end of data";

std::string hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(value));
    return text;
}

} // namespace

std::string ruleFileFault(const std::string& path, const std::string& libraryCause) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    std::ifstream in(path, std::ios::binary);
    if (error || !in)
        return libraryCause;
    unsigned char head[4] = {};
    in.read(reinterpret_cast<char*>(head), sizeof head);
    // Tested before the magic word, because a short read leaves zeros in head and the word shown
    // would not be the file's.
    if (size < sizeof head)
        return "It is not a compiled rule file: it holds " + std::to_string(size) + " bytes.";
    // Shifting byte by byte gives the same word on any machine: CA FE BA BE becomes 0xCAFEBABE.
    const std::uint32_t magic = (std::uint32_t{head[0]} << 24) | (std::uint32_t{head[1]} << 16) |
                                (std::uint32_t{head[2]} << 8) | std::uint32_t{head[3]};
    if (magic != RULE_FILE_MAGIC)
        return "It is not a compiled rule file: it starts with " + hex(magic) + ", not " + hex(RULE_FILE_MAGIC) + ".";
    // Relies on the library's wording: with any other text the cause is passed on by the last
    // line.
    if (libraryCause.find(END_OF_DATA) != std::string::npos)
        return "It is truncated: its data ends at byte " + std::to_string(size) + ", before the rule file does.";
    return libraryCause.empty() ? std::string() : "The reader's cause: " + libraryCause;
}

} // namespace host
