/*
 * Keeps a list of banks and one word that is read and written back as it stands. Banks enter
 * through appendChildItem, which checks their type and picks the key, while createBank leaves
 * making and appending to a shared helper. The word follows Item's nested frame in both
 * directions.
 */
#include "BankContainer_SOUND.h"

#include "Bank_SOUND.h"
#include "ChildKeys_SOUND.h"
#include "ClassFrame_SOUND.h"
#include "ItemTypes_SOUND.h"
#include "NewChild_SOUND.h"
#include "Stream_GP.h"

namespace ZT::SOUND {

using ZT::GP::Stream;

BankContainer::BankContainer() = default;
BankContainer::BankContainer(const BankContainer& other) = default;
BankContainer::~BankContainer() = default;

uint32_t BankContainer::getItemID() const
{
    return eItemIDBankContainer;
}

std::unique_ptr<Item> BankContainer::clone() const
{
    return std::make_unique<BankContainer>(*this);
}

void BankContainer::exportProperties(Properties&) const {}

void BankContainer::importProperties(const Properties&) {}

bool BankContainer::appendChildItem(Item* child)
{
    if (child == nullptr || !child->isDerivedFrom(eItemIDBank, kDomainZTSD))
        return false;
    const auto key = DETAIL::firstFreeKey(getChildren(), DETAIL::kFirstListKey);
    // The key is empty when none is free, and the test then stops before it is dereferenced. With
    // 100 and 101 taken, the new bank gets 102.
    return key && insertChildItem(*key, child);
}

Bank* BankContainer::createBank()
{
    return DETAIL::appendNewChild<Bank>(*this, eItemIDBank);
}

ResultType BankContainer::writeItem(Stream& stream, WriteContext& ctx) const
{
    DETAIL::ClassFrameWriter frame(stream, eItemIDBankContainer);
    const ResultType base = frame.writeItemFrame(*this, ctx);
    if (!base)
        return base;
    stream.writeU32(m_uContainerWord);
    return ResultType::eOk;
}

ResultType BankContainer::readItem(Stream& stream, ReadContext& ctx)
{
    DETAIL::ClassFrameReader frame(stream, ctx);
    const ResultType result = frame.readItemFrame(*this, 8);
    if (!result)
        return result;
    // Reached only after the frame was accepted, so a failed read keeps the previous word.
    m_uContainerWord = stream.readU32();
    return ResultType::eOk;
}

}  // namespace ZT::SOUND
