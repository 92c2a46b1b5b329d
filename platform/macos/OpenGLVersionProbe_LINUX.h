#pragma once
// The system's OpenGL version as a bundle asks for it: in a helper process of the bundle
// (Contents/Helpers/ZTOpenGLVersion, found from the loaded module's own path), so that the
// graphics driver, its compiler and its threads never load into the host, and so that a host
// that ends while the question is under way has nothing of it to wait for or to tear down. The
// answer, or that there is none, is kept for the process: the helper runs once, unless it was
// cancelled. Any thread; one question at a time.
#include <cstdint>
#include <string>

namespace ZT::MACOS {

class OpenGLVersionProbe {
public:
    static constexpr const char* kHelperName = "ZTOpenGLVersion";
    // The longest the helper may take (a driver's compiler starting on a busy machine).
    static constexpr unsigned kTimeoutMs = 5000;

    // False when there is no version: no helper, no EGL or driver, a helper that printed
    // anything but the answer, took too long or was cancelled.
    static bool ask(uint32_t& major, uint32_t& minor);
    // Never blocks: ends a question under way at once (no version, and not kept) and answers
    // every later one with none, without a helper, until resume(). For a stop of the asking
    // thread and for the end of the process.
    static void cancel() noexcept;
    static void resume() noexcept;
    static bool isCancelled() noexcept;

    // The helper of the bundle that holds this code; empty when it has none.
    static std::string helperPath();

    // Tests: the helper to run instead of the bundle's (empty: the bundle's), a longer bound for
    // a sanitizer build's helper on a busy machine (0: kTimeoutMs), and forgetting the kept
    // answer.
    static inline std::string s_helperPathOverride;
    static inline unsigned s_timeoutMsOverride = 0;
    static void forget();
};

}  // namespace ZT::MACOS
