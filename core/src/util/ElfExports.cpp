#include "util/ElfExports.h"

#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace util {

namespace {

[[noreturn]] void notElf() {
    throw std::runtime_error("not an ELF shared object");
}

class Image {
public:
    explicit Image(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            notElf();
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Copies a record at offset, refusing any read outside the file.
    template <typename T> T read(std::uint64_t offset) const {
        if (offset > bytes.size() || bytes.size() - offset < sizeof(T))
            notElf();
        T value;
        std::memcpy(&value, bytes.data() + offset, sizeof(T));
        return value;
    }

    bool rangeInside(std::uint64_t offset, std::uint64_t size) const {
        return offset <= bytes.size() && size <= bytes.size() - offset;
    }

    const char* at(std::uint64_t offset) const { return bytes.data() + offset; }

private:
    std::vector<char> bytes;
};

} // namespace

std::set<std::string> readElfExports(const std::string& path) {
    const Image image(path);
    const auto header = image.read<Elf64_Ehdr>(0);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_ident[EI_DATA] != ELFDATA2LSB || header.e_type != ET_DYN || header.e_shentsize != sizeof(Elf64_Shdr))
        notElf();
    if (!image.rangeInside(header.e_shoff, std::uint64_t(header.e_shnum) * sizeof(Elf64_Shdr)))
        notElf();

    std::set<std::string> names;
    bool foundTable = false;
    for (std::uint16_t i = 0; i < header.e_shnum; ++i) {
        const auto section = image.read<Elf64_Shdr>(header.e_shoff + std::uint64_t(i) * sizeof(Elf64_Shdr));
        if (section.sh_type != SHT_DYNSYM)
            continue;
        if (section.sh_entsize != sizeof(Elf64_Sym) || section.sh_link >= header.e_shnum ||
            !image.rangeInside(section.sh_offset, section.sh_size))
            notElf();
        const auto strings =
            image.read<Elf64_Shdr>(header.e_shoff + std::uint64_t(section.sh_link) * sizeof(Elf64_Shdr));
        if (strings.sh_type != SHT_STRTAB || !image.rangeInside(strings.sh_offset, strings.sh_size))
            notElf();
        foundTable = true;
        const std::uint64_t count = section.sh_size / sizeof(Elf64_Sym);
        for (std::uint64_t k = 0; k < count; ++k) {
            const auto sym = image.read<Elf64_Sym>(section.sh_offset + k * sizeof(Elf64_Sym));
            const unsigned bind = ELF64_ST_BIND(sym.st_info);
            if (sym.st_shndx == SHN_UNDEF || (bind != STB_GLOBAL && bind != STB_WEAK && bind != STB_GNU_UNIQUE))
                continue;
            if (sym.st_name >= strings.sh_size)
                notElf();
            const char* name = image.at(strings.sh_offset + sym.st_name);
            const std::size_t maxLen = strings.sh_size - sym.st_name;
            const std::size_t len = strnlen(name, maxLen);
            if (len == maxLen)
                notElf();
            names.emplace(name, len);
        }
    }
    if (!foundTable)
        notElf();
    return names;
}

} // namespace util
