// ztclosehost: a host that opens one instance of a bundle, runs it for a while and closes it, as
// a host does when the plug-in is taken off a track or a session closes, and times the close; or
// scans, loading and unloading the bundle many times in one process.
//   ztclosehost [--usage-service PORT] [--usage-host NAME] [--close-after MS] [--cycles N]
//               [--run-on MS] <bundle.vst | module.so>
// Each cycle: dlopen, VSTPluginMain, effOpen, set up, resume, some blocks and idles, a wait of
// --close-after milliseconds (0 by default), then effMainsChanged off, effClose and dlclose.
// After the last cycle the host runs on for --run-on milliseconds (0 by default) before it ends,
// as a host does that unloaded a plug-in and goes on with its session.
// Prints one line per cycle, "cycle <i> close <effClose us> unload <dlclose us> mapped <0|1>"
// (whether the module was still loaded after its dlclose), and last
// "disk waits <the calls of fsync and its kin during the closes and unloads>" and
// "total <steady clock of all cycles in us>".
// --usage-service points the usage reporting of test bundles (those exporting
// ZTTestUseUsageService) at https://127.0.0.1:PORT; --usage-host with it (ZTTestUseUsageHost)
// at https://NAME:PORT. Exit status 0 when every cycle made its instance; the plug-ins must add
// nothing to stderr.
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "AEffect_VST2.h"
#include "../host/DiskWaits_TOOLS.h"
#include "../host/PlainHost_TOOLS.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kProduct[] = "CloseHost";
constexpr auto hostCallback = ZT::TOOLS::plainHostCallback<kProduct>;
using ZT::TOOLS::moduleOf;

void run(AEffect* e) {
    e->dispatcher(e, effOpen, 0, 0, nullptr, 0.f);
    e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, 44100.f);
    e->dispatcher(e, effSetBlockSize, 0, 256, nullptr, 0.f);
    e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.f);
    std::vector<std::vector<float>> ins(size_t(e->numInputs), std::vector<float>(256));
    std::vector<std::vector<float>> outs(size_t(e->numOutputs), std::vector<float>(256));
    std::vector<float*> inPtrs, outPtrs;
    for (auto& b : ins) inPtrs.push_back(b.data());
    for (auto& b : outs) outPtrs.push_back(b.data());
    for (int block = 0; block < 8; ++block) {
        for (auto& b : ins)
            for (size_t i = 0; i < b.size(); ++i) b[i] = 0.25f * std::sin(0.03f * float(block * 256 + int(i)));
        e->processReplacing(e, inPtrs.data(), outPtrs.data(), 256);
        e->dispatcher(e, effEditIdle, 0, 0, nullptr, 0.f);
    }
}

long long microseconds(Clock::duration d) { return std::chrono::duration_cast<std::chrono::microseconds>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
    int usagePort = 0;
    std::string usageHost;
    int closeAfterMs = 0;
    int cycles = 1;
    int runOnMs = 0;
    std::string bundle;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--usage-service") && i + 1 < argc) {
            usagePort = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--usage-host") && i + 1 < argc) {
            usageHost = argv[++i];
        } else if (!std::strcmp(argv[i], "--close-after") && i + 1 < argc) {
            closeAfterMs = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--cycles") && i + 1 < argc) {
            cycles = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--run-on") && i + 1 < argc) {
            runOnMs = std::atoi(argv[++i]);
        } else {
            bundle = argv[i];
        }
    }
    if (bundle.empty() || cycles < 1 || closeAfterMs < 0 || runOnMs < 0) {
        std::fprintf(stderr,
                     "usage: ztclosehost [--usage-service PORT] [--usage-host NAME] [--close-after MS] [--cycles N] "
                     "[--run-on MS] <bundle.vst | module.so>\n");
        return 2;
    }
    const std::string path = moduleOf(bundle);
    const Clock::time_point begin = Clock::now();
    for (int cycle = 0; cycle < cycles; ++cycle) {
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            std::fprintf(stderr, "ztclosehost: %s\n", dlerror());
            return 1;
        }
        ZT::TOOLS::pointUsageReporting(module, usagePort, usageHost);
        auto entry = reinterpret_cast<AEffect* (*)(audioMasterCallback)>(dlsym(module, "VSTPluginMain"));
        AEffect* e = entry ? entry(hostCallback) : nullptr;
        if (!e) {
            std::fprintf(stderr, "ztclosehost: no instance from %s\n", bundle.c_str());
            return 1;
        }
        run(e);
        std::this_thread::sleep_for(std::chrono::milliseconds(closeAfterMs));
        const Clock::time_point closing = Clock::now();
        ZT::TOOLS::countDiskWaits(true);
        e->dispatcher(e, effMainsChanged, 0, 0, nullptr, 0.f);
        e->dispatcher(e, effClose, 0, 0, nullptr, 0.f);
        const Clock::time_point closed = Clock::now();
        dlclose(module);
        ZT::TOOLS::countDiskWaits(false);
        const Clock::time_point unloaded = Clock::now();
        void* still = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (still) dlclose(still);
        std::printf("cycle %d close %lld unload %lld mapped %d\n", cycle, microseconds(closed - closing),
                    microseconds(unloaded - closed), still ? 1 : 0);
    }
    std::printf("disk waits %zu\ntotal %lld\n", ZT::TOOLS::diskWaitsCounted(), microseconds(Clock::now() - begin));
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::milliseconds(runOnMs));
    return 0;
}
