#pragma once
// Process-wide instance bookkeeping behind the exported entry points. Hosts may create, drive
// and close instances on several threads: the module's start-up and shut-down and the count
// take turns under the lock of the event loop all instances share (SharedEventLoop_EFK.h).
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "AEffect_VST2.h"

namespace ZT::EFK::APP {

class StartupComponent {
public:
    // Starts the module for the first instance, then asks the application for a new instance.
    // Null when the host is no VST 2 host or no instance could be made. Never throws.
    static AEffect* createInstance(audioMasterCallback host, uint32_t uniqueId, uint32_t numInputs,
                                   uint32_t numOutputs);
    // Installed in every AEffect handed out: forwards to the adapter's dispatcher and does the
    // bookkeeping after the close opcode.
    static VstIntPtr myDispatcher(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                  float opt);

    // Instances created and not yet closed; changed under the shared loop's lock.
    static inline std::atomic<int32_t> s_iInstanceCount{0};
    // The adapter's dispatcher; the same for every instance of the bundle.
    static inline std::atomic<AEffectDispatcherProc> s_pOldDispatcher{nullptr};

    // The image's static objects are being destroyed (the process ends, or the host unloads the
    // module): from then on no host call reaches the framework, whose objects are going.
    static void onImageEnd() { s_bImageEnded.store(true); }

private:
    // One instance is gone: the last one shuts the module down. Under the shared loop's lock.
    static void closeOne();

    static inline std::atomic<bool> s_bImageEnded{false};
    // Instances a host closed after the image ended: they can no longer be shut down and stay,
    // unfreed and reachable, until the process is gone.
    static inline std::array<AEffect*, 256> s_lateClosed{};
    static inline size_t s_iLateClosed = 0;
};

}  // namespace ZT::EFK::APP
