#pragma once

#include "mox/API.h"
#include "mox/Callbacks.h"
#include "mox/ContentType.h"
#include "mox/Object.h"
#include "mox/Status.h"

#include <cstddef>

namespace mox {

// Writes every stream as a file below a base folder; rule messages go to text files of the same
// folder. Names stay inside the folder: absolute names and names that climb out of it are
// refused.
class MOX_CORE_API FileOutputCallbacks : public SimpleOutputCallbacks, public Object {
public:
    // baseDir may be empty (the current folder) but not null. With an error log name, the
    // generate error log is opened at once; when that fails the result is null and status
    // tells why.
    static FileOutputCallbacks* create(const wchar_t* baseDir, StringEncoding encoding, const wchar_t* errorLogName,
                                       Status* status = nullptr);

protected:
    FileOutputCallbacks() = default;
    ~FileOutputCallbacks() override = default;
};

// Keeps every stream as a block of bytes in memory, readable after generation until the object
// is destroyed. A block's index is its place in the order of open calls.
class MOX_CORE_API MemoryOutputCallbacks : public SimpleOutputCallbacks, public Object {
public:
    // With a non-empty error log name, block 0 is the generate error log.
    static MemoryOutputCallbacks* create(StringEncoding encoding, const wchar_t* errorLogName,
                                         Status* status = nullptr);

    virtual std::size_t getNumBlocks() const = 0;
    // The block's bytes, null when it is empty; size receives the byte count.
    virtual const std::uint8_t* getBlock(std::size_t index, std::size_t* size) const = 0;
    virtual const wchar_t* getBlockEncoderId(std::size_t index) const = 0;
    virtual ContentType getBlockContentType(std::size_t index) const = 0;
    // The indices given to the block's last close; null before the block was closed.
    virtual const std::size_t* getBlockInitialShapeIndices(std::size_t index) const = 0;
    virtual std::size_t getBlockInitialShapeIndicesCount(std::size_t index) const = 0;
    virtual const wchar_t* getBlockName(std::size_t index) const = 0;

protected:
    MemoryOutputCallbacks() = default;
    ~MemoryOutputCallbacks() override = default;
};

} // namespace mox
