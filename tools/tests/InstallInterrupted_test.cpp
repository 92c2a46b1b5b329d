// scripts/install stopped by a signal before each of the commands that change the disk, then
// uninstalled: nothing the install made may stay. Each command the script runs that writes
// (mkdir, mv, cp, rm, chmod, rmdir) goes through a counting stand-in on PATH, which sends a
// signal to the script instead of running the N-th one. The signal cycles through KILL (no trap
// runs), TERM and HUP (the traps run) from step to step, shifted for each kind of install, so
// every signal meets every part of the script while a run stays short on a small machine. The
// bundles come from a small build folder of the test's own, so each run takes a moment.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kInstall = fs::path(ZT_SOURCE_DIR) / "scripts/install";
const char* const kWriters[] = {"mkdir", "mv", "cp", "rm", "chmod", "rmdir"};

std::string quoted(const fs::path& p) {
    std::string q(1, '\'');
    q += p.string();
    q += '\'';
    return q;
}

std::string readFile(const fs::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The exit status of a shell command, 128 + the signal when a signal ended it.
int run(const std::string& command, const fs::path& log) {
    const int status = std::system((command + " > " + quoted(log) + " 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Every path below the folder, relative, sorted.
std::vector<std::string> tree(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        names.push_back(fs::relative(e.path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

enum class Kind { UserInstall, UserUpgrade, SystemInstall };

class InstallInterrupted : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        m_root = fs::temp_directory_path() /
                 ("zt_install_killed_" + std::to_string(::getpid()) + "_" + name.substr(name.rfind('/') + 1));
        fs::remove_all(m_root);
        // The three bundles as a release build lays them out.
        for (const char* b : {"MirelEQ.vst", "MirelBusComp.vst", "MirelDynamics.component"}) {
            const fs::path contents = m_root / "build/bundles" / b / "Contents";
            fs::create_directories(contents / "x86_64-linux");
            fs::create_directories(contents / "Resources/Presets");
            std::ofstream(contents / "Info.plist") << "<plist/>\n";
            std::ofstream(contents / "x86_64-linux" / (fs::path(b).stem().string() + ".so")) << "module\n";
            std::ofstream(contents / "Resources/Presets/INIT.ztfx") << "preset\n";
        }
        fs::create_directories(m_root / "bin");
        for (const char* c : kWriters) {
            const fs::path wrapper = m_root / "bin" / c;
            std::ofstream(wrapper) << "#!/bin/sh\n"
                                      "n=$(($(cat \"$ZT_STEPS\") + 1)); echo $n > \"$ZT_STEPS\"\n"
                                      "if [ \"$n\" = \"$ZT_KILL_AT\" ]; then kill -s \"$ZT_SIGNAL\" $PPID; exit 1; fi\n"
                                      "exec /bin/"
                                   << c << " \"$@\"\n";
            fs::permissions(wrapper, fs::perms::owner_all);
        }
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }

    // One run in a folder of its own: install (killed at `step` when it is not 0; an upgrade
    // installs once completely first), then uninstall. Returns what is left of the folder, or a
    // description of what went wrong; `steps` receives the number of writing commands counted.
    std::string killedThenUninstalled(Kind kind, int step, int signal, int& steps) {
        const fs::path run_root = m_root / (std::to_string(int(kind)) + "-" + std::to_string(step));
        fs::remove_all(run_root);
        const fs::path home = run_root / "home", prefix = run_root / "prefix", log = run_root / "log";
        fs::create_directories(home);
        // Something of the user's that no step may touch.
        std::ofstream(home / "notes.txt") << "mine\n";
        std::string install = "env -i HOME=" + quoted(home) + " PATH=/usr/bin:/bin bash " + quoted(kInstall) + " " +
                              quoted(m_root / "build");
        if (kind == Kind::SystemInstall) install += " --system --prefix " + quoted(prefix);
        if (kind == Kind::UserUpgrade && run(install, log) != 0) return "the first install failed: " + readFile(log);
        const fs::path counter = run_root / "steps";
        std::ofstream(counter) << "0\n";
        const std::string killed = "env -i HOME=" + quoted(home) + " ZT_STEPS=" + quoted(counter) +
                                   " ZT_KILL_AT=" + std::to_string(step) + " ZT_SIGNAL=" + sigabbrev_np(signal) +
                                   " PATH=" + quoted(m_root / "bin") + ":/usr/bin:/bin bash " + quoted(kInstall) + " " +
                                   quoted(m_root / "build") +
                                   (kind == Kind::SystemInstall ? " --system --prefix " + quoted(prefix) : "");
        const int status = run(killed, log);
        steps = std::stoi(readFile(counter));
        if (step == 0 && status != 0) return "the install failed: " + readFile(log);
        if (step != 0 && status == 0) return "the install was not stopped: " + readFile(log);
        const std::string killedLog = readFile(log);
        if (run(install + " --uninstall", log) != 0) return "the uninstall failed: " + readFile(log);
        std::string left;
        for (const std::string& p : tree(home))
            if (p != "notes.txt") left += " " + p;
        if (fs::exists(prefix))
            for (const std::string& p : tree(prefix)) left += " prefix/" + p;
        if (readFile(home / "notes.txt") != "mine\n") left += " (notes.txt changed)";
        fs::remove_all(run_root);
        return left.empty() ? "" : "left:" + left + "\ninstall:\n" + killedLog + "uninstall:\n" + readFile(log);
    }

    fs::path m_root;
};

TEST_P(InstallInterrupted, AtEveryStepTheUninstallLeavesNothingTheInstallMade) {
    const Kind kind = GetParam();
    const int signals[] = {SIGKILL, SIGTERM, SIGHUP};
    int steps = 0;
    ASSERT_EQ(killedThenUninstalled(kind, 0, SIGKILL, steps), "");
    ASSERT_GT(steps, 10);
    // A few runs at a time: each is mostly waiting for its processes.
    for (int first = 1; first <= steps; first += 4) {
        std::vector<std::future<std::string>> batch;
        std::vector<int> sent;
        for (int step = first; step < first + 4 && step <= steps; ++step) {
            const int signal = signals[(step + int(kind)) % 3];
            sent.push_back(signal);
            batch.push_back(std::async(std::launch::async, [this, kind, step, signal] {
                int counted = 0;
                return killedThenUninstalled(kind, step, signal, counted);
            }));
        }
        for (size_t i = 0; i < batch.size(); ++i)
            EXPECT_EQ(batch[i].get(), "") << "SIG" << sigabbrev_np(sent[i]) << " at step " << first + int(i);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, InstallInterrupted,
                         ::testing::Values(Kind::UserInstall, Kind::UserUpgrade, Kind::SystemInstall),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                             switch (info.param) {
                             case Kind::UserInstall: return std::string("UserInstall");
                             case Kind::UserUpgrade: return std::string("UserUpgrade");
                             case Kind::SystemInstall: return std::string("SystemInstall");
                             }
                             return std::string();
                         });

}  // namespace
