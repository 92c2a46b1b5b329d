/*
 * Holds modules as children and stores its own name behind the frame that Item contributes.
 * Appending checks the class here and leaves the choice of key to Item. Writing and reading go
 * through the frame helpers in the same field order, so both must change together.
 */
#include "ModuleBank_SOUND.h"

#include "ClassFrame_SOUND.h"
#include "ItemTypes_SOUND.h"
#include "Stream_GP.h"

namespace ZT::SOUND {

using ZT::GP::Stream;

ModuleBank::ModuleBank() = default;
ModuleBank::ModuleBank(const ModuleBank& other) = default;
ModuleBank::~ModuleBank() = default;

uint32_t ModuleBank::getItemID() const
{
    return eItemIDModuleBank;
}

std::unique_ptr<Item> ModuleBank::clone() const
{
    return std::make_unique<ModuleBank>(*this);
}

void ModuleBank::exportProperties(Properties&) const {}

void ModuleBank::importProperties(const Properties&) {}

bool ModuleBank::appendChildItem(Item* child)
{
    if (child == nullptr || !child->isDerivedFrom(eItemIDModule, kDomainZTSD))
        return false;
    return Item::appendChildItem(child);
}

ResultType ModuleBank::writeItem(Stream& stream, WriteContext& ctx) const
{
    DETAIL::ClassFrameWriter frame(stream, eItemIDModuleBank);
    const ResultType base = frame.writeItemFrame(*this, ctx);
    if (!base)
        return base;
    stream.writeWString(m_strName);
    return ResultType::eOk;
}

ResultType ModuleBank::readItem(Stream& stream, ReadContext& ctx)
{
    DETAIL::ClassFrameReader frame(stream, ctx);
    // The 8 covers the data version and the count in front of the name, 4 bytes each.
    const ResultType result = frame.readItemFrame(*this, 8);
    if (!result)
        return result;
    return frame.readWString(m_strName) ? ResultType::eOk : ResultType::eFailed;
}

}  // namespace ZT::SOUND
