/*
 * Keeps a bank's presets as keyed children and stores nothing of its own beyond the frame. New
 * presets, whether passed in or made by createPreset, go through appendChildItem, which checks the
 * class and picks the key.
 */
#include "PresetContainer_SOUND.h"

#include "ChildKeys_SOUND.h"
#include "ClassFrame_SOUND.h"
#include "ItemTypes_SOUND.h"
#include "NewChild_SOUND.h"
#include "Preset_SOUND.h"
#include "Stream_GP.h"

namespace ZT::SOUND {

using ZT::GP::Stream;

PresetContainer::PresetContainer() = default;
PresetContainer::PresetContainer(const PresetContainer& other) = default;
PresetContainer::~PresetContainer() = default;

uint32_t PresetContainer::getItemID() const
{
    return eItemIDPresetContainer;
}

std::unique_ptr<Item> PresetContainer::clone() const
{
    return std::make_unique<PresetContainer>(*this);
}

void PresetContainer::exportProperties(Properties&) const {}

void PresetContainer::importProperties(const Properties&) {}

bool PresetContainer::appendChildItem(Item* child)
{
    if (child == nullptr || !child->isDerivedFrom(eItemIDPreset, kDomainZTSD))
        return false;
    // Gaps are filled first: with keys 100, 101 and 103 taken, the new preset gets 102. Without a
    // free key nothing is inserted and the caller still owns the child.
    const auto key = DETAIL::firstFreeKey(getChildren(), DETAIL::kFirstListKey);
    return key && insertChildItem(*key, child);
}

uint32_t PresetContainer::getNumPresets() const
{
    return getNumChildItems();
}

Preset* PresetContainer::createPreset()
{
    return DETAIL::appendNewChild<Preset>(*this, eItemIDPreset);
}

ResultType PresetContainer::writeItem(Stream& stream, WriteContext& ctx) const
{
    DETAIL::ClassFrameWriter frame(stream, eItemIDPresetContainer);
    return frame.writeItemFrame(*this, ctx);
}

ResultType PresetContainer::readItem(Stream& stream, ReadContext& ctx)
{
    DETAIL::ClassFrameReader frame(stream, ctx);
    // The 4 is the data version alone, as no fields follow it.
    return frame.readItemFrame(*this, 4);
}

}  // namespace ZT::SOUND
