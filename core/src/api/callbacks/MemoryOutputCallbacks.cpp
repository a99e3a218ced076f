#include "mox/OutputCallbacks.h"

#include "api/callbacks/OutputCallbacksBase.h"
#include "mox/RoomReservingOutput.h"
#include "mox/StringBytesOutput.h"
#include "util/ExceptionTranslator.h"
#include "util/OutString.h"
#include "util/XMLUtils.h"
#include "util/common/OutputStringEncoding.h"
#include "util/mesh/HugePageAdvice.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <vector>
#include <wchar.h>

namespace {

void setStatus(mox::Status* status, mox::Status value) {
    if (status != nullptr)
        *status = value;
}

// A block's bytes, never filled before they are written. A small block grows by realloc; a large
// one lives in a mapping of its own and grows by mremap, which moves its pages instead of copying
// them (realloc copies any block the allocator keeps below its mapping threshold, which it raises
// to 32 MiB once such blocks are freed).
class ByteBlock {
public:
    ByteBlock() = default;
    ~ByteBlock() {
        if (mapped)
            ::munmap(bytes, capacity);
        else
            std::free(bytes);
    }
    ByteBlock(const ByteBlock&) = delete;
    ByteBlock& operator=(const ByteBlock&) = delete;

    std::uint8_t* data() const { return bytes; }
    std::size_t size() const { return used; }
    static constexpr std::size_t maxSize() { return static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max()); }

    // Room for at least extra bytes past the size (extra <= maxSize() - size()); throws
    // std::bad_alloc when there is no memory for it.
    void reserveMore(std::size_t extra) {
        if (extra <= capacity - used)
            return;
        std::size_t wanted = std::max(used + extra, capacity <= maxSize() / 2 ? 2 * capacity : maxSize());
        if (wanted < MAPPED_FROM) {
            auto* grown = static_cast<std::uint8_t*>(std::realloc(bytes, wanted));
            if (grown == nullptr)
                throw std::bad_alloc();
            bytes = grown;
        } else {
            if (wanted > maxSize() - PAGE)
                throw std::bad_alloc();
            wanted = (wanted + PAGE - 1) & ~(PAGE - 1);
            bytes = mapped ? remap(wanted) : map(wanted);
        }
        capacity = wanted;
        // The host's model files grow to tens of MiB: fault the new room in huge pages. A mapping
        // is advised whole, as advice on part of it would split it, and mremap moves no split one.
        if (mapped)
            util::adviseHugePages(bytes, capacity);
        else
            util::adviseHugePages(bytes + used, capacity - used);
    }
    // Within the room reserved.
    void setSize(std::size_t size) { used = size; }
    // The room past the size that no write has touched, when it lies in a mapping of its own.
    std::size_t freshRoom(void** fresh) const {
        if (!mapped || capacity == used)
            return 0;
        *fresh = bytes + used;
        return capacity - used;
    }

private:
    static constexpr std::size_t MAPPED_FROM = std::size_t(1) << 20;
    static constexpr std::size_t PAGE = 4096;

    // The first mapping: the bytes so far move into it from the allocator's block.
    std::uint8_t* map(std::size_t size) {
        void* room = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (room == MAP_FAILED)
            throw std::bad_alloc();
        if (used > 0)
            std::memcpy(room, bytes, used);
        std::free(bytes);
        mapped = true;
        return static_cast<std::uint8_t*>(room);
    }
    std::uint8_t* remap(std::size_t size) {
        void* room = ::mremap(bytes, capacity, size, MREMAP_MAYMOVE);
        if (room == MAP_FAILED)
            throw std::bad_alloc();
        return static_cast<std::uint8_t*>(room);
    }

    std::uint8_t* bytes = nullptr;
    std::size_t used = 0;
    std::size_t capacity = 0;
    bool mapped = false;
};

