#pragma once
// Base for classes holding 4-lane vectors: every heap instance starts on a 16-byte boundary,
// whatever allocator the caller's new would otherwise use.
#include <cstddef>
#include <new>

namespace ZT::GP::SIMD {

class Aligner {
public:
    static constexpr std::size_t kAlignment = 16;

    static void* operator new(std::size_t size) { return ::operator new(size, std::align_val_t(kAlignment)); }
    static void* operator new[](std::size_t size) { return ::operator new[](size, std::align_val_t(kAlignment)); }
    static void operator delete(void* p) noexcept { ::operator delete(p, std::align_val_t(kAlignment)); }
    static void operator delete[](void* p) noexcept { ::operator delete[](p, std::align_val_t(kAlignment)); }
};

}  // namespace ZT::GP::SIMD
