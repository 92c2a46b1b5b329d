// ztthreadload <bundle> [seconds]: loads a VST 2 bundle through VSTPluginMain and drives one
// instance from two threads at once, as a host does: the audio thread runs processReplacing
// without pause while a control thread sets and reads parameters, asks for their texts, selects
// programs and takes and restores chunks. Built with ThreadSanitizer, any report fails the run.
// Exits 0 after the given time (3 s by default), 1 when the bundle cannot be used, 2 when the
// output turned non-finite.
#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "AEffect_VST2.h"

namespace {

// Answers from constants only: the callback is called from both threads.
VstIntPtr hostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float) {
    switch (opcode) {
        case audioMasterVersion: return 2400;
        case audioMasterGetSampleRate: return 44100;
        case audioMasterGetBlockSize: return 256;
        case audioMasterGetProductString:
            if (ptr) std::strcpy(static_cast<char*>(ptr), "ZTHOST");
            return 1;
        case audioMasterGetVendorString:
            if (ptr) std::strcpy(static_cast<char*>(ptr), "Velmora Audioworks");
            return 1;
        case audioMasterGetVendorVersion: return 1;
        default: return 0;
    }
}

std::string moduleOf(const std::string& bundle) {
    const std::filesystem::path p(bundle);
    if (std::filesystem::is_regular_file(p)) return bundle;
    return (p / "Contents" / "x86_64-linux" / (p.stem().string() + ".so")).string();
}

// A private home for the preferences and user folders the bundle may touch.
void redirectFolders() {
    char tmpl[] = "/tmp/ztthreadload.XXXXXX";
    const char* root = ::mkdtemp(tmpl);
    if (!root) return;
    const std::string r(root);
    std::filesystem::create_directories(r + "/Documents");
    ::setenv("HOME", r.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (r + "/.config").c_str(), 1);
    ::setenv("XDG_DOCUMENTS_DIR", (r + "/Documents").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (r + "/.local/share").c_str(), 1);
}

VstIntPtr dispatch(AEffect* e, VstInt32 op, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                   float opt = 0.f) {
    return e->dispatcher(e, op, index, value, ptr, opt);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: ztthreadload <bundle> [seconds]\n");
        return 1;
    }
    const double seconds = argc > 2 ? std::atof(argv[2]) : 3.0;
    redirectFolders();
    void* module = ::dlopen(moduleOf(argv[1]).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "ztthreadload: %s\n", ::dlerror());
        return 1;
    }
    auto entry = reinterpret_cast<VstPluginMainProc>(::dlsym(module, "VSTPluginMain"));
    AEffect* e = entry ? entry(&hostCallback) : nullptr;
    if (!e || e->magic != kEffectMagic) {
        std::fprintf(stderr, "ztthreadload: no instance\n");
        return 1;
    }
    dispatch(e, effOpen);
    dispatch(e, effSetSampleRate, 0, 0, nullptr, 44100.f);
    dispatch(e, effSetBlockSize, 0, 256);
    dispatch(e, effMainsChanged, 0, 1);
    dispatch(e, effStartProcess);

    const int params = e->numParams;
    std::atomic<bool> stop{false};
    std::atomic<bool> nonFinite{false};
    std::atomic<uint64_t> blocks{0};
    std::set<std::string> programNames;  // control thread only

    std::thread audio([&] {
        const int n = 256;
        const size_t ins = size_t(std::max(e->numInputs, 1)), outs = size_t(std::max(e->numOutputs, 1));
        std::vector<std::vector<float>> in(ins, std::vector<float>(size_t(n)));
        std::vector<std::vector<float>> out(outs, std::vector<float>(size_t(n)));
        std::vector<float*> inPtr, outPtr;
        for (auto& c : in) inPtr.push_back(c.data());
        for (auto& c : out) outPtr.push_back(c.data());
        uint64_t t = 0;
        while (!stop.load()) {
            for (int i = 0; i < n; ++i, ++t)
                for (auto& c : in) c[size_t(i)] = 0.5f * float(std::sin(0.05 * double(t)));
            e->processReplacing(e, inPtr.data(), outPtr.data(), n);
            for (auto& c : out)
                for (float v : c)
                    if (!std::isfinite(v)) nonFinite.store(true);
            blocks.fetch_add(1);
        }
    });

    std::thread control([&] {
        uint32_t step = 0;
        std::vector<uint8_t> chunk;
        char text[256];
        while (!stop.load()) {
            ++step;
            const int p = int(step % uint32_t(std::max(params, 1)));
            e->setParameter(e, p, float((step * 37u) % 101u) / 100.f);
            (void)e->getParameter(e, p);
            dispatch(e, effGetParamDisplay, p, 0, text);
            dispatch(e, effGetParamName, p, 0, text);
            if (step % 16 == 0) {
                dispatch(e, effSetProgram, 0, VstIntPtr((step / 16) % 4));
                dispatch(e, effGetProgramName, 0, 0, text);
                programNames.insert(text);
            }
            if (step % 24 == 0) {
                void* data = nullptr;
                const VstIntPtr size = dispatch(e, effGetChunk, 0, 0, &data);
                if (size > 0 && data) chunk.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
            }
            if (step % 24 == 12 && !chunk.empty())
                dispatch(e, effSetChunk, 0, VstIntPtr(chunk.size()), chunk.data());
            if (step % 64 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });

    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    stop.store(true);
    control.join();
    audio.join();

    dispatch(e, effStopProcess);
    dispatch(e, effMainsChanged, 0, 0);
    dispatch(e, effClose);
    ::dlclose(module);
    std::printf("ztthreadload: %llu blocks, %zu program names seen\n", static_cast<unsigned long long>(blocks.load()),
                programNames.size());
    if (nonFinite.load()) {
        std::fprintf(stderr, "ztthreadload: non-finite output\n");
        return 2;
    }
    return 0;
}
