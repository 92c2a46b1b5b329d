#pragma once
// Bytes the test process has allocated and not freed, to show that a call took no memory.
#include <malloc.h>

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's count of live heap bytes (its malloc statistics stand in for the C
// library's).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace ZT::TOOLS::TEST {

inline size_t allocatedBytes() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

}  // namespace ZT::TOOLS::TEST
