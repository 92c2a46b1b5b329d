// The exported entry points of a VST 2 bundle and the module object's construction at load.
#include "AppEvents_EFK.h"
#include "AppModule_EFK.h"
#include "Application_UIA.h"
#include "CurrentDSOHandle_GP.h"
#include "EventTarget_UIA.h"
#include "PlugIn_EFK.h"
#include "SharedEventLoop_EFK.h"
#include "ProductConfig_EFK.h"
#include "StartupComponent_EFK.h"
#include "PlugInWindowSystem_LINUX.h"
#include "WindowSystem_LINUX.h"

namespace ZT::EFK::APP {

namespace {

// Constructing the module at load makes it the platform layer's current module. The window
// system is made first, so that it is destroyed after the module, whatever the module leaves.
struct ModuleAtLoad {
    ModuleAtLoad() {
        ZT::WINSYS::installPlugInWindowSystem();
        theAppModule = &AppModule::getInstance();
    }
} s_moduleAtLoad;

// A host owns the main loop and lends it only through its calls: whatever the application has
// ready (timers, posts) runs after each dispatcher call the host makes on its main thread. The
// idles poll the window system too; other calls look at the loop only when work waits in it,
// since a host may make them for every block.
void runReadyMainLoopWork(VstInt32 opcode) {
    if (opcode == effClose || opcode == effIdle || opcode == effEditIdle) return;  // gone, or run already
    SharedEventLoop::pumpWhenReady();
}

// Opcodes that make, drive or remove an editor's windows and timers in the shared loop.
bool touchesEventLoop(VstInt32 opcode) {
    switch (opcode) {
        case effEditGetRect:
        case effEditOpen:
        case effEditClose:
        case effEditIdle:
        case effIdle:
        case effEditKeyDown:
        case effEditKeyUp:
        case effSetEditKnobMode: return true;
        default: return false;
    }
}

}  // namespace

AEffect* StartupComponent::createInstance(audioMasterCallback host, uint32_t uniqueId, uint32_t numInputs,
                                          uint32_t numOutputs) {
    try {
        if (s_bImageEnded.load()) return nullptr;
        if (!host || host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.f) == 0) return nullptr;
        // Two first instances on two threads start the module once; a last close on another
        // thread cannot shut it down in between.
        std::lock_guard<std::recursive_mutex> lock(SharedEventLoop::lock());
        if (s_iInstanceCount == 0) {
            bool started = false;
            try {
                started = ZT::UIA::DETAIL::AppModuleStartup::init();
            } catch (...) {
                started = false;
            }
            if (!started) {
                // The module has undone its own steps; this also clears what the platform
                // layer's part of the start-up left.
                ZT::UIA::DETAIL::AppModuleStartup::deInit();
                ZT::GP::releaseCurrentDSOHandle();
                return nullptr;
            }
        }
        ++s_iInstanceCount;

        CreatePlugInEventData record;
        record.hostCallback = host;
        record.uniqueId = uniqueId;
        record.numInputs = numInputs;
        record.numOutputs = numOutputs;
        bool created = false;
        try {
            ZT::UIA::AppModule* module = ZT::UIA::AppModule::getCurrentModule();
            auto* target = module ? dynamic_cast<ZT::UIA::EventTarget*>(module->getApplication()) : nullptr;
            created = target && target->sendEvent(kEventCreatePlugIn, &record);
        } catch (...) {
            created = false;
        }
        if (!created || !record.plugIn) {
            closeOne();
            return nullptr;
        }
        AEffect* effect = record.plugIn->getAeffect();
        if (s_pOldDispatcher.load() != effect->dispatcher) s_pOldDispatcher.store(effect->dispatcher);
        effect->dispatcher = &StartupComponent::myDispatcher;
        return effect;
    } catch (...) {
        return nullptr;
    }
}

void StartupComponent::closeOne() {
    try {
        if (s_iInstanceCount == 1) ZT::UIA::DETAIL::AppModuleStartup::deInit();
    } catch (...) {
    }
    if (s_iInstanceCount > 0) --s_iInstanceCount;
    // The cached bundle goes with the last instance only: the others, on other threads, may be
    // reading it.
    if (s_iInstanceCount == 0) ZT::GP::releaseCurrentDSOHandle();
}

VstIntPtr StartupComponent::myDispatcher(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                         void* ptr, float opt) {
    if (s_bImageEnded.load()) {
        // A host closing late (from its own exit handlers): the instance cannot be shut down
        // any more, so it is kept as it is; every other call does nothing.
        if (opcode == effClose && effect && s_iLateClosed < s_lateClosed.size()) s_lateClosed[s_iLateClosed++] = effect;
        return 0;
    }
    VstIntPtr result = 0;
    const AEffectDispatcherProc adapter = s_pOldDispatcher.load();
    std::unique_lock<std::recursive_mutex> lock(SharedEventLoop::lock(), std::defer_lock);
    if (opcode == effIdle || opcode == effEditIdle) {
        // An idle never waits for another thread's work on the loop (an instance or an editor
        // being made): it is left out, and the host's next idle runs.
        if (!lock.try_lock()) return 1;
    } else if (opcode == effClose || touchesEventLoop(opcode)) {
        lock.lock();
    }
    if (opcode == effEditOpen || opcode == effEditIdle) SharedEventLoop::adoptCallingThread();
    try {
        if (adapter) result = adapter(effect, opcode, index, value, ptr, opt);
    } catch (...) {
        result = 0;
    }
    if (opcode == effClose) {
        closeOne();
        return result;
    }
    if (lock.owns_lock()) lock.unlock();
    try {
        runReadyMainLoopWork(opcode);
    } catch (...) {
    }
    return result;
}

}  // namespace ZT::EFK::APP

#define ZT_EXPORT extern "C" __attribute__((visibility("default")))

ZT_EXPORT AEffect* ZTCreatePlugInInstance(audioMasterCallback host, uint32_t uniqueId, uint32_t numInputs,
                                          uint32_t numOutputs) {
    return ZT::EFK::APP::StartupComponent::createInstance(host, uniqueId, numInputs, numOutputs);
}

ZT_EXPORT AEffect* VSTPluginMain(audioMasterCallback host) {
    try {
        const ZT::EFK::APP::ProductConfig& product = ZT::EFK::APP::getProductConfig();
        return ZT::EFK::APP::StartupComponent::createInstance(host, product.uniqueId, product.numInputs,
                                                              product.numOutputs);
    } catch (...) {
        return nullptr;
    }
}
