#pragma once
// The Component Manager's side of a legacy component instance: the host's handle points at the
// host's record of the instance, whose first word is the storage the component keeps there.
#include "AUComponent_COREAUDIO.h"

struct ComponentInstanceRecord {
    void* storage;
};

inline void SetComponentInstanceStorage(AudioComponentInstance instance, void* storage) {
    if (instance) reinterpret_cast<ComponentInstanceRecord*>(instance)->storage = storage;
}

inline void* GetComponentInstanceStorage(AudioComponentInstance instance) {
    return instance ? reinterpret_cast<ComponentInstanceRecord*>(instance)->storage : nullptr;
}
