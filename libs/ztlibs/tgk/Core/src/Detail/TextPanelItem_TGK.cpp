/*
 * Stores a text panel as a version, the panel part, the text part and four borders. read takes the
 * parts by position, so its order must stay that of write.
 */
#include "TextPanelItem_TGK.h"

#include "Assertion_GP.h"
#include "ResourceEntry_TGK.h"

namespace ZT::TGK::DETAIL {

bool TextPanelItem::read(GP::Stream& stream)
{
    const uint32_t version = stream.readU32();
    ZT_ASSERT_MSG(version <= kVersion, "Invalid TextPanel Item resource version!");
    if (version == 0)
        return isStreamGood(stream);
    PanelItem::read(stream);
    TextItem::read(stream);
    // A version 1 record ends with the text part; reading on would take the borders from whatever
    // follows it.
    if (version == 2) {
        m_iBorderLeft = stream.readS32();
        m_iBorderRight = stream.readS32();
        m_iBorderTop = stream.readS32();
        m_iBorderBottom = stream.readS32();
    }
    return isStreamGood(stream);
}

bool TextPanelItem::write(GP::Stream& stream)
{
    stream.writeU32(kVersion);
    PanelItem::write(stream);
    TextItem::write(stream);
    stream.writeS32(m_iBorderLeft);
    stream.writeS32(m_iBorderRight);
    stream.writeS32(m_iBorderTop);
    stream.writeS32(m_iBorderBottom);
    return isStreamGood(stream);
}

}  // namespace ZT::TGK::DETAIL
