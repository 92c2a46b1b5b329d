#pragma once
// A non-owning handle on a preset item of a repository; invalid when default-constructed.
#include "ItemHandle_SOUND.h"

namespace ZT::SOUND {

class Preset;

class HPreset : public HItem {
public:
    HPreset() = default;
    explicit HPreset(Preset* preset);
    // Valid only when the item derives from the preset class.
    explicit HPreset(const HItem& item);

    Preset* getPreset() const;
    Item* get() const { return getItem(); }
};

}  // namespace ZT::SOUND
