/*
 * Resizes a scope's element list through its unit and turns failed lookups into exceptions.
 * Initialize must come first, since resizing calls the unit it stores.
 */
#include "AUScope_AUSDK.h"

#include "AUBase_AUSDK.h"

void AUScope::Initialize(AUBase* unit, AudioUnitScope scope, UInt32 numElements) {
    mUnit = unit;
    mScope = scope;
    mElements.clear();
    SetNumberOfElements(numElements);
}

void AUScope::SetNumberOfElements(UInt32 n) {
    if (n < mElements.size()) {
        mElements.resize(n);
    } else {
        // Each new element gets the current size as its index: growing from 2 to 4 creates 2 and
        // 3.
        mElements.reserve(n);
        while (mElements.size() < n) mElements.emplace_back(mUnit->CreateElement(mScope, UInt32(mElements.size())));
    }
    mUnit->ShapeChanged();
}

AUElement* AUScope::SafeGetElement(UInt32 i) const {
    AUElement* e = GetElement(i);
    if (!e) throw CAXException("element", kAudioUnitErr_InvalidElement);
    return e;
}

AUIOElement* AUScope::GetIOElement(UInt32 i) const {
    AUIOElement* io = SafeGetElement(i)->AsIOElement();
    if (!io) throw CAXException("element", kAudioUnitErr_InvalidElement);
    return io;
}
