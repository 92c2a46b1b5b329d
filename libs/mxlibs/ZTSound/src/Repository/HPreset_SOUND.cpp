#include "HPreset_SOUND.h"

#include "ItemTypes_SOUND.h"
#include "Preset_SOUND.h"

namespace ZT::SOUND {

HPreset::HPreset(Preset* preset) : HItem(preset) {}

HPreset::HPreset(const HItem& item)
{
    Item* p = item.getItem();
    // The class claim and the object must agree: accessors use it as a Preset.
    if (p != nullptr && p->isDerivedFrom(eItemIDPreset, kDomainZTSD) && dynamic_cast<Preset*>(p) != nullptr)
        m_pItem = p;
}

Preset* HPreset::getPreset() const
{
    return static_cast<Preset*>(m_pItem);  // only ever set from a Preset
}

}  // namespace ZT::SOUND