class MemoryOutputCallbacksImpl final : public OutputCallbacksBase<mox::MemoryOutputCallbacks>,
                                        public mox::StringBytesOutput,
                                        public mox::RoomReservingOutput {
public:
    // One stream; its handle is the record's address. Blocks stay readable and writable after
    // close, until the output is destroyed.
    struct MemoryBlock {
        ByteBlock bytes;
        std::size_t position = 0;
        std::wstring encoderId;
        mox::ContentType contentType = mox::CT_UNDEFINED;
        std::unique_ptr<std::size_t[]> shapeIndices; // null until close
        std::size_t shapeIndicesCount = 0;
        StringEncoding encoding = SE_NATIVE;
        std::wstring name;
    };

    MemoryOutputCallbacksImpl() = default;

    ~MemoryOutputCallbacksImpl() override {
        std::lock_guard<std::mutex> lock(blocksMutex);
        blocks.clear();
        known.clear();
    }

    // Never fails; nothing is written at the start of a block, whatever the encoding.
    std::uint64_t open(const wchar_t* encoderId, mox::ContentType contentType, const wchar_t* name,
                       StringEncoding encoding, OpenMode, mox::Status* status) override {
        auto block = std::make_unique<MemoryBlock>();
        block->encoderId = encoderId != nullptr ? encoderId : L"";
        block->contentType = contentType;
        block->encoding = encoding;
        block->name = name != nullptr ? name : L"";
        MemoryBlock* handle = block.get();
        {
            std::lock_guard<std::mutex> lock(blocksMutex);
            blocks.push_back(std::move(block));
            try {
                known.insert(handle);
            } catch (...) {
                blocks.pop_back();
                throw;
            }
        }
        setStatus(status, mox::STATUS_OK);
        return reinterpret_cast<std::uint64_t>(handle);
    }

    mox::Status write(std::uint64_t handle, const std::uint8_t* bytes, std::size_t size) override {
        MemoryBlock* block = find(handle);
        if (block == nullptr)
            return mox::STATUS_FILE_WRITE_FAILED;
        return writeAt(*block, bytes, size);
    }

    mox::Status writeString(std::uint64_t handle, const wchar_t* text) override {
        MemoryBlock* block = find(handle);
        if (block == nullptr)
            return mox::STATUS_FILE_WRITE_FAILED;
        if (text == nullptr || !encodingGivesBytes(block->encoding))
            return mox::STATUS_OK;
        if (block->position == block->bytes.size())
            return append(*block, text);
        // Over what is there or after a gap: the bytes first, then written as write does.
        std::string bytes;
        while (*text != L'\0') {
            const std::size_t count = wcsnlen(text, PIECE);
            const std::size_t at = bytes.size();
            bytes.resize(at + MAX_OUTPUT_BYTES_PER_CHARACTER * count);
            bytes.resize(at + encodeOutputCharacters(text, count, block->encoding, bytes.data() + at));
        }
        return writeAt(*block, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }

    bool stringBytesEncoding(std::uint64_t handle, StringEncoding& encoding) const override {
        const MemoryBlock* block = find(handle);
        if (block == nullptr || !encodingGivesBytes(block->encoding))
            return false;
        encoding = block->encoding;
        return true;
    }

    std::size_t reserveRoom(std::uint64_t handle, std::size_t bytes, void** fresh) override {
        MemoryBlock* block = find(handle);
        if (block == nullptr || fresh == nullptr || bytes > ByteBlock::maxSize() ||
            block->position > ByteBlock::maxSize() - bytes)
            return 0;
        ByteBlock& data = block->bytes;
        const std::size_t end = block->position + bytes;
        if (end <= data.size())
            return 0;
        try {
            data.reserveMore(end - data.size());
        } catch (const std::bad_alloc&) {
            return 0;
        }
        // Only what the bytes will reach: the room beyond may never be written.
        return std::min(data.freshRoom(fresh), end - data.size());
    }

    // The position may lie beyond the end; a later write fills the gap with zero bytes.
    mox::Status seek(std::uint64_t handle, std::int64_t offset, SeekOrigin origin) override {
        MemoryBlock* block = find(handle);
        if (block == nullptr)
            return mox::STATUS_FILE_SEEK_FAILED;
        std::size_t base;
        switch (origin) {
        case SO_BEGIN: base = 0; break;
        case SO_CURRENT: base = block->position; break;
        case SO_END: base = block->bytes.size(); break;
        default: return mox::STATUS_FILE_SEEK_FAILED;
        }
        std::int64_t target;
        if (base > static_cast<std::size_t>(std::numeric_limits<std::int64_t>::max()) ||
            __builtin_add_overflow(static_cast<std::int64_t>(base), offset, &target) || target < 0)
            return mox::STATUS_FILE_SEEK_FAILED;
        block->position = static_cast<std::size_t>(target);
        return mox::STATUS_OK;
    }

    std::uint64_t tell(std::uint64_t handle, mox::Status* status) override {
        MemoryBlock* block = find(handle);
        if (block == nullptr) {
            setStatus(status, mox::STATUS_FILE_TELL_FAILED);
            return 0;
        }
        setStatus(status, mox::STATUS_OK);
        return block->position;
    }

    // Records its own copy of the indices, replacing an earlier close's; the block stays open.
    mox::Status close(std::uint64_t handle, const std::size_t* indices, std::size_t count) override {
        MemoryBlock* block = find(handle);
        if (block == nullptr)
            return mox::STATUS_COULD_NOT_CLOSE_FILE;
        if (indices == nullptr)
            count = 0;
        auto copy = std::make_unique<std::size_t[]>(count);
        if (count != 0)
            std::memcpy(copy.get(), indices, count * sizeof(std::size_t));
        block->shapeIndices = std::move(copy);
        block->shapeIndicesCount = count;
        return mox::STATUS_OK;
    }

    std::size_t getNumBlocks() const override {
        std::lock_guard<std::mutex> lock(blocksMutex);
        return blocks.size();
    }

    const std::uint8_t* getBlock(std::size_t index, std::size_t* size) const override {
        const MemoryBlock* block = at(index);
        const std::size_t n = block != nullptr ? block->bytes.size() : 0;
        if (size != nullptr)
            *size = n;
        return n != 0 ? block->bytes.data() : nullptr;
    }

    const wchar_t* getBlockEncoderId(std::size_t index) const override {
        const MemoryBlock* block = at(index);
        return block != nullptr ? block->encoderId.c_str() : nullptr;
    }

    mox::ContentType getBlockContentType(std::size_t index) const override {
        const MemoryBlock* block = at(index);
        return block != nullptr ? block->contentType : mox::CT_UNDEFINED;
    }

    const std::size_t* getBlockInitialShapeIndices(std::size_t index) const override {
        const MemoryBlock* block = at(index);
        return block != nullptr ? block->shapeIndices.get() : nullptr;
    }

    std::size_t getBlockInitialShapeIndicesCount(std::size_t index) const override {
        const MemoryBlock* block = at(index);
        return block != nullptr ? block->shapeIndicesCount : 0;
    }

    const wchar_t* getBlockName(std::size_t index) const override {
        const MemoryBlock* block = at(index);
        return block != nullptr ? block->name.c_str() : nullptr;
    }

    char* toXML(char* buffer, std::size_t* capacity, mox::Status* status) const override {
        try {
            std::ostringstream out;
            out << "<MemoryOutputCallbacks>";
            util::XMLUtils::writeIntAttribute(out, L"numberOfBlocks", static_cast<std::int32_t>(getNumBlocks()));
            out << "\n</MemoryOutputCallbacks>";
            return util::deliverString(out.str(), buffer, capacity, status);
        } catch (...) {
            util::translateException("`anonymous-namespace'::MemoryOutputCallbacksImpl::toXML", status);
            return buffer;
        }
    }

private:
    // Handles are looked up, never trusted: 0 or any number that no open returned finds nothing.
    MemoryBlock* find(std::uint64_t handle) const {
        std::lock_guard<std::mutex> lock(blocksMutex);
        const auto it = known.find(reinterpret_cast<MemoryBlock*>(handle));
        return it != known.end() ? *it : nullptr;
    }

    // An index at or beyond the number of blocks finds nothing.
    const MemoryBlock* at(std::size_t index) const {
        std::lock_guard<std::mutex> lock(blocksMutex);
        return index < blocks.size() ? blocks[index].get() : nullptr;
    }

    // Characters encoded per piece of an append.
    static constexpr std::size_t PIECE = 1 << 16;

    // Encodes text at the end of the block, where its position is; the block stays as it was when
    // that fails.
    static mox::Status append(MemoryBlock& block, const wchar_t* text) {
        ByteBlock& data = block.bytes;
        const std::size_t start = data.size();
        try {
            while (*text != L'\0') {
                // Measured first, so that a short text does not reserve a whole piece's room.
                const std::size_t count = wcsnlen(text, PIECE);
                const std::size_t room = MAX_OUTPUT_BYTES_PER_CHARACTER * count;
                if (data.size() > ByteBlock::maxSize() - room) {
                    data.setSize(start);
                    return mox::STATUS_FILE_WRITE_FAILED;
                }
                data.reserveMore(room);
                const std::size_t made = encodeOutputCharacters(text, count, block.encoding,
                                                                reinterpret_cast<char*>(data.data() + data.size()));
                data.setSize(data.size() + made);
            }
        } catch (...) {
            data.setSize(start);
            throw;
        }
        block.position = data.size();
        return mox::STATUS_OK;
    }

    // Writes at the position: overwrites what is there, extends the block, and zero-fills a gap
    // left by a seek past the end.
    static mox::Status writeAt(MemoryBlock& block, const std::uint8_t* bytes, std::size_t size) {
        if (size == 0)
            return mox::STATUS_OK;
        ByteBlock& data = block.bytes;
        if (bytes == nullptr || size > ByteBlock::maxSize() || block.position > ByteBlock::maxSize() - size)
            return mox::STATUS_FILE_WRITE_FAILED;
        const std::size_t end = std::max(data.size(), block.position + size);
        data.reserveMore(end - data.size());
        if (block.position > data.size())
            std::memset(data.data() + data.size(), 0, block.position - data.size());
        std::memcpy(data.data() + block.position, bytes, size);
        data.setSize(end);
        block.position += size;
        return mox::STATUS_OK;
    }

    std::vector<std::unique_ptr<MemoryBlock>> blocks; // in open order
    std::set<MemoryBlock*> known;
    mutable std::mutex blocksMutex;
};

} // namespace

namespace mox {

MemoryOutputCallbacks* MemoryOutputCallbacks::create(StringEncoding encoding, const wchar_t* errorLogName,
                                                     Status* status) {
    setStatus(status, STATUS_OK);
    try {
        auto output = std::make_unique<MemoryOutputCallbacksImpl>();
        output->attachHandler(encoding, errorLogName);
        return output.release();
    } catch (...) {
        util::translateException("mox::MemoryOutputCallbacks::create", status);
        return nullptr;
    }
}

} // namespace mox
