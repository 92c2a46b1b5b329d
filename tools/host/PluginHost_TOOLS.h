#pragma once
// The repository's own VST 2 host: loads a bundle's module with dlopen, calls its entry point
// with this host's callback and drives its instances, exactly as a host application does.
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "AEffect_VST2.h"

namespace ZT::TOOLS {

class PluginHost {
public:
    struct Options {
        VstIntPtr versionAnswer = kVstVersion;  // answer to audioMasterVersion; 0: no VST 2 host
        std::string productString = "ZTHOST";
        std::string vendorString = "Velmora Audioworks";
        VstInt32 vendorVersion = 1;
        float sampleRate = 44100.f;
        VstInt32 blockSize = 512;
    };

    // One host object at a time receives the callbacks of the plug-ins it loaded: the last one
    // made, or that created an instance, or made current.
    explicit PluginHost(Options options);
    PluginHost() : PluginHost(Options()) {}
    ~PluginHost();  // closes open instances, unloads the module
    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;

    // A bundle folder (<Name>.vst) or the module file itself. False with a reason on failure.
    bool load(const std::string& path, std::string& error);
    bool isLoaded() const { return m_pModule != nullptr; }
    const std::string& modulePath() const { return m_modulePath; }

    // Through VSTPluginMain; null when the plug-in made none. A created instance is opened and
    // set up with the host's sample rate and block size.
    AEffect* createInstance();
    // Through ZTCreatePlugInInstance with the host's own channel counts.
    AEffect* createInstance(uint32_t uniqueId, uint32_t numInputs, uint32_t numOutputs);
    // Sends the close opcode; the plug-in deletes the instance.
    void closeInstance(AEffect* effect);
    size_t openInstanceCount() const { return m_instances.size(); }

    // This host receives the callbacks from now on (several hosts running their plug-ins in turn).
    void makeCurrent();

    // Any exported symbol of the loaded module, or null.
    void* findSymbol(const char* name) const;

    Options& options() { return m_options; }
    // Opcodes the plug-ins sent to the host callback, in order.
    const std::vector<VstInt32>& callbackLog() const { return m_callbackLog; }

    // A parameter automation call: audioMasterAutomate with its value, or an edit gesture's
    // begin or end (audioMasterBeginEdit, audioMasterEndEdit).
    struct Automation {
        VstInt32 opcode = 0;
        VstInt32 index = 0;
        float value = 0.f;
    };
    // The automation calls received since the last take, in order.
    std::vector<Automation> takeAutomation() {
        std::lock_guard<std::mutex> lock(m_logMutex);
        return std::exchange(m_automation, {});
    }

    // Path of the module inside a bundle folder (<Name>.vst/Contents/x86_64-linux/<Name>.so).
    static std::string moduleInBundle(const std::string& bundlePath);

private:
    static VstIntPtr hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                  float opt);
    VstIntPtr answer(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);
    AEffect* adopt(AEffect* effect);

    Options m_options;
    void* m_pModule = nullptr;
    std::string m_modulePath;
    std::vector<AEffect*> m_instances;
    // The logs are written from whichever thread calls back (main or audio).
    std::mutex m_logMutex;
    std::vector<VstInt32> m_callbackLog;
    std::vector<Automation> m_automation;
};

}  // namespace ZT::TOOLS
