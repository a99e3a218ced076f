#include "util/ElfExports.h"

#include <elf.h>

#include <cstring>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace util {

namespace {

[[noreturn]] void notElf() {
    throw std::runtime_error("not an ELF shared object");
}

// Reads the ranges it is asked for, never the whole file: a shared object built with debug
// information can be hundreds of megabytes, and only its headers and dynamic symbols are needed.
class Image {
public:
    explicit Image(const std::string& path) : in(path, std::ios::binary) {
        if (!in || !in.seekg(0, std::ios::end))
            notElf();
        const std::streamoff end = in.tellg();
        if (end < 0)
            notElf();
        fileSize = static_cast<std::uint64_t>(end);
    }

    // The bytes of a range, refusing any read outside the file.
    std::vector<char> bytes(std::uint64_t offset, std::uint64_t size) {
        if (!rangeInside(offset, size))
            notElf();
        std::vector<char> out(size);
        if (size > 0 && (!in.seekg(static_cast<std::streamoff>(offset)) ||
                         !in.read(out.data(), static_cast<std::streamsize>(size))))
            notElf();
        return out;
    }

    // Copies a record at offset.
    template <typename T> T read(std::uint64_t offset) {
        const std::vector<char> raw = bytes(offset, sizeof(T));
        T value;
        std::memcpy(&value, raw.data(), sizeof(T));
        return value;
    }

    bool rangeInside(std::uint64_t offset, std::uint64_t size) const {
        return offset <= fileSize && size <= fileSize - offset;
    }

private:
    std::ifstream in;
    std::uint64_t fileSize = 0;
};

} // namespace

std::set<std::string> readElfExports(const std::string& path) {
    Image image(path);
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
        const std::vector<char> symbols = image.bytes(section.sh_offset, section.sh_size);
        const std::vector<char> stringTable = image.bytes(strings.sh_offset, strings.sh_size);
        const std::uint64_t count = section.sh_size / sizeof(Elf64_Sym);
        for (std::uint64_t k = 0; k < count; ++k) {
            Elf64_Sym sym;
            std::memcpy(&sym, symbols.data() + k * sizeof(Elf64_Sym), sizeof(Elf64_Sym));
            const unsigned bind = ELF64_ST_BIND(sym.st_info);
            if (sym.st_shndx == SHN_UNDEF || (bind != STB_GLOBAL && bind != STB_WEAK && bind != STB_GNU_UNIQUE))
                continue;
            if (sym.st_name >= strings.sh_size)
                notElf();
            const char* name = stringTable.data() + sym.st_name;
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
