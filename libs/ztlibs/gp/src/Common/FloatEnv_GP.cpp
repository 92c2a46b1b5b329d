/*
 * Resets the calling thread's x87 and SSE state, or the C default environment on other processors.
 */
#include "FloatEnv_GP.h"

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace ZT::GP {

void FloatEnvReset() noexcept {
#if defined(__x86_64__) || defined(__i386__)
    asm volatile("fninit");
    _mm_setcsr(0x9FC0u);
#else
    std::fesetenv(FE_DFL_ENV);
#endif
}

}  // namespace ZT::GP
