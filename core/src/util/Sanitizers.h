#pragma once

// Defined in builds under the address or the thread sanitizer, as GCC and clang name them, for
// code that gives the sanitizer each object's own block or reads the allocator's own counts.
#if defined(__SANITIZE_ADDRESS__)
#define MOX_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MOX_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(__SANITIZE_THREAD__)
#define MOX_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define MOX_THREAD_SANITIZER 1
#endif
#endif
