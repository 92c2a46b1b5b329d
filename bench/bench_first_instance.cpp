// The first instance of a bundle in a fresh host process, for a user who never opted in to usage
// reporting: a child process (this program again) loads the bundle through its entry point with
// the repository's host, makes the first instance, queries it (names, parameter texts,
// programs, chunk) and closes it, as a host's scanner does. Once with the system as it is, once
// with libEGL unable to load (the child's library path starts with a folder whose libEGL.so.1 is
// no library), so that the two show what the graphics stack would cost. Per run: the first
// instance's start (ms; the benchmark's time is the one as installed), the whole
// open-query-close (ms), the resident memory after the close (MiB) and whether libEGL was
// mapped. Counters and summary set the two side by side: targets at most 1.3x the time and
// 8 MiB more memory.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "PluginHost_TOOLS.h"

extern char** environ;

using ZT::TOOLS::PluginHost;
namespace fs = std::filesystem;

namespace {

struct Run {
    double startMs = 0.0;  // VSTPluginMain of the first instance and the host's set-up calls
    double totalMs = 0.0;  // load, first instance, queries, close, unload
    double rssMiB = 0.0;   // after the close, before the unload
    bool egl = false;      // libEGL mapped after the close
    bool ok = false;
};

double residentMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    return 0.0;
}

bool libEGLMapped() {
    std::ifstream maps("/proc/self/maps");
    std::stringstream text;
    text << maps.rdbuf();
    return text.str().find("/libEGL") != std::string::npos;
}

