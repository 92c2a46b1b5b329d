#pragma once
// What the small test hosts that time or end a plug-in share: a host callback that answers only
// its version, the sample rate, the block size and its names, and the module of a bundle.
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

}  // namespace ZT::TOOLS
