/*
 * Wraps malloc_trim so that callers need no check for glibc.
 */
#include "i3s/HeapTrim.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace i3s {

void returnFreePages() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace i3s
