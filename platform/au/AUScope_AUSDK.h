#pragma once
// The elements of one scope, created through the unit's CreateElement and owned here.
#include <memory>
#include <vector>

#include "AUElement_AUSDK.h"

class AUIOElement;

class AUScope {
public:
    AUScope() = default;
    AUScope(const AUScope&) = delete;
    AUScope& operator=(const AUScope&) = delete;

    void Initialize(AUBase* unit, AudioUnitScope scope, UInt32 numElements);
    AudioUnitScope GetScope() const { return mScope; }
    UInt32 GetNumberOfElements() const { return UInt32(mElements.size()); }
    // Main thread: creates or deletes elements at the end, and has the unit publish its shape.
    void SetNumberOfElements(UInt32 n);
    // Null when absent.
    AUElement* GetElement(UInt32 i) const { return i < mElements.size() ? mElements[i].get() : nullptr; }
    // Throws kAudioUnitErr_InvalidElement when absent (or, for the I/O form, not a bus).
    AUElement* SafeGetElement(UInt32 i) const;
    AUIOElement* GetIOElement(UInt32 i) const;

private:
    AUBase* mUnit = nullptr;
    AudioUnitScope mScope = 0;
    std::vector<std::unique_ptr<AUElement>> mElements;
};
