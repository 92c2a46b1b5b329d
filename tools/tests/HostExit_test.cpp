// The end of a host process seen from the bundles: a host that quits with instances still open
// ends with status 0 and nothing from the plug-ins on stderr (the test build runs it under the
// address and leak checkers), and a module unloaded while a program it started still runs keeps
// the code that reaps that program.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

const std::string kEQ = std::string(ZT_BUNDLE_DIR) + "/MirelEQ.vst";
const std::string kBusComp = std::string(ZT_BUNDLE_DIR) + "/MirelBusComp.vst";

struct Outcome {
    int status = -1;
    std::string stderrText;
};

// Runs the quitting host with its preferences in a folder of its own; stderr into a file.
Outcome runQuitHost(const std::vector<std::string>& args) {
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("zt_quithost_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "home");
    std::vector<std::string> env = {"HOME=" + (root / "home").string(),
                                    "XDG_CONFIG_HOME=" + (root / "home/.config").string(),
                                    "XDG_DOCUMENTS_DIR=" + (root / "home/Documents").string(),
                                    "ZT_SYSTEM_DATA_DIR=" + (root / "system").string()};
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (v.rfind("ASAN_OPTIONS=", 0) == 0 || v.rfind("UBSAN_OPTIONS=", 0) == 0 || v.rfind("PATH=", 0) == 0)
            env.push_back(v);
    }
    std::vector<std::string> argv = {ZT_QUITHOST_EXE};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> argp, envp;
    for (auto& a : argv) argp.push_back(a.data());
    argp.push_back(nullptr);
    for (auto& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);

    const std::string errPath = (root / "stderr.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    Outcome out;
    pid_t pid = 0;
    if (posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data()) == 0) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        out.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    std::ifstream in(errPath);
    out.stderrText.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return out;
}

}  // namespace

TEST(HostExit, QuittingWithOpenInstancesOrClosingThemLateEndsCleanlyAndSilently) {
    const struct {
        std::vector<std::string> args;
    } cases[] = {
        {{kEQ}},
        {{kBusComp}},
        {{"--instances", "3", kEQ, kBusComp}},
        {{"--exit", "--instances", "1", kBusComp, kEQ}},
        // A host that closes its instances from its own exit handlers, after the bundles' static
        // objects are gone.
        {{"--close-late", kEQ, kBusComp}},
        {{"--close-late", "--exit", kBusComp}},
    };
    for (const auto& c : cases) {
        const Outcome out = runQuitHost(c.args);
        std::string what;
        for (const auto& a : c.args) what += a + " ";
        EXPECT_EQ(out.status, 0) << what;
        EXPECT_EQ(out.stderrText, "") << what;
    }
}

TEST(HostExit, ModuleThatStartedAProgramStaysLoadedUntilTheProgramIsReaped) {
    void* probe = dlopen(ZT_LAUNCHPROBE_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(probe, nullptr) << dlerror();
    auto launch = reinterpret_cast<int (*)(const char*, const char*)>(dlsym(probe, "ZTProbeLaunch"));
    ASSERT_NE(launch, nullptr);
    ASSERT_EQ(launch("sleep", "0.3"), 1);
    dlclose(probe);
    // The host has unloaded it; the waiter of the running program still needs its code.
    void* still = dlopen(ZT_LAUNCHPROBE_MODULE, RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(still, nullptr);
    if (still) dlclose(still);
    // The program ends and is reaped by the waiter: no child is left to this process.
    bool reaped = false;
    for (int i = 0; i < 100 && !reaped; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        reaped = waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD;
    }
    EXPECT_TRUE(reaped);
}