// The child: one open-query-close, its figures on standard output.
int child(const std::string& bundle) {
    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    const auto t0 = Clock::now();
    Run run;
    {
        PluginHost host;
        std::string error;
        if (!host.load(bundle, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        const auto t1 = Clock::now();
        AEffect* e = host.createInstance();
        if (!e) return 1;
        run.startMs = ms(Clock::now() - t1);
        char text[256] = {};
        e->dispatcher(e, effGetEffectName, 0, 0, text, 0.f);
        for (VstInt32 i = 0; i < e->numParams; ++i) {
            e->dispatcher(e, effGetParamName, i, 0, text, 0.f);
            e->dispatcher(e, effGetParamDisplay, i, 0, text, 0.f);
        }
        for (VstInt32 p = 0; p < e->numPrograms; ++p) e->dispatcher(e, effGetProgramNameIndexed, p, 0, text, 0.f);
        void* chunk = nullptr;
        e->dispatcher(e, effGetChunk, 0, 0, &chunk, 0.f);
        host.closeInstance(e);
        run.rssMiB = residentMiB();
        run.egl = libEGLMapped();
    }
    run.totalMs = ms(Clock::now() - t0);
    std::printf("%.3f %.3f %.3f %d\n", run.startMs, run.totalMs, run.rssMiB, run.egl ? 1 : 0);
    return 0;
}

std::string s_self;
fs::path s_scratch;  // the users' folders and the folder with the broken libEGL

Run spawnChild(const std::string& bundle, bool withoutEGL) {
    Run run;
    std::vector<std::string> env;
    auto replaced = [](const std::string& v) {
        for (const char* name : {"HOME=", "XDG_CONFIG_HOME=", "XDG_DATA_HOME=", "XDG_DOCUMENTS_DIR=", "LD_LIBRARY_PATH="})
            if (v.rfind(name, 0) == 0) return true;
        return false;
    };
    for (char** e = environ; *e; ++e)
        if (!replaced(*e)) env.push_back(*e);
    // A fresh user every run: never opted in, nothing cached.
    const fs::path home = s_scratch / "home";
    fs::remove_all(home);
    fs::create_directories(home / "Documents");
    env.push_back("HOME=" + home.string());
    env.push_back("XDG_CONFIG_HOME=" + (home / ".config").string());
    env.push_back("XDG_DATA_HOME=" + (home / ".local/share").string());
    env.push_back("XDG_DOCUMENTS_DIR=" + (home / "Documents").string());
    if (withoutEGL) env.push_back("LD_LIBRARY_PATH=" + (s_scratch / "no-egl").string());
    std::vector<char*> envp;
    for (auto& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string arg0 = s_self, flag = "--child", path = bundle;
    char* argv[] = {arg0.data(), flag.data(), path.data(), nullptr};

    int fds[2];
    if (::pipe(fds) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, s_self.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::string out;
    char buffer[256];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, size_t(n));
    ::close(fds[0]);
    if (spawned != 0) return run;
    int status = 0;
    ::waitpid(pid, &status, 0);
    int egl = 0;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
             std::sscanf(out.c_str(), "%lf %lf %lf %d", &run.startMs, &run.totalMs, &run.rssMiB, &egl) == 4;
    run.egl = egl != 0;
    return run;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

struct Figures {
    std::vector<double> startMs, totalMs, rssMiB;
    bool egl = false;
    void add(const Run& r) {
        startMs.push_back(r.startMs);
        totalMs.push_back(r.totalMs);
        rssMiB.push_back(r.rssMiB);
        egl = egl || r.egl;
    }
};

std::vector<std::string> s_summary;

// Each iteration runs both children, in turns as to which goes first, so that a machine's
// changing load falls on both alike; the figures are medians.
void firstInstance(benchmark::State& state, const char* bundle) {
    const std::string path = std::string(ZT_BUNDLE_DIR) + "/" + bundle + ".vst";
    Figures installed, without;
    bool installedFirst = true;
    for (auto _ : state) {
        Run a, b;
        if (installedFirst) {
            a = spawnChild(path, false);
            b = spawnChild(path, true);
        } else {
            b = spawnChild(path, true);
            a = spawnChild(path, false);
        }
        installedFirst = !installedFirst;
        if (!a.ok || !b.ok) {
            state.SkipWithError("a child process failed");
            return;
        }
        state.SetIterationTime(a.startMs / 1000.0);
        installed.add(a);
        without.add(b);
    }
    const double total = median(installed.totalMs), totalWithout = median(without.totalMs);
    const double rss = median(installed.rssMiB), rssWithout = median(without.rssMiB);
    state.counters["start_ms"] = median(installed.startMs);
    state.counters["start_ms_without_libEGL"] = median(without.startMs);
    state.counters["open_query_close_ms"] = total;
    state.counters["open_query_close_ms_without_libEGL"] = totalWithout;
    state.counters["time_ratio"] = totalWithout > 0.0 ? total / totalWithout : 0.0;
    state.counters["rss_MiB"] = rss;
    state.counters["rss_MiB_more_than_without_libEGL"] = rss - rssWithout;
    state.counters["libEGL_mapped"] = installed.egl ? 1 : 0;
    char line[256];
    std::snprintf(line, sizeof line,
                  "  %-13s open-query-close %7.1f ms vs %7.1f ms (%.2fx), RSS %6.1f MiB vs %6.1f MiB (%+.1f), libEGL %s",
                  bundle, total, totalWithout, totalWithout > 0.0 ? total / totalWithout : 0.0, rss, rssWithout,
                  rss - rssWithout, installed.egl ? "mapped" : "not mapped");
    s_summary.push_back(line);
}

}  // namespace

BENCHMARK_CAPTURE(firstInstance, MirelEQ, "MirelEQ")->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(firstInstance, MirelBusComp, "MirelBusComp")->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0) return child(argv[2]);
    s_self = fs::canonical("/proc/self/exe").string();
    s_scratch = fs::temp_directory_path() / ("zt-bench-first-instance-" + std::to_string(::getpid()));
    fs::create_directories(s_scratch / "no-egl");
    std::ofstream(s_scratch / "no-egl/libEGL.so.1") << "not a library\n";

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\nNever opted in, as installed against libEGL unavailable (targets: time <= 1.3x, memory <= +8 MiB):\n");
    for (const std::string& line : s_summary) std::printf("%s\n", line.c_str());
    std::error_code ec;
    fs::remove_all(s_scratch, ec);
    return 0;
}
