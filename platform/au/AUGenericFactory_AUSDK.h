#pragma once
// A factory function for any unit class: the block is the plug-in instance head followed by
// storage for one Implementor, made with the C allocator and freed by the close routine.
// The description the host passes is kept for the instances the factory makes.
#include <cstdlib>
#include <new>

#include "AUBaseLookup_AUSDK.h"
#include "ComponentBase_AUSDK.h"

template <class Implementor, class LookupClass = AUBaseLookup>
class AUGenericFactory {
public:
    static AudioComponentPlugInInterface* Factory(const AudioComponentDescription* inDesc) {
        static_assert(alignof(Implementor) <= 16);
        if (inDesc) s_description = *inDesc, s_bHaveDescription = true;
        void* block = std::malloc(offsetof(AudioComponentPlugInInstance, mInstanceStorage) + sizeof(Implementor));
        if (!block) return nullptr;
        auto* acpi = static_cast<AudioComponentPlugInInstance*>(block);
        acpi->mPlugInInterface.Open = ComponentBase::AP_Open;
        acpi->mPlugInInterface.Close = ComponentBase::AP_Close;
        acpi->mPlugInInterface.Lookup = LookupClass::Lookup;
        acpi->mPlugInInterface.reserved = nullptr;
        acpi->mConstruct = Construct;
        acpi->mDestruct = Destruct;
        acpi->mPad[0] = acpi->mPad[1] = nullptr;
        return &acpi->mPlugInInterface;
    }

private:
    static ComponentBase* Construct(void* memory, AudioComponentInstance instance) {
        auto* unit = new (memory) Implementor(instance);
        if (s_bHaveDescription) unit->SetComponentDescription(s_description);
        return unit;
    }
    static void Destruct(void* memory) { static_cast<Implementor*>(memory)->~Implementor(); }

    static inline AudioComponentDescription s_description{};
    static inline bool s_bHaveDescription = false;
};
