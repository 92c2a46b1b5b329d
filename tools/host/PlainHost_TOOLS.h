#pragma once
// What the small test hosts that time or end a plug-in share: a host callback that answers only
// its version, the sample rate, the block size and its names, the module of a bundle, and where
// test bundles send their usage reports.
#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "AEffect_VST2.h"

namespace ZT::TOOLS {

template <const char* Product>
VstIntPtr plainHostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float) {
    switch (opcode) {
        case audioMasterVersion: return 2400;
        case audioMasterGetSampleRate: return 44100;
        case audioMasterGetBlockSize: return 256;
        case audioMasterGetProductString:
            if (ptr) std::strcpy(static_cast<char*>(ptr), Product);
            return 1;
        case audioMasterGetVendorString:
            if (ptr) std::strcpy(static_cast<char*>(ptr), "Test Vendor");
            return 1;
        default: return 0;
    }
}

// A bundle folder names its module; anything else is the module itself.
inline std::string moduleOf(const std::string& path) {
    const std::filesystem::path p(path);
    if (!std::filesystem::is_directory(p)) return path;
    return (p / "Contents" / "x86_64-linux" / (p.stem().string() + ".so")).string();
}

// Points the usage reporting of a test bundle's module (one exporting ZTTestUseUsageService and
// ZTTestUseUsageHost) at https://127.0.0.1:PORT, or at https://HOST:PORT when a host is named;
// nothing when the port is 0 or the module is no test bundle.
inline void pointUsageReporting(void* module, int port, const std::string& host) {
    if (port <= 0) return;
    if (host.empty()) {
        if (auto use = reinterpret_cast<void (*)(unsigned)>(dlsym(module, "ZTTestUseUsageService")))
            use(unsigned(port));
    } else if (auto use = reinterpret_cast<void (*)(const char*, unsigned)>(dlsym(module, "ZTTestUseUsageHost"))) {
        use(host.c_str(), unsigned(port));
    }
}

}  // namespace ZT::TOOLS
