#pragma once

#include <cstddef>

namespace util {

// Asks the kernel to back a large, freshly allocated and soon filled list with huge pages: one
// fault per 2 MiB instead of one per 4 KiB. Lists under a few MiB, and systems without the
// advice, are left alone; the contents are never touched.
void adviseHugePages(const void* data, std::size_t bytes);

} // namespace util
