#pragma once

#include <cstdint>

// The entry points of the second raster format. The raster is bandCount planes of height x width
// elements of dataType (0-7: int8, uint8, int16, uint16, int32, uint32, float, double), row-major,
// plane after plane; validBytes (height x width, non-zero = valid, null = all valid) serves every
// band. Each band becomes one complete blob, back to back.
//
// Status: 0 success, 1 failure while measuring or encoding, 2 a wrong parameter (also a raster
// of 2^31 or more elements, or a not-a-number in a valid cell), 3 outBuffer too small.

std::int32_t computeVask2BlobSize(const void* data, std::uint32_t dataType, std::int32_t width, std::int32_t height,
                                  std::int32_t bandCount, const std::uint8_t* validBytes, double maxError,
                                  std::uint32_t* byteCount);

// bytesWritten is set to 0 first and to the total on success; on failure the blobs of earlier
// bands stay in the buffer.
std::int32_t encodeVask2Blob(const void* data, std::uint32_t dataType, std::int32_t width, std::int32_t height,
                             std::int32_t bandCount, const std::uint8_t* validBytes, double maxError,
                             std::uint8_t* outBuffer, std::uint32_t outBufferSize, std::int32_t* bytesWritten);
