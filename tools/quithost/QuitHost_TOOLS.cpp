// ztquithost: a host that ends with its plug-in instances still open, as a host does that is
// quit or fails while a session is loaded. Each bundle is loaded and its instances are made
// through VSTPluginMain, set up, resumed, run for some blocks and idled; then the process ends
// without effClose and without unloading the modules.
//   ztquithost [--instances N] [--exit] [--close-late] [--usage-service PORT] [--usage-host NAME]
//              [--threads-after MS] [--quit-when-helper MS] [--quit-after MS] [--report-at-exit]
//              <bundle.vst | module.so>...
// --exit ends through std::exit from inside the host's loop instead of returning from main.
// --close-late closes the instances from the destructor of a host object made before the
// modules were loaded, so after the modules' own static objects are gone.
// --usage-service points the usage reporting of test bundles (those exporting
// ZTTestUseUsageService) at https://127.0.0.1:PORT before their first instance; --usage-host with
// it (ZTTestUseUsageHost) at https://NAME:PORT.
// --threads-after waits MS milliseconds once the instances have run, then prints
// "threads <count of the process's threads>" to stdout.
// --quit-when-helper waits, at most MS milliseconds, until the process has a child (a bundle's
// helper program), and prints "helper seen" or "helper not seen"; --quit-after then waits MS
// milliseconds more. Last "quitting with <N> children at <steady clock in ns>" is printed.
// --report-at-exit prints, from an exit handler that runs after the bundles' own,
// "running children <N>" (the process's children neither ended nor ending: a killed one may
// still be tearing down) and "graphics <the graphics libraries mapped into the process, or
// none>" and "disk waits <the calls of fsync and its kin since the host began to quit>".
// Exit status 0 when every instance was made; the plug-ins must add nothing to stderr.
#include <dirent.h>
#include <dlfcn.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "AEffect_VST2.h"
#include "../host/DiskWaits_TOOLS.h"
#include "../host/PlainHost_TOOLS.h"

namespace {

// What the host keeps for its session: the loaded modules and the open instances.
std::vector<void*> g_modules;
std::vector<AEffect*> g_effects;

// A session object of the host, made before any module is loaded.
struct Session {
    bool closeLate = false;
    ~Session() {
        if (!closeLate) return;
        for (AEffect* e : g_effects) {
            e->dispatcher(e, effMainsChanged, 0, 0, nullptr, 0.f);
            e->dispatcher(e, effClose, 0, 0, nullptr, 0.f);
        }
        g_effects.clear();
    }
} g_session;

constexpr char kProduct[] = "QuitHost";
constexpr auto hostCallback = ZT::TOOLS::plainHostCallback<kProduct>;
using ZT::TOOLS::moduleOf;

void run(AEffect* e) {
    e->dispatcher(e, effOpen, 0, 0, nullptr, 0.f);
    e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, 44100.f);
    e->dispatcher(e, effSetBlockSize, 0, 256, nullptr, 0.f);
    e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.f);
    e->dispatcher(e, effStartProcess, 0, 0, nullptr, 0.f);
    const size_t channels = size_t(std::max(e->numInputs, e->numOutputs));
    std::vector<std::vector<float>> buffers(channels, std::vector<float>(256));
    std::vector<float*> ins, outs;
    for (VstInt32 c = 0; c < e->numInputs; ++c) ins.push_back(buffers[size_t(c)].data());
    std::vector<std::vector<float>> outBuffers(size_t(e->numOutputs), std::vector<float>(256));
    for (auto& b : outBuffers) outs.push_back(b.data());
    for (int block = 0; block < 20; ++block) {
        for (auto& b : buffers)
            for (size_t i = 0; i < b.size(); ++i) b[i] = 0.25f * std::sin(0.03f * float(block * 256 + int(i)));
        if (block == 5 && e->numParams > 1) e->setParameter(e, 1, 0.75f);
        e->processReplacing(e, ins.data(), outs.data(), 256);
        e->dispatcher(e, effEditIdle, 0, 0, nullptr, 0.f);
    }
}

// The process's children, from every thread's list.
std::vector<std::string> children() {
    std::vector<std::string> pids;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(dir)) {
            if (entry->d_name[0] == '.') continue;
            std::ifstream in(std::string("/proc/self/task/") + entry->d_name + "/children");
            for (std::string pid; in >> pid;) pids.push_back(pid);
        }
        closedir(dir);
    }
    return pids;
}

size_t childCount() { return children().size(); }

