/*
 * Opens and closes an instance that lives inside its own block, turning exceptions into statuses.
 * Both paths destroy the instance before freeing the block that holds it.
 */
#include "ComponentBase_AUSDK.h"

#include <cstdlib>

OSStatus ComponentBase::AP_Open(void* self, AudioComponentInstance compInstance) {
    if (!self) return kAudio_ParamError;
    auto* acpi = static_cast<AudioComponentPlugInInstance*>(self);
    // Stays null if construction throws, so the cleanup below destroys only an instance that was
    // made.
    ComponentBase* made = nullptr;
    const OSStatus status = CallGuarded([&]() -> OSStatus {
        made = acpi->mConstruct(acpi->mInstanceStorage, compInstance);
        // The lookup methods find the instance at the storage address.
        if (!made || made != FromPlugInInstance(self)) return kAudio_CouldNotOpenComponent;
        made->PostConstructor();
        return noErr;
    });
    if (status != noErr) {
        if (made) CallGuarded([&] { acpi->mDestruct(acpi->mInstanceStorage); return noErr; });
        std::free(self);
    }
    return status;
}

OSStatus ComponentBase::AP_Close(void* self) {
    if (!self) return kAudio_ParamError;
    auto* acpi = static_cast<AudioComponentPlugInInstance*>(self);
    const OSStatus status = CallGuarded([&] {
        FromPlugInInstance(self)->PreDestructor();
        return noErr;
    });
    // Runs even when PreDestructor failed, in a guard of its own so that a throw cannot skip the
    // free; the status returned is PreDestructor's alone.
    CallGuarded([&] {
        acpi->mDestruct(acpi->mInstanceStorage);
        return noErr;
    });
    std::free(self);
    return status;
}
