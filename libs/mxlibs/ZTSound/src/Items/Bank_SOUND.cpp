/*
 * Holds a bank's name and one fixed child, the preset container, through which presets are created
 * and appended. The default constructor obtains that container from the current factory, so a
 * factory must be set before banks are built. createPreset and appendPreset look the container up
 * on each call and answer null or false when it is missing.
 */
#include "Bank_SOUND.h"

#include "ClassFrame_SOUND.h"
#include "ItemFactory_SOUND.h"
#include "ItemTypes_SOUND.h"
#include "PresetContainer_SOUND.h"
#include "Preset_SOUND.h"
#include "Properties_SOUND.h"
#include "Stream_GP.h"

namespace ZT::SOUND {

using ZT::GP::Stream;

namespace {

// The constructor inserts the container under this key and both preset methods search for it
// there, so they have to share it.
constexpr uint32_t kKeyPresets = 0;

}  // namespace

Bank::Bank()
{
    ItemFactory* factory = ItemFactory::getInstance();
    if (factory == nullptr)
        return;
    // The unique_ptr owns the container until the insertion succeeds, and release then leaves it
    // to the bank's children. A refused container is deleted here.
    if (std::unique_ptr<Item> presets = factory->createItem(eItemIDPresetContainer, kDomainZTSD))
        if (insertChildItem(kKeyPresets, presets.get()))
            (void)presets.release();
}

// The default constructor does not run for a copy, so no new preset container is requested from
// the factory.
Bank::Bank(const Bank& other) : Item(other), m_strName(other.m_strName) {}

Bank::~Bank() = default;

uint32_t Bank::getItemID() const
{
    return eItemIDBank;
}

std::unique_ptr<Item> Bank::clone() const
{
    return std::make_unique<Bank>(*this);
}

void Bank::exportProperties(Properties& props) const
{
    if (isLoaded())
        props.append("bankname", m_strName);
}

void Bank::importProperties(const Properties& props)
{
    props.getValue("bankname", m_strName);
}

// The preset does not become a direct child of the bank; it is handed on to the preset container.
bool Bank::appendChildItem(Item* child)
{
    if (child == nullptr || !child->isDerivedFrom(eItemIDPreset, kDomainZTSD))
        return false;
    // The test above goes by item ids, this one by the C++ class. Both must hold, because
    // appendPreset needs a real Preset pointer.
    auto* preset = dynamic_cast<Preset*>(child);
    return preset != nullptr && appendPreset(preset);
}

Preset* Bank::createPreset()
{
    // dynamic_cast turns null into null, so a missing child and a child of another class end the
    // same way.
    auto* presets = dynamic_cast<PresetContainer*>(getChildren().findItem(kKeyPresets));
    return presets != nullptr ? presets->createPreset() : nullptr;
}

bool Bank::appendPreset(Preset* preset)
{
    auto* presets = dynamic_cast<PresetContainer*>(getChildren().findItem(kKeyPresets));
    return presets != nullptr && presets->appendChildItem(preset);
}

ResultType Bank::writeItem(Stream& stream, WriteContext& ctx) const
{
    DETAIL::ClassFrameWriter frame(stream, eItemIDBank);
    const ResultType base = frame.writeItemFrame(*this, ctx);
    if (!base)
        return base;
    stream.writeWString(m_strName);
    return ResultType::eOk;
}

ResultType Bank::readItem(Stream& stream, ReadContext& ctx)
{
    DETAIL::ClassFrameReader frame(stream, ctx);
    const ResultType result = frame.readItemFrame(*this, 8);
    if (!result)
        return result;
    return frame.readWString(m_strName) ? ResultType::eOk : ResultType::eFailed;
}

}  // namespace ZT::SOUND
