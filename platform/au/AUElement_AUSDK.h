#pragma once
// One element (bus, group, or the global element) of an Audio Unit scope.
#include <string>

#include "AUComponent_COREAUDIO.h"

class AUBase;
class AUIOElement;

class AUElement {
public:
    explicit AUElement(AUBase* audioUnit) : mAudioUnit(audioUnit) {}
    virtual ~AUElement() = default;
    AUElement(const AUElement&) = delete;
    AUElement& operator=(const AUElement&) = delete;

    AUBase* GetAudioUnit() const { return mAudioUnit; }
    // Null unless the element carries audio (input and output buses).
    virtual AUIOElement* AsIOElement() { return nullptr; }
    const std::string& GetName() const { return mName; }
    void SetName(std::string name) { mName = std::move(name); }

protected:
    AUBase* mAudioUnit;

private:
    std::string mName;
};
