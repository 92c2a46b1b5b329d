/*
 * Loads one plug-in module, makes instances through its exported entry points and answers what
 * they ask of the host. An instance goes from the entry point through adopt, which checks, lists
 * and opens it, to closeInstance, which takes it off the list and ends it. Callbacks arrive at a
 * static function and reach the right object through s_pCurrentHost, so that pointer has to be set
 * before any plug-in code runs.
 */
#include "PluginHost_TOOLS.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace ZT::TOOLS {

namespace fs = std::filesystem;

namespace {
// The host whose plug-ins are calling; the binary interface gives the callback no context.
PluginHost* s_pCurrentHost = nullptr;

// Copies at most capacity - 1 bytes and ends them with a zero: with a capacity of 4, "ZTHOST"
// arrives as "ZTH".
void copyText(void* ptr, const std::string& text, size_t capacity) {
    if (!ptr || capacity == 0) return;
    const size_t n = std::min(text.size(), capacity - 1);
    std::memcpy(ptr, text.data(), n);
    static_cast<char*>(ptr)[n] = 0;
}
}  // namespace

PluginHost::PluginHost(Options options) : m_options(std::move(options)) {
    s_pCurrentHost = this;
}

// Instances are closed before dlclose because their dispatcher code lives in the module.
// closeInstance removes the entry it is given, so the loop ends.
PluginHost::~PluginHost() {
    while (!m_instances.empty()) closeInstance(m_instances.back());
    if (m_pModule) dlclose(m_pModule);
    if (s_pCurrentHost == this) s_pCurrentHost = nullptr;
}

std::string PluginHost::moduleInBundle(const std::string& bundlePath) {
    // A path with a trailing slash has an empty filename: for "Gain.vst/" the name comes from the
    // parent path, "Gain.vst", and is "Gain" either way.
    const fs::path bundle(bundlePath);
    const std::string name = bundle.filename().empty() ? bundle.parent_path().stem().string() : bundle.stem().string();
    return (bundle / "Contents" / "x86_64-linux" / (name + ".so")).string();
}

bool PluginHost::load(const std::string& path, std::string& error) {
    if (m_pModule) {
        error = "a module is loaded already";
        return false;
    }
    std::error_code ec;
    // The error_code overloads report a missing or unreadable path as false instead of throwing.
    const std::string module = fs::is_directory(path, ec) ? moduleInBundle(path) : path;
    if (!fs::is_regular_file(module, ec)) {
        error = "no module at " + module;
        return false;
    }
    // dlopen searches the library directories for a name without a slash; an absolute path makes
    // it open exactly this file.
    m_pModule = dlopen(fs::absolute(module).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_pModule) {
        const char* reason = dlerror();
        error = reason ? reason : "dlopen failed";
        return false;
    }
    m_modulePath = module;
    return true;
}

void PluginHost::makeCurrent() {
    s_pCurrentHost = this;
}

void* PluginHost::findSymbol(const char* name) const {
    return m_pModule ? dlsym(m_pModule, name) : nullptr;
}

AEffect* PluginHost::adopt(AEffect* effect) {
    if (!effect) return nullptr;
    if (effect->magic != kEffectMagic) return nullptr;  // not a VST 2 effect: leave it alone
    // Listed before effOpen, so the destructor closes it whatever the caller does with the
    // returned pointer.
    m_instances.push_back(effect);
    effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.f);
    effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, m_options.sampleRate);
    effect->dispatcher(effect, effSetBlockSize, 0, m_options.blockSize, nullptr, 0.f);
    return effect;
}

AEffect* PluginHost::createInstance() {
    auto entry = reinterpret_cast<VstPluginMainProc>(findSymbol("VSTPluginMain"));
    if (!entry) return nullptr;
    // Set before the entry point runs, since a plug-in may already ask for audioMasterVersion
    // while it is being constructed.
    s_pCurrentHost = this;
    return adopt(entry(&PluginHost::hostCallback));
}

AEffect* PluginHost::createInstance(uint32_t uniqueId, uint32_t numInputs, uint32_t numOutputs) {
    using CreateProc = AEffect* (*)(audioMasterCallback, uint32_t, uint32_t, uint32_t);
    auto entry = reinterpret_cast<CreateProc>(findSymbol("ZTCreatePlugInInstance"));
    if (!entry) return nullptr;
    s_pCurrentHost = this;
    return adopt(entry(&PluginHost::hostCallback, uniqueId, numInputs, numOutputs));
}

void PluginHost::closeInstance(AEffect* effect) {
    auto it = std::find(m_instances.begin(), m_instances.end(), effect);
    // Null, an instance of another host or one already closed is not in the list and is left
    // alone.
    if (it == m_instances.end()) return;
    // Taken off the list first: after effClose the plug-in has deleted the instance and the
    // pointer must not be used.
    m_instances.erase(it);
    effect->dispatcher(effect, effMainsChanged, 0, 0, nullptr, 0.f);
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.f);
}

VstIntPtr PluginHost::hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                   float opt) {
    return s_pCurrentHost ? s_pCurrentHost->answer(effect, opcode, index, value, ptr, opt) : 0;
}

VstIntPtr PluginHost::answer(AEffect* /*effect*/, VstInt32 opcode, VstInt32 index, VstIntPtr /*value*/,
                             void* ptr, float opt) {
    {
        // The lock covers only the logging, so it is not held while the answer is worked out.
        std::lock_guard<std::mutex> lock(m_logMutex);
        m_callbackLog.push_back(opcode);
        if (opcode == audioMasterAutomate || opcode == audioMasterBeginEdit || opcode == audioMasterEndEdit)
            m_automation.push_back({opcode, index, opt});
    }
    switch (opcode) {
        case audioMasterVersion: return m_options.versionAnswer;
        // The answer is an integer, so a fractional rate loses its fraction here, while adopt
        // sends the full float.
        case audioMasterGetSampleRate: return VstIntPtr(m_options.sampleRate);
        case audioMasterGetBlockSize: return m_options.blockSize;
        case audioMasterGetVendorString: copyText(ptr, m_options.vendorString, kVstMaxVendorStrLen); return 1;
        case audioMasterGetProductString: copyText(ptr, m_options.productString, kVstMaxProductStrLen); return 1;
        case audioMasterGetVendorVersion: return m_options.vendorVersion;
        default: return 0;
    }
}

}  // namespace ZT::TOOLS
