/*
 * Turns a raster of one or more bands into back-to-back blobs, or only works out how many bytes
 * they would take. Both entry points check their arguments, then go through a type switch into one
 * templated loop. That loop sets the validity mask once on a single encoder and takes the bands in
 * order. The size query is the same loop without an output buffer, so it makes the same
 * measurements as the encoding call.
 */
#include "vask/v2/Vask2Blob.h"

#include "vask/v2/Vask2.h"

#include <cmath>
#include <type_traits>

namespace {

enum Status : std::int32_t { OK = 0, FAILED = 1, WRONG_PARAMETER = 2, BUFFER_TOO_SMALL = 3 };

// Bounds two things: the elements of the raster, and in run the total bytes of the blobs, which
// therefore fit a signed 32-bit count.
constexpr std::int64_t MAX_ELEMENTS = std::int64_t{1} << 31;

bool validRaster(const void* data, std::uint32_t dataType, std::int32_t width, std::int32_t height,
                 std::int32_t bandCount, double maxError) {
    // A not-a-number maxError fails the >= 0 comparison and is refused too. The type bound lets
    // dispatch treat its default case as double.
    return data != nullptr && dataType <= VaskNS::DT_DOUBLE && width > 0 && height > 0 && bandCount > 0 &&
           maxError >= 0 && static_cast<std::int64_t>(width) * height * bandCount < MAX_ELEMENTS;
}

// A not-a-number takes part in no minimum or maximum and has no quantised offset: refused.
template <class T>
bool hasValidNaN(const T* values, std::int64_t cells, std::int32_t bandCount, const std::uint8_t* validBytes) {
    if constexpr (std::is_floating_point_v<T>) {
        // The mask has one entry per cell and is shared by the bands, while values run on from
        // band to band: with 6 cells, cell 2 of band 1 is values[8] but validBytes[2].
        for (std::int32_t b = 0; b < bandCount; ++b)
            for (std::int64_t k = 0; k < cells; ++k)
                if ((validBytes == nullptr || validBytes[k] != 0) && std::isnan(values[b * cells + k]))
                    return true;
    }
    return false;
}

bool validCellIsNaN(const void* data, std::uint32_t dataType, std::int32_t width, std::int32_t height,
                    std::int32_t bandCount, const std::uint8_t* validBytes) {
    const std::int64_t cells = static_cast<std::int64_t>(width) * height;
    if (dataType == VaskNS::DT_FLOAT)
        return hasValidNaN(static_cast<const float*>(data), cells, bandCount, validBytes);
    if (dataType == VaskNS::DT_DOUBLE)
        return hasValidNaN(static_cast<const double*>(data), cells, bandCount, validBytes);
    // The integer types cannot hold a not-a-number, so their data is not scanned.
    return false;
}

bool prepareMask(VaskNS::Vask2& vask, std::int32_t width, std::int32_t height, const std::uint8_t* validBytes) {
    if (validBytes == nullptr)
        return vask.setGrid(width, height, nullptr);
    VaskNS::BitMask mask;
    if (!mask.setSize(width, height))
        return false;
    // Starts from all cells valid, so the loop only has to clear those whose byte is zero.
    mask.setAllValid();
    const std::int64_t cells = static_cast<std::int64_t>(width) * height;
    for (std::int64_t k = 0; k < cells; ++k)
        if (validBytes[k] == 0)
            mask.setInvalid(k);
    return vask.setMask(mask);
}

// Measures every band, and with an output buffer writes each after measuring it again.
template <class T>
std::int32_t run(const T* values, std::int32_t width, std::int32_t height, std::int32_t bandCount,
                 const std::uint8_t* validBytes, double maxError, std::uint8_t* out, std::uint32_t outSize,
                 std::uint32_t& total) {
    const std::int64_t cells = static_cast<std::int64_t>(width) * height;
    VaskNS::Vask2 vask;
    if (!prepareMask(vask, width, height, validBytes))
        return FAILED;
    std::int64_t sum = 0;
    for (std::int32_t b = 0; b < bandCount; ++b) {
        const T* plane = values + b * cells;
        // Measuring must come directly before writing the same plane, since writeBand follows the
        // choices the encoder kept from it. The mask flag is true for the first band only.
        const std::uint32_t length = vask.measureBand(plane, maxError, b == 0);
        // A length of 0 is the encoder's failure signal. The sum is formed in 64 bits, so it
        // cannot wrap before the comparison.
        if (length == 0 || sum + length >= MAX_ELEMENTS)
            return FAILED;
        if (out != nullptr) {
            // Checked before the band is written: with 100 bytes of room, 60 used and 50 measured,
            // 110 > 100 stops here and the first 60 bytes stay written.
            if (sum + length > outSize)
                return BUFFER_TOO_SMALL;
            if (!vask.writeBand(plane, out + sum))
                return FAILED;
        }
        sum += length;
    }
    // Set only once all bands have succeeded; the early returns leave the caller's value alone.
    total = static_cast<std::uint32_t>(sum);
    return OK;
}

std::int32_t dispatch(const void* data, std::uint32_t dataType, std::int32_t width, std::int32_t height,
                      std::int32_t bandCount, const std::uint8_t* validBytes, double maxError, std::uint8_t* out,
                      std::uint32_t outSize, std::uint32_t& total) {
    // The pointer type passed in picks the element type that run is instantiated for.
    auto go = [&](auto* typed) {
        return run(typed, width, height, bandCount, validBytes, maxError, out, outSize, total);
    };
    switch (dataType) {
    case VaskNS::DT_CHAR: return go(static_cast<const std::int8_t*>(data));
    case VaskNS::DT_BYTE: return go(static_cast<const std::uint8_t*>(data));
    case VaskNS::DT_SHORT: return go(static_cast<const std::int16_t*>(data));
    case VaskNS::DT_USHORT: return go(static_cast<const std::uint16_t*>(data));
    case VaskNS::DT_INT: return go(static_cast<const std::int32_t*>(data));
    case VaskNS::DT_UINT: return go(static_cast<const std::uint32_t*>(data));
    case VaskNS::DT_FLOAT: return go(static_cast<const float*>(data));
    default: return go(static_cast<const double*>(data));
    }
}

} // namespace

