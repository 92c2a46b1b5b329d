/*
 * Fills the control's rectangle with one colour, and keeps that colour in a versioned record
 * behind the base control's own.
 */
#include "ShadeAreaControl_TGK.h"

#include <algorithm>
#include <climits>

#include "Assertion_GP.h"
#include "ResourceEntry_TGK.h"

namespace ZT::TGK {

void ShadeAreaControl::onDraw(UIA::Picture& picture)
{
    const GP::Rect& r = getPosition();
    // In 64 bits: the rectangle may come from a resource.
    auto size = [](int32_t from, int32_t to) { return int32_t(std::min<int64_t>(int64_t(to) - from, INT32_MAX)); };
    // The extents are capped at INT32_MAX: from -2000000000 to 2000000000 the difference is
    // 4000000000, which a 32-bit subtraction could not hold.
    picture.fillArea(r.left, r.top, size(r.left, r.right), size(r.top, r.bottom), m_iColour);
}

bool ShadeAreaControl::read(GP::Stream& stream)
{
    if (!Control::read(stream))
        return false;
    const uint32_t version = stream.readU32();
    ZT_ASSERT_MSG(version <= kRecordVersion, "Invalid ShadeArea control resource version!");
    // Version 0 is refused before the colour is touched, so the current one stays.
    if (version == 0)
        return false;
    m_iColour = stream.readU32();
    return DETAIL::isStreamGood(stream);
}

bool ShadeAreaControl::write(GP::Stream& stream)
{
    if (!Control::write(stream))
        return false;
    stream.writeU32(kRecordVersion);
    stream.writeU32(m_iColour);
    return DETAIL::isStreamGood(stream);
}

}  // namespace ZT::TGK
