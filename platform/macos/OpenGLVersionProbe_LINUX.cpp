/*
 * Runs a helper process to learn the OpenGL version and serves later calls from the stored result.
 * ask() holds s_askMutex during the whole run, so concurrent callers wait and then share one
 * answer. cancel(), resume() and isCancelled() go to the helper object without that mutex, which
 * lets them act while a run is under way.
 */
#include "OpenGLVersionProbe_LINUX.h"

#include <mutex>

#include "Bundle_LINUX.h"
#include "HelperProcess_LINUX.h"
#include "OpenGLVersion_LINUX.h"

namespace ZT::MACOS {

namespace {

// Nothing to make or tear down: usable from exit handlers and while a module unloads.
constinit HelperProcess s_helper;
HelperProcess& helper() { return s_helper; }

std::mutex s_askMutex;
bool s_answered = false;  // the helper ran to an end (found or not)
uint32_t s_major = 0, s_minor = 0;
bool s_found = false;

}  // namespace

std::string OpenGLVersionProbe::helperPath() {
    if (!s_helperPathOverride.empty()) return s_helperPathOverride;
    Bundle* bundle = Bundle::createForAddress(reinterpret_cast<const void*>(&OpenGLVersionProbe::helperPath));
    if (!bundle) return std::string();
    std::string path = bundle->findHelper(kHelperName);
    // The path is a string of its own, so the bundle can be released before it is returned.
    bundle->release();
    return path;
}

bool OpenGLVersionProbe::ask(uint32_t& major, uint32_t& minor) {
    std::lock_guard<std::mutex> lock(s_askMutex);
    if (!s_answered) {
        const HelperProcess::Result r =
            helper().run(helperPath(), {}, OpenGLVersion::kMaxAnswerBytes,
                         s_timeoutMsOverride ? s_timeoutMsOverride : kTimeoutMs);
        if (r.outcome == HelperProcess::eCancelled) return false;
        s_answered = true;
        // s_major and s_minor are filled only when the text parses; a failed run or other output
        // is stored as a lasting no.
        s_found = r.outcome == HelperProcess::eAnswered && OpenGLVersion::parseAnswer(r.output, s_major, s_minor);
    }
    if (!s_found) return false;
    major = s_major;
    minor = s_minor;
    return true;
}

void OpenGLVersionProbe::cancel() noexcept { helper().cancel(); }
void OpenGLVersionProbe::resume() noexcept { helper().resume(); }
bool OpenGLVersionProbe::isCancelled() noexcept { return helper().isCancelled(); }

void OpenGLVersionProbe::forget() {
    std::lock_guard<std::mutex> lock(s_askMutex);
    s_answered = s_found = false;
    s_major = s_minor = 0;
}

}  // namespace ZT::MACOS