std::int32_t computeVask2BlobSize(const void* data, std::uint32_t dataType, std::int32_t width, std::int32_t height,
                                  std::int32_t bandCount, const std::uint8_t* validBytes, double maxError,
                                  std::uint32_t* byteCount) {
    // The order matters: the not-a-number scan reads the data, so it runs only after the pointer
    // and dimensions have passed. A wrong parameter returns before byteCount is touched, whereas a
    // later failure leaves it at 0.
    if (!validRaster(data, dataType, width, height, bandCount, maxError) || byteCount == nullptr ||
        validCellIsNaN(data, dataType, width, height, bandCount, validBytes))
        return WRONG_PARAMETER;
    *byteCount = 0;
    std::uint32_t total = 0;
    const std::int32_t status =
        dispatch(data, dataType, width, height, bandCount, validBytes, maxError, nullptr, 0, total);
    if (status == OK)
        *byteCount = total;
    return status;
}

std::int32_t encodeVask2Blob(const void* data, std::uint32_t dataType, std::int32_t width, std::int32_t height,
                             std::int32_t bandCount, const std::uint8_t* validBytes, double maxError,
                             std::uint8_t* outBuffer, std::uint32_t outBufferSize, std::int32_t* bytesWritten) {
    if (!validRaster(data, dataType, width, height, bandCount, maxError) || outBuffer == nullptr ||
        bytesWritten == nullptr || outBufferSize == 0 ||
        validCellIsNaN(data, dataType, width, height, bandCount, validBytes))
        return WRONG_PARAMETER;
    *bytesWritten = 0;
    std::uint32_t total = 0;
    const std::int32_t status =
        dispatch(data, dataType, width, height, bandCount, validBytes, maxError, outBuffer, outBufferSize, total);
    // The cast keeps the value because run fails any total of 2^31 or more.
    if (status == OK)
        *bytesWritten = static_cast<std::int32_t>(total);
    return status;
}
