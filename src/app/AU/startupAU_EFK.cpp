// The exported entry points of an Audio Unit bundle, the factory block's construct and destruct
// routines, and the module object's construction at load. No exception leaves an entry.
#include <cstdlib>
#include <new>
#include <set>

#include "AppEventsAU_EFK.h"
#include "AppModule_EFK.h"
#include "Application_UIA.h"
#include "ApplicationEvents_EFK.h"
#include "AUBaseLookup_AUSDK.h"
#include "Components_COREAUDIO.h"
#include "EntryTrace_EFK.h"
#include "EventTarget_UIA.h"
#include "InstanceRegistry_EFK.h"
#include "PlugInAU_EFK.h"
#include "PlugInWindowSystem_LINUX.h"
#include "StartupComponentAU_EFK.h"
#include "WindowSystem_LINUX.h"

namespace ZT::AU {

namespace {

constexpr OSType kType = 'a' << 24 | 'u' << 16 | 'f' << 8 | 'x';
constexpr OSType kSubtype = 'Z' << 24 | 't' << 16 | '$' << 8 | '7';
constexpr OSStatus kCouldNotOpen = -193;

using ZT::EFK::APP::StartupComponent;

// Constructing the module at load makes it the platform layer's current module. The window
// system is made first, so that it is destroyed after the module, whatever the module leaves.
struct ModuleAtLoad {
    ModuleAtLoad() {
        ZT::WINSYS::installPlugInWindowSystem();
        ZT::EFK::APP::theAppModule = &ZT::EFK::APP::AppModule::getInstance();
    }
} s_moduleAtLoad;

// Live instances of this module, for the view: only they are trusted behind an interface
// address a host hands over.
std::set<const void*>& liveInstances() {
    static std::set<const void*> s_live;
    return s_live;
}

ZT::UIA::EventTarget* application() {
    ZT::UIA::AppModule* module = ZT::UIA::AppModule::getCurrentModule();
    return module ? dynamic_cast<ZT::UIA::EventTarget*>(module->getApplication()) : nullptr;
}

bool send(uint32_t id, ZT::UIA::EventData* record) {
    ZT::UIA::EventTarget* app = application();
    return app && app->sendEvent(id, record);
}

// The instance as the application made it: its Audio Unit interface, or null.
ZT::AB::InterfaceAU* createInstance(AudioComponentInstance ci, bool inPlace, void* storage) {
    InstanceCreateData record;
    record.componentInstance = ci;
    record.type = kType;
    record.subtype = kSubtype;
    record.constructInPlace = inPlace;
    record.storage = storage;
    if (!send(kEventCreateInstance, &record) || !record.instance) return nullptr;
    return static_cast<ZT::AB::InterfaceAU*>(record.instance);
}

void registerInstance(ZT::AB::InterfaceAU* unit) {
    unit->PostConstructor();
    liveInstances().insert(unit);
    ApplicationEvents::registerListener(unit, &StartupComponent::shutdown, ApplicationEvents::eWillTerminate);
}

template <OSType Type>
struct ZTAudioUnitFactoryImpl {
    static ComponentBase* Construct(void* storage, AudioComponentInstance ci) {
        ZT::AB::InterfaceAU* unit = createInstance(ci, true, storage);
        if (!unit) {
            // The factory counted this instance; the open fails and no close follows.
            StartupComponent::closeOne();
            throw OSStatus(kCouldNotOpen);
        }
        registerInstance(unit);
        return unit;
    }

    static void Destruct(void* storage) {
        ApplicationEvents::unregisterListener(storage, ApplicationEvents::eNone);
        liveInstances().erase(storage);
        InstanceDestroyData record;
        record.instance = storage;
        record.deleteInstance = false;
        // The module lives while this instance is counted, so the application answers; should
        // it not, the object is still destroyed in place.
        if (!send(kEventDestroyInstance, &record))
            static_cast<ZT::EFK::APP::PlugIn*>(static_cast<ZT::AB::InterfaceAU*>(storage))->~PlugIn();
        StartupComponent::closeOne();
    }
};

template <OSType Type>
OSStatus ZTAudioUnitEntryImpl(ComponentParameters* params, ZT::AB::InterfaceAU* storage) {
    if (!params) return kAudio_ParamError;
    switch (params->what) {
        case kComponentOpenSelect: {
            if (!StartupComponent::openOne()) return kCouldNotOpen;
            const auto ci = reinterpret_cast<AudioComponentInstance>(params->params[0]);
            ZT::AB::InterfaceAU* unit = nullptr;
            try {
                unit = createInstance(ci, false, nullptr);
            } catch (...) {
                unit = nullptr;
            }
            if (!unit) {
                StartupComponent::closeOne();
                return kCouldNotOpen;
            }
            SetComponentInstanceStorage(ci, unit);
            registerInstance(unit);
            return noErr;
        }
        case kComponentCloseSelect: {
            ApplicationEvents::unregisterListener(storage, ApplicationEvents::eNone);
            liveInstances().erase(storage);
            const OSStatus status = MusicDeviceBase::ComponentEntryDispatch(params, storage);
            if (storage) StartupComponent::closeOne();
            return status;
        }
        default: return MusicDeviceBase::ComponentEntryDispatch(params, storage);
    }
}

}  // namespace

bool isLiveInstance(const void* unit) { return unit && liveInstances().count(unit) != 0; }

}  // namespace ZT::AU

#define ZT_EXPORT extern "C" __attribute__((visibility("default")))

ZT_EXPORT AudioComponentPlugInInterface* ZTAudioUnitEffectFactory(const AudioComponentDescription*) {
    using namespace ZT::AU;
    try {
        if (!StartupComponent::openOne()) return nullptr;
        if (s_uSizeOfPlugInClass == 0) {
            StartupComponent::closeOne();
            return nullptr;
        }
        void* block = std::malloc(offsetof(AudioComponentPlugInInstance, mInstanceStorage) + s_uSizeOfPlugInClass);
        if (!block) {
            StartupComponent::closeOne();
            return nullptr;
        }
        auto* acpi = static_cast<AudioComponentPlugInInstance*>(block);
        acpi->mPlugInInterface.Open = ComponentBase::AP_Open;
        acpi->mPlugInInterface.Close = ComponentBase::AP_Close;
        acpi->mPlugInInterface.Lookup = AUBaseLookup::Lookup;
        acpi->mPlugInInterface.reserved = nullptr;
        acpi->mConstruct = ZTAudioUnitFactoryImpl<kType>::Construct;
        acpi->mDestruct = ZTAudioUnitFactoryImpl<kType>::Destruct;
        acpi->mPad[0] = acpi->mPad[1] = nullptr;
        return &acpi->mPlugInInterface;
    } catch (...) {
        return nullptr;
    }
}

ZT_EXPORT OSStatus ZTAudioUnitEffectEntry(ComponentParameters* params, ZT::AB::InterfaceAU* storage) {
    ZT::AU::traceEntryCall(params);
    try {
        return ZT::AU::ZTAudioUnitEntryImpl<ZT::AU::kType>(params, storage);
    } catch (...) {
        return StatusOfCurrentException();
    }
}
