#pragma once
// Floating-point set-up of the audio thread for one block: round to nearest, every exception
// masked, denormals flushed to zero and read as zero; the caller's set-up comes back when the
// scope ends. Audio thread; no allocation, no lock, no system call.
//
// On x86 only the two control words are saved and set (SSE's MXCSR, flags included, and the
// x87 control word): the C library's environment save and restore also stores and reloads the
// whole x87 environment, which costs more than the rest of a short block's framework work.
#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#else
#include "FloatEnv_GP.h"
#endif

namespace ZT::AB {

class FloatEnvScope {
public:
#if defined(__x86_64__) || defined(__i386__)
    // MXCSR: all exceptions masked, denormals-are-zero, flush-to-zero, round to nearest, flags
    // clear. x87: the control word after initialisation (all masked, extended precision, nearest).
    static constexpr unsigned int kBlockCsr = 0x9FC0u;
    static constexpr unsigned short kBlockX87 = 0x037Fu;

    FloatEnvScope() noexcept : m_csr(_mm_getcsr()) {
        asm volatile("fnstcw %0" : "=m"(m_x87));
        asm volatile("fldcw %0" : : "m"(kBlockX87));
        _mm_setcsr(kBlockCsr);
    }
    ~FloatEnvScope() {
        _mm_setcsr(m_csr);
        asm volatile("fldcw %0" : : "m"(m_x87));
    }
#else
    FloatEnvScope() noexcept { ZT::GP::FloatEnvReset(); }
#endif
    FloatEnvScope(const FloatEnvScope&) = delete;
    FloatEnvScope& operator=(const FloatEnvScope&) = delete;

private:
#if defined(__x86_64__) || defined(__i386__)
    unsigned int m_csr;
    unsigned short m_x87 = 0;
#else
    ZT::GP::FloatEnvSaver m_saver;
#endif
};

}  // namespace ZT::AB
