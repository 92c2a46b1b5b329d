// The default list's resource record: written as version 12; versions 9 to 11 read in their own
// layout; any other version refused without reading further.
#include "ListControlDefImpl_TGK.h"
#include "ResourceEntry_TGK.h"

namespace ZT::TGK::DETAIL {

// Control's part goes first and the version follows it. The fields must stay in the order read()
// takes them. Raising kRecordVersion sends the present layout into readLegacy, which treats every
// number but 11 as the older form.
bool ListControlDefImpl::write(GP::Stream& stream)
{
    if (!Control::write(stream))
        return false;
    stream.writeU32(kRecordVersion);
    m_headerItem.write(stream);
    stream.writeBoolean(m_bHasHeader);
    m_listItem.write(stream);
    stream.writeBoolean(m_bStoredFlag);
    stream.writeU32(m_iStoredColour);
    m_background.write(stream);
    stream.writeS32(m_iSelectionMode);
    stream.writeS32(m_iDefColWidth);
    stream.writeS32(m_iColumnSpacing);
    stream.writeBoolean(m_bColumnsSortable);
    stream.writeS32(m_iStoredNumber);
    stream.writeS32(m_iLineSpacing);
    stream.writeU32(m_iIconStrip1ID);
    stream.writeU32(m_iIconStrip2ID);
    stream.writeS32(m_iIconGap);
    ScrollablePane::write(stream);
    // Single writes are not checked; the stream's state at the end answers for them.
    return isStreamGood(stream);
}

bool ListControlDefImpl::read(GP::Stream& stream)
{
    if (!Control::read(stream))
        return false;
    const uint32_t version = stream.readU32();
    // A refused version leaves before any list field or look is touched, though Control's part has
    // already been read.
    if (version < 9 || version > kRecordVersion)
        return false;
    // What the looks hold goes back first: the record names new ids.
    const bool attached = m_bLooksAcquired;
    releaseLooks();
    bool good;
    if (version == kRecordVersion) {
        m_headerItem.read(stream);
        m_bHasHeader = stream.readBoolean();
        m_listItem.read(stream);
        m_bStoredFlag = stream.readBoolean();
        m_iStoredColour = stream.readU32();
        m_background.read(stream);
        m_iSelectionMode = stream.readS32();
        m_iDefColWidth = stream.readS32();
        m_iColumnSpacing = stream.readS32();
        m_bColumnsSortable = stream.readBoolean();
        m_iStoredNumber = stream.readS32();
        m_iLineSpacing = stream.readS32();
        m_iIconStrip1ID = stream.readU32();
        m_iIconStrip2ID = stream.readU32();
        m_iIconGap = stream.readS32();
        ScrollablePane::read(stream);
        good = isStreamGood(stream);
    } else {
        good = readLegacy(stream, version);
    }
    // The looks come back even after a failed read, but only if they were held before; otherwise
    // onInit acquires them under the new ids.
    if (attached)
        acquireLooks();
    recalcLayout();
    invalidate(0);
    return good;
}

// The legacy layouts carry no header flag, default column width, stored number or pane record, so
// those keep what they held.
bool ListControlDefImpl::readLegacy(GP::Stream& stream, uint32_t version)
{
    m_headerItem.read(stream);
    if (version == 11) {
        m_listItem.read(stream);
    } else {
        // Versions 9 and 10 hold a plain text item, so its selectable settings are reset. The two
        // highlight settings stay as set here; the selection colour and its over-content flag are
        // read further down.
        m_listItem.TextPanelItem::read(stream);
        m_listItem.setSelectionColour(0);
        m_listItem.setHighlightColour(0);
        m_listItem.setSelectionOverContent(false);
        m_listItem.setHighlightOverContent(false);
    }
    m_iSelectionMode = stream.readS32();
    m_iColumnSpacing = stream.readS32();
    m_iLineSpacing = stream.readS32();
    m_iIconGap = stream.readS32();
    const uint32_t background = stream.readU32();
    if (background != m_background.getColour()) {
        m_background.setColour(background);
        invalidate(0);
    }
    // Zero alpha means no background: 0x00B0B0B0 switches its drawing off, 0xFFB0B0B0 leaves the
    // mode as it was.
    if (background <= 0x00FFFFFF && m_background.getDrawMode() != PanelItem::eNone)
        m_background.setDrawMode(PanelItem::eNone);
    const uint32_t bars = stream.readU32();
    for (size_t i : {kHorzHandle, kVertHandle, kHorzButton1, kHorzButton2, kVertButton1, kVertButton2, kHorzExtra1,
                     kHorzExtra2, kVertExtra1, kVertExtra2})
        m_items[i].setColour(bars);
    // In version 11 this replaces the selection colour that the item record brought.
    m_listItem.setSelectionColour(stream.readU32());
    invalidate(0);
    // Two numbers are read and dropped to keep the stream in step with the fields after them.
    stream.readU32();
    stream.readU32();
    m_bStoredFlag = stream.readBoolean();
    m_iStoredColour = stream.readU32();
    m_iIconStrip1ID = stream.readU32();
    m_iIconStrip2ID = stream.readU32();
    setSortColumns(stream.readBoolean());
    m_listItem.setSelectionOverContent(stream.readBoolean());
    invalidate(0);
    updateDefaultRowHeight();
    return isStreamGood(stream);
}

}  // namespace ZT::TGK::DETAIL
