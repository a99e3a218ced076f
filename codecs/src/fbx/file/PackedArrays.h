#pragma once

#include "fbx/file/PackedBytes.h"
#include "fbx/file/PieceRunner.h"
#include "fbx/file/Records.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace fbx {

// The bytes of one element of an array of this type code.
std::size_t arrayElementWidth(char type);

// The little-endian element bytes of an array property, appended to out.
void appendArrayElements(const Property& array, std::vector<std::uint8_t>& out);
// Those of count elements from first on.
void appendArrayElements(const Property& array, std::size_t first, std::size_t count, std::vector<std::uint8_t>& out);

// Whether the writer takes the array's stream from Property::packed.
bool isPackedAhead(const Property& array);

// The zlib streams of a document's long arrays (COMPRESSED_ARRAY_MIN elements or more) that are
// not packed ahead, in the binary writer's order: made a batch at a time, side by side on the
// runner's threads, so that only one batch's output waits in memory.
class PackedArrays {
public:
    PackedArrays(const Document& document, const PieceRunner& runner);

    struct Packed {
        const std::uint8_t* data = nullptr;
        std::size_t size = 0;
        bool ok = false; // false when compressing failed
    };
    // The stream of the next long array in writing order; valid until the next call.
    Packed next();

private:
    using Slot = PackedBytes;

    void collect(const Record& record);
    void packBatch();

    const PieceRunner& runner;
    std::vector<const Property*> arrays;
    std::size_t packedUpTo = 0; // arrays before it are packed or handed out
    std::vector<Slot> batch;
    std::size_t taken = 0; // slots of the batch handed out
};

} // namespace fbx
