#pragma once
// Counts every heap allocation of a test binary while counting is on: malloc, calloc, realloc,
// posix_memalign, aligned_alloc and memalign are replaced for the whole process, and every form
// of global operator new goes through them. Each forwards to the sanitizer's allocator when the
// binary runs under one, else to the C library's; free is left to them. Include it in exactly
// one source file of a binary.
//
// The replacements run before the sanitizer has set itself up (it allocates while starting), so
// they are not instrumented and use only plain variables with atomic built-ins.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

extern "C" {
// The sanitizer runtime's entry points, when it is linked in.
void* __interceptor_malloc(size_t) __attribute__((weak));
void* __interceptor_calloc(size_t, size_t) __attribute__((weak));
void* __interceptor_realloc(void*, size_t) __attribute__((weak));
int __interceptor_posix_memalign(void**, size_t, size_t) __attribute__((weak));
void* __interceptor_aligned_alloc(size_t, size_t) __attribute__((weak));
void* __interceptor_memalign(size_t, size_t) __attribute__((weak));
// The C library's own allocator.
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
}

#define ZT_ALLOC_HOOK __attribute__((no_sanitize("address", "undefined", "thread")))

namespace zt_alloc_test {

inline bool g_bCounting = false;
inline uint64_t g_iCount = 0;

ZT_ALLOC_HOOK inline void count() noexcept {
    if (__atomic_load_n(&g_bCounting, __ATOMIC_RELAXED)) __atomic_fetch_add(&g_iCount, 1, __ATOMIC_RELAXED);
}

// Counts for the life of a scope.
struct Counting {
    Counting() {
        __atomic_store_n(&g_iCount, 0, __ATOMIC_SEQ_CST);
        __atomic_store_n(&g_bCounting, true, __ATOMIC_SEQ_CST);
    }
    ~Counting() { __atomic_store_n(&g_bCounting, false, __ATOMIC_SEQ_CST); }
    Counting(const Counting&) = delete;
    Counting& operator=(const Counting&) = delete;
    uint64_t count() const { return __atomic_load_n(&g_iCount, __ATOMIC_SEQ_CST); }
};

}  // namespace zt_alloc_test

extern "C" {

ZT_ALLOC_HOOK void* malloc(size_t n) noexcept {
    zt_alloc_test::count();
    return __interceptor_malloc ? __interceptor_malloc(n) : __libc_malloc(n);
}

ZT_ALLOC_HOOK void* calloc(size_t n, size_t size) noexcept {
    zt_alloc_test::count();
    return __interceptor_calloc ? __interceptor_calloc(n, size) : __libc_calloc(n, size);
}

ZT_ALLOC_HOOK void* realloc(void* p, size_t n) noexcept {
    zt_alloc_test::count();
    return __interceptor_realloc ? __interceptor_realloc(p, n) : __libc_realloc(p, n);
}

ZT_ALLOC_HOOK int posix_memalign(void** out, size_t align, size_t n) noexcept {
    zt_alloc_test::count();
    if (__interceptor_posix_memalign) return __interceptor_posix_memalign(out, align, n);
    if (align < sizeof(void*) || (align & (align - 1)) != 0) return EINVAL;
    void* p = __libc_memalign(align, n);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}

ZT_ALLOC_HOOK void* aligned_alloc(size_t align, size_t n) noexcept {
    zt_alloc_test::count();
    return __interceptor_aligned_alloc ? __interceptor_aligned_alloc(align, n) : __libc_memalign(align, n);
}

ZT_ALLOC_HOOK void* memalign(size_t align, size_t n) noexcept {
    zt_alloc_test::count();
    return __interceptor_memalign ? __interceptor_memalign(align, n) : __libc_memalign(align, n);
}

// LeakSanitizer knows the dynamic linker's own allocations by their caller, which through these
// replacements is this file. So the old list of global libraries that the linker deliberately
// leaves behind when it grows it (for a library loaded with RTLD_GLOBAL, as the OpenGL driver is)
// would count as a leak.
__attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:add_to_global_resize\n";
}

}  // extern "C"

#ifndef ZT_ALLOC_COUNT_C_ONLY
// Every form of operator new allocates through the counted C functions (counted there once).
// A binary with an operator new of its own defines ZT_ALLOC_COUNT_C_ONLY and lets that one
// allocate through malloc.
inline void* zt_alloc_test_new(std::size_t n) {
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
inline void* zt_alloc_test_new(std::size_t n, std::align_val_t a) {
    const std::size_t align = static_cast<std::size_t>(a);
    const std::size_t size = n ? (n + align - 1) / align * align : align;
    if (void* p = std::aligned_alloc(align, size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n) { return zt_alloc_test_new(n); }
void* operator new[](std::size_t n) { return zt_alloc_test_new(n); }
void* operator new(std::size_t n, std::align_val_t a) { return zt_alloc_test_new(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return zt_alloc_test_new(n, a); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return std::malloc(n ? n : 1); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return std::malloc(n ? n : 1); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#endif  // ZT_ALLOC_COUNT_C_ONLY
