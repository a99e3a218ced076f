#pragma once

namespace i3s {

// Hands the allocator's free pages back to the system (glibc; nothing elsewhere). The writer
// calls it after each node's large buffers and after the tree is gone, so that their holes do
// not stay resident under the buffers that follow.
void returnFreePages();

} // namespace i3s
