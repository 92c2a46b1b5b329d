/*
 * Decides which items a read leaves for later and how many bytes it may still consume. The byte
 * limit is one storage pointer plus one end position. Each ExtentScope saves both, tightens them
 * and puts them back, so nested scopes must end in reverse order of creation.
 */
#include "ReadContext_SOUND.h"

#include <algorithm>

#include "Item_SOUND.h"
#include "StreamEnd_SOUND.h"
#include "Stream_GP.h"

namespace ZT::SOUND {

ReadContext::ReadContext() : m_pItemStreamInfoMap(new ItemStreamInfoMap) {}

ReadContext::ReadContext(const ItemStreamInfoMap& map) : m_pItemStreamInfoMap(new ItemStreamInfoMap(map)) {}

ReadContext::~ReadContext()
{
    if (m_bOwnsMap)
        delete m_pItemStreamInfoMap;
}

bool ReadContext::shouldDefer(const Item& item) const
{
    if (m_uFilterMode != eDeferListed && m_uFilterMode != eDeferUnlisted)
        return false;
    bool derived = false;
    for (const auto& [itemID, domainID] : m_collClasses) {
        if (item.isDerivedFrom(itemID, domainID)) {
            derived = true;
            break;
        }
    }
    // With an empty list, eDeferListed defers nothing and eDeferUnlisted defers every item.
    return m_uFilterMode == eDeferListed ? derived : !derived;
}

int64_t ReadContext::getExtentEnd(ZT::GP::Stream& stream) const
{
    if (m_pExtentStorage != nullptr && m_pExtentStorage == stream.getStorage())
        return m_iExtentEnd;
    return DETAIL::getStreamEnd(stream);
}

uint64_t ReadContext::getRemainingBytes(ZT::GP::Stream& stream) const
{
    const int64_t pos = DETAIL::getStreamPos(stream);
    const int64_t end = getExtentEnd(stream);
    return end > pos ? uint64_t(end - pos) : 0;
}

ReadContext::ExtentScope::ExtentScope(ReadContext& ctx, ZT::GP::Stream& stream, int64_t end)
    : m_ctx(ctx), m_pSavedStorage(ctx.m_pExtentStorage), m_iSavedEnd(ctx.m_iExtentEnd)
{
    // Must be asked before the members change, as it yields the enclosing end: with 100 in force,
    // asking for 150 keeps 100, asking for 60 gives 60.
    const int64_t current = ctx.getExtentEnd(stream);
    ctx.m_pExtentStorage = stream.getStorage();
    ctx.m_iExtentEnd = std::min(current, end);
}

ReadContext::ExtentScope::~ExtentScope()
{
    m_ctx.m_pExtentStorage = m_pSavedStorage;
    m_ctx.m_iExtentEnd = m_iSavedEnd;
}

}  // namespace ZT::SOUND
