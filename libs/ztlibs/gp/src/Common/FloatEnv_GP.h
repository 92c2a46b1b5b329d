#pragma once
// Floating-point set-up of the audio thread. Cheap enough for every block: no allocation,
// no lock, no system call.
#include <cfenv>

namespace ZT::GP {

// Default x87 state, and SSE with all exceptions masked, denormals-are-zero and flush-to-zero
// on, round to nearest, flags cleared (MXCSR 0x9FC0).
void FloatEnvReset() noexcept;

// Saves the calling thread's floating-point environment and restores it when destroyed.
class FloatEnvSaver {
public:
    FloatEnvSaver() noexcept { std::fegetenv(&m_env); }
    ~FloatEnvSaver() { std::fesetenv(&m_env); }
    FloatEnvSaver(const FloatEnvSaver&) = delete;
    FloatEnvSaver& operator=(const FloatEnvSaver&) = delete;

private:
    std::fenv_t m_env;
};

}  // namespace ZT::GP
