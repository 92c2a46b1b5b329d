#pragma once
// The base of every component instance, and the plug-in instance block a factory returns: the
// plug-in interface table, the construct and destruct routines, then the instance's storage.
// The instance is constructed at the storage address with ComponentBase at its start.
#include <cstddef>

#include "AUComponent_COREAUDIO.h"
#include "CAXException_AUSDK.h"

class ComponentBase;

struct AudioComponentPlugInInstance {
    AudioComponentPlugInInterface mPlugInInterface;
    ComponentBase* (*mConstruct)(void* memory, AudioComponentInstance instance);
    void (*mDestruct)(void* memory);
    void* mPad[2];
    alignas(16) unsigned char mInstanceStorage[16];  // the instance continues past the end
};
static_assert(offsetof(AudioComponentPlugInInstance, mConstruct) == 32);
static_assert(offsetof(AudioComponentPlugInInstance, mInstanceStorage) == 64);

class ComponentBase {
public:
    explicit ComponentBase(AudioComponentInstance instance) : mComponentInstance(instance) {}
    virtual ~ComponentBase() = default;
    ComponentBase(const ComponentBase&) = delete;
    ComponentBase& operator=(const ComponentBase&) = delete;

    // Main thread, right after construction (may be called more than once) and before
    // destruction.
    virtual void PostConstructor() {}
    virtual void PreDestructor() {}
    virtual OSStatus Version() { return 0; }

    // The host's handle, only ever handed back to the host.
    AudioComponentInstance GetComponentInstance() const { return mComponentInstance; }

    // The description the unit was made for (the factory's, when it gave one).
    const AudioComponentDescription& GetComponentDescription() const { return mDescription; }
    void SetComponentDescription(const AudioComponentDescription& d) { mDescription = d; }

    // The plug-in interface's Open: constructs the instance in the block and runs its
    // post-constructor. On failure the block is freed and the status returned (no Close follows).
    static OSStatus AP_Open(void* self, AudioComponentInstance compInstance);
    // The plug-in interface's Close: pre-destructor, destruction, and the block is freed.
    static OSStatus AP_Close(void* self);
    // The instance inside a block the factory made.
    static ComponentBase* FromPlugInInstance(void* self) {
        return reinterpret_cast<ComponentBase*>(static_cast<AudioComponentPlugInInstance*>(self)->mInstanceStorage);
    }

private:
    AudioComponentInstance mComponentInstance;
    AudioComponentDescription mDescription{};
};
