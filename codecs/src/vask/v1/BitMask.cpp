/*
 * Allocates the mask in whole bytes, rounding up: 3 x 3 pixels take (9 + 7) / 8 = 2.
 */
#include "vask/v1/BitMask.h"

BitMask::BitMask(int width, int height)
    : bytes((static_cast<std::size_t>(width) * static_cast<std::size_t>(height) + 7) / 8, 0xFF) {}

BitMask::~BitMask() = default;
