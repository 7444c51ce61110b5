#pragma once

// Which sanitizer a build runs under, the same under both compilers: GCC names an
// address-sanitized build with __SANITIZE_ADDRESS__, clang 14 only answers __has_feature. Each
// macro is defined, as 1, only in such a build.
#if defined(__SANITIZE_ADDRESS__)
#define MIREL_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MIREL_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(__SANITIZE_THREAD__)
#define MIREL_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define MIREL_THREAD_SANITIZER 1
#endif
#endif
