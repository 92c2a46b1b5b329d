// The test build's leak checker with the system's graphics drivers: a driver's own leak does not
// fail a test once the modules it brought are kept loaded (the checker then names them, and the
// repository's suppressions name the drivers), the same leak from a driver that was unloaded
// does, and so does a leak of our own code, so that leak detection stays on.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "LoadedModules_LINUX.h"

extern char** environ;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLeakChecker = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kLeakChecker = true;
#else
constexpr bool kLeakChecker = false;
#endif
#else
constexpr bool kLeakChecker = false;
#endif

constexpr int kLeakExit = 23;

// The probe's exit status under the checker with the repository's suppressions; its report goes
// to the test's output.
int probe(const std::vector<std::string>& args) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (v.rfind("LSAN_OPTIONS=", 0) != 0 && v.rfind("ASAN_OPTIONS=", 0) != 0) env.push_back(v);
    }
    env.push_back("ASAN_OPTIONS=detect_leaks=1");
    env.push_back(std::string("LSAN_OPTIONS=exitcode=") + std::to_string(kLeakExit) +
                  ":suppressions=" ZT_LSAN_SUPPRESSIONS);
    std::vector<char*> argv{const_cast<char*>(ZT_LEAK_PROBE_EXE)}, envp;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, ZT_LEAK_PROBE_EXE, nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

TEST(LeakChecker, ADriversLeakPassesWhenKeptLoadedAndFailsWhenUnloadedAndOurOwnAlwaysFails) {
    if (!kLeakChecker) GTEST_SKIP() << "not a build with the leak checker";
    EXPECT_EQ(probe({"driver", ZT_LEAKY_DRIVER, "keep"}), 0);
    EXPECT_EQ(probe({"driver", ZT_LEAKY_DRIVER, "unload"}), kLeakExit);
    EXPECT_EQ(probe({"own"}), kLeakExit);
}

TEST(LoadedModules, KeepsWhatWasLoadedSinceItWasMadeLoaded) {
    const ZT::MACOS::LoadedModules before;
    void* driver = dlopen(ZT_LEAKY_DRIVER, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(driver, nullptr) << dlerror();
    before.keepNewOnesLoaded();
    dlclose(driver);
    // Still mapped: opening it without loading finds it.
    void* again = dlopen(ZT_LEAKY_DRIVER, RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(again, nullptr);
    if (again) dlclose(again);
}
