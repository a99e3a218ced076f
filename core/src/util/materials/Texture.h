#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace util {

// A borrowed view of bytes. Base of every byte block that texture records hand out.
class Datablock {
public:
    Datablock(const std::uint8_t* data, std::uint64_t size) : data(data), size(size) {}
    Datablock(const Datablock&) = delete;
    Datablock& operator=(const Datablock&) = delete;
    virtual ~Datablock() = default;

    const std::uint8_t* getData() const { return data; }
    std::uint64_t getSize() const { return size; }

protected:
    const std::uint8_t* data;
    std::uint64_t size;
};

// A byte block that owns its bytes, allocated as an array of std::uint8_t.
class UInt8ArrayDatablock : public Datablock {
public:
    UInt8ArrayDatablock() : Datablock(nullptr, 0) {}
    // Takes ownership of bytes (may be null).
    UInt8ArrayDatablock(std::uint8_t* bytes, std::uint64_t size) noexcept : Datablock(bytes, size) {}
    ~UInt8ArrayDatablock() override { delete[] data; }

    // Frees the bytes held so far and takes ownership of new ones. Lets a caller allocate the
    // block first and hand over the bytes only once nothing can fail any more.
    void reset(std::uint8_t* bytes, std::uint64_t newSize) noexcept {
        delete[] data;
        data = bytes;
        size = newSize;
    }
};

// An in-memory texture record: the texture's URI text, a valid flag, the 1208-byte header block
// (util::TextureHeader) and a block of pixel bytes. Records do not change once made.
class Texture {
public:
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // The pixel bytes; every call hands out a reference to the texture's block, never a copy.
    virtual std::shared_ptr<Datablock> getPixelData() const = 0;
    // Whether getPixelData gives a block with bytes. A texture that holds its block answers
    // without the copy, whose count the threads asking about one shared texture all write.
    virtual bool hasPixelData() const {
        const std::shared_ptr<Datablock> pixels = getPixelData();
        return pixels && pixels->getData() != nullptr;
    }
    virtual ~Texture() = default;

    const std::wstring& getName() const { return name; }
    bool isValid() const { return valid; }
    // Null for a texture without a header (the empty texture).
    const std::shared_ptr<Datablock>& getHeader() const { return header; }

protected:
    Texture() = default;
    Texture(std::wstring name, bool valid, std::shared_ptr<Datablock> header)
        : name(std::move(name)), valid(valid), header(std::move(header)) {}

    std::wstring name;
    bool valid = false;
    std::shared_ptr<Datablock> header;
};

// -1, 0 or 1: by name, then by address between different records of one name; null first.
// Sets and maps of textures then iterate in the same order in every process run.
inline int compareTextures(const Texture* a, const Texture* b) {
    if (a == b)
        return 0;
    if (!a || !b)
        return a ? 1 : -1;
    if (const int byName = a->getName().compare(b->getName()); byName != 0)
        return byName < 0 ? -1 : 1;
    return std::less<const Texture*>()(a, b) ? -1 : 1;
}

} // namespace util
