#pragma once
// How much memory the C library holds in blocks mapped one by one, which is
// where a large buffer, such as a pane's, lives: a buffer that is not given
// back shows here at once, unlike in the resident size, which the system
// trims when it likes.

#include <cstddef>
#include <optional>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// The bytes in mapped blocks, or nothing where the C library does not say
// (a sanitizer's allocator then keeps its own books and checks for leaks).
inline std::optional<std::size_t> mappedHeapBytes()
{
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    return mallinfo2().hblkhd;
#else
    return std::nullopt;
#endif
}
