// Poisoning for AddressSanitizer, for the library's own allocators (the small-object
// pool and the slabs of large blocks): the bytes they hold and have not handed out are
// poisoned, so that a stale pointer into a freed record or a freed file's bytes is
// reported as it would be for a heap block, and the sanitizer builds check the
// allocators that ship. Nothing in other builds.
#pragma once

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ESM_POISONING 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(ESM_POISONING)
#define ESM_POISONING 1
#endif

#if defined(ESM_POISONING)
#include <sanitizer/asan_interface.h>
#define ESM_POISON(pBytes, size) ASAN_POISON_MEMORY_REGION(pBytes, size)
#define ESM_UNPOISON(pBytes, size) ASAN_UNPOISON_MEMORY_REGION(pBytes, size)
#else
#define ESM_POISON(pBytes, size) ((void)(pBytes), (void)(size))
#define ESM_UNPOISON(pBytes, size) ((void)(pBytes), (void)(size))
#endif