// A child that has ended or is ending: a zombie, exiting, or with a kill pending.
bool ending(const std::string& pid) {
    std::ifstream statFile("/proc/" + pid + "/stat");
    std::string stat;
    if (!std::getline(statFile, stat)) return true;  // gone
    const size_t name = stat.rfind(')');
    if (name == std::string::npos) return true;
    std::istringstream fields(stat.substr(name + 1));
    std::string state;
    long long ignored = 0;
    unsigned long long flags = 0;
    fields >> state >> ignored >> ignored >> ignored >> ignored >> ignored >> flags;
    constexpr unsigned long long kExiting = 0x4;
    if (state == "Z" || state == "X" || (flags & kExiting)) return true;
    std::ifstream status("/proc/" + pid + "/status");
    constexpr unsigned long long kKill = 1ull << (SIGKILL - 1);
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0)
            if (std::strtoull(line.c_str() + 7, nullptr, 16) & kKill) return true;
    return false;
}

// The children still running their course. A killed child can take seconds to end on a busy
// machine; it counts once it is ending, which is told at once but for a kill being taken, hence
// the short second look.
size_t runningChildCount() {
    size_t running = 0;
    for (int look = 0; look < 100; ++look) {
        running = 0;
        for (const std::string& pid : children()) running += ending(pid) ? 0 : 1;
        if (running == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return running;
}

std::string mappedGraphicsLibraries() {
    std::ifstream maps("/proc/self/maps");
    std::string line, found;
    while (std::getline(maps, line))
        for (const char* name : {"/libEGL", "/libGLX", "/libGL.", "_dri.so", "/libLLVM", "/libgbm", "/libglapi"})
            if (line.find(name) != std::string::npos && found.find(name) == std::string::npos) found += name;
    return found.empty() ? "none" : found;
}

void reportAtExit() {
    const size_t diskWaits = ZT::TOOLS::diskWaitsCounted();
    std::printf("running children %zu\ngraphics %s\ndisk waits %zu\n", runningChildCount(),
                mappedGraphicsLibraries().c_str(), diskWaits);
    std::fflush(stdout);
}

size_t threadCount() {
    size_t n = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') ++n;
        closedir(dir);
    }
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    int instances = 2;
    bool exitFromLoop = false;
    int usagePort = 0;
    std::string usageHost;
    int threadsAfterMs = -1;
    int quitWhenHelperMs = -1;
    int quitAfterMs = 0;
    std::vector<std::string> bundles;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--instances") && i + 1 < argc) {
            instances = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--exit")) {
            exitFromLoop = true;
        } else if (!std::strcmp(argv[i], "--close-late")) {
            g_session.closeLate = true;
        } else if (!std::strcmp(argv[i], "--usage-service") && i + 1 < argc) {
            usagePort = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--usage-host") && i + 1 < argc) {
            usageHost = argv[++i];
        } else if (!std::strcmp(argv[i], "--threads-after") && i + 1 < argc) {
            threadsAfterMs = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--quit-when-helper") && i + 1 < argc) {
            quitWhenHelperMs = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--quit-after") && i + 1 < argc) {
            quitAfterMs = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--report-at-exit")) {
            // Before any module registers its own: handlers run in the reverse order.
            std::atexit(reportAtExit);
        } else {
            bundles.push_back(argv[i]);
        }
    }
    if (bundles.empty() || instances < 1) {
        std::fprintf(stderr,
                     "usage: ztquithost [--instances N] [--exit] [--close-late] [--usage-service PORT] "
                     "[--usage-host NAME] [--threads-after MS] [--quit-when-helper MS] [--quit-after MS] [--report-at-exit] "
                     "<bundle.vst | module.so>...\n");
        return 2;
    }
    for (const std::string& bundle : bundles) {
        void* module = dlopen(moduleOf(bundle).c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            std::fprintf(stderr, "ztquithost: %s\n", dlerror());
            return 1;
        }
        g_modules.push_back(module);
        ZT::TOOLS::pointUsageReporting(module, usagePort, usageHost);
        auto entry = reinterpret_cast<AEffect* (*)(audioMasterCallback)>(dlsym(module, "VSTPluginMain"));
        for (int k = 0; entry && k < instances; ++k) {
            AEffect* e = entry(hostCallback);
            if (!e) {
                std::fprintf(stderr, "ztquithost: no instance from %s\n", bundle.c_str());
                return 1;
            }
            g_effects.push_back(e);
            run(e);
        }
        if (!entry) {
            std::fprintf(stderr, "ztquithost: %s has no VSTPluginMain\n", bundle.c_str());
            return 1;
        }
    }
    if (threadsAfterMs >= 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(threadsAfterMs));
        std::printf("threads %zu\n", threadCount());
        std::fflush(stdout);
    }
    if (quitWhenHelperMs >= 0) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(quitWhenHelperMs);
        bool seen = false;
        while (!(seen = childCount() > 0) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(quitAfterMs));
        const size_t children = childCount();
        const long long now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                  std::chrono::steady_clock::now().time_since_epoch())
                                  .count();
        std::printf("helper %s\nquitting with %zu children at %lld\n", seen ? "seen" : "not seen", children, now);
        std::fflush(stdout);
    }
    ZT::TOOLS::countDiskWaits(true);
    if (exitFromLoop) std::exit(0);
    return 0;
}
