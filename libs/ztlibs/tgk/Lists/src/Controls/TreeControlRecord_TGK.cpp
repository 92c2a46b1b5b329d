// The "Tree View" record: the tree's settings, its row item, background and pane.
#include "Assertion_GP.h"
#include "Init_TGK.h"
#include "ResourceEntry_TGK.h"
#include "TreeControl_TGK.h"

namespace ZT::TGK {

// Reads nested items that each carry their own version, and those versions decide what follows. A
// text panel version of 0 leaves panel, text and borders as they were, only 2 brings borders, and
// a selection version of 0 ends the read before the selection fonts and colours.
void TreeControl::readRowItem(GP::Stream& stream)
{
    const uint32_t textPanel = stream.readU32();
    ZT_ASSERT_MSG(textPanel <= 2, "Invalid TextPanel Item resource version!");
    if (textPanel >= 1) {
        m_rowPanel.read(stream);
        const uint32_t text = stream.readU32();
        ZT_ASSERT_MSG(text <= 2, "Invalid Text Item resource version!");
        stream.readU32();  // reference marker
        m_iRowFontID = stream.readU32();
        m_iRowHAlign = stream.readU32();
        m_iRowVAlign = stream.readU32();
        m_rowText = stream.readString();
    }
    if (textPanel == 2) {
        // The stream order is left, right, top, bottom, and writeRowItem has to keep the same
        // order.
        m_rowTextBorders.left = stream.readS32();
        m_rowTextBorders.right = stream.readS32();
        m_rowTextBorders.top = stream.readS32();
        m_rowTextBorders.bottom = stream.readS32();
    }
    const uint32_t selectable = stream.readU32();
    ZT_ASSERT_MSG(selectable <= 1, "Invalid SelTextPanel Item resource version!");
    if (selectable == 0)
        return;
    // Skipped like the marker above; writeRowItem puts a 1 here and before the highlighted font.
    stream.readU32();
    m_iSelectedFontID = stream.readU32();
    stream.readU32();
    m_iHighlightedFontID = stream.readU32();
    m_iSelectionColour = stream.readU32();
    m_iHighlightColour = stream.readU32();
    m_bSelectionOverContent = stream.readBoolean();
    m_bHighlightOverContent = stream.readBoolean();
}

// Writes the fullest form readRowItem accepts: versions 2, 2 and 1, with a 1 for each marker.
// Fields have no tags, so a change in order or width here must be made in the reader too.
void TreeControl::writeRowItem(GP::Stream& stream)
{
    stream.writeU32(2);
    m_rowPanel.write(stream);
    stream.writeU32(2);
    stream.writeU32(1);
    stream.writeU32(m_iRowFontID);
    stream.writeU32(m_iRowHAlign);
    stream.writeU32(m_iRowVAlign);
    stream.writeString(m_rowText);
    stream.writeS32(m_rowTextBorders.left);
    stream.writeS32(m_rowTextBorders.right);
    stream.writeS32(m_rowTextBorders.top);
    stream.writeS32(m_rowTextBorders.bottom);
    stream.writeU32(1);
    stream.writeU32(1);
    stream.writeU32(m_iSelectedFontID);
    stream.writeU32(1);
    stream.writeU32(m_iHighlightedFontID);
    stream.writeU32(m_iSelectionColour);
    stream.writeU32(m_iHighlightColour);
    stream.writeBoolean(m_bSelectionOverContent);
    stream.writeBoolean(m_bHighlightOverContent);
}

// Versions below 2 end after the version number and keep the current settings. Versions 2 to 4 use
// a flat layout with single colours, later ones hold the nested row item and background, and
// version 6 adds the pane.
bool TreeControl::read(GP::Stream& stream)
{
    if (!Control::read(stream))
        return false;
    const uint32_t version = stream.readU32();
    ZT_ASSERT_MSG(version <= kRecordVersion, "Invalid Tree control resource version!");
    if (version < 2)
        return DETAIL::isStreamGood(stream);
    m_bMultiSelection = stream.readBoolean();
    m_iLineSpacing = stream.readS32();
    m_iIconGap = stream.readS32();
    m_iIndent = stream.readS32();
    m_iIconsPictureID = stream.readU32();
    if (version <= 4) {
        // The flat layout stores no borders, so each side gets 1.
        m_rowTextBorders = GP::Rect(1, 1, 1, 1);
        const uint32_t background = stream.readU32();
        m_background.setColour(background);
        // Only a value with a non-zero top byte is drawn: 0xFF336699 gives a coloured background,
        // 0x00336699 gives none.
        m_background.setDrawMode(background > 0x00FFFFFF ? DETAIL::PanelItem::eColour : DETAIL::PanelItem::eNone);
        const uint32_t colour = stream.readU32();
        m_rowPanel.setColour(colour);
        // The one stored colour serves the row panel and all these pane parts alike.
        for (size_t i : {kHorzHandle, kVertHandle, kHorzButton1, kHorzButton2, kVertButton1, kVertButton2, kHorzExtra1,
                         kHorzExtra2, kVertExtra1, kVertExtra2})
            item(i).setColour(colour);
        m_iSelectionColour = stream.readU32();
        stream.readU32();
        if (version >= 3) {
            if (version == 4)
                stream.readBoolean();
            stream.readU32();
            uint32_t fontID = stream.readU32();
            // 0 stays 0, while other IDs move by the import offset: 5 with an offset of 1000
            // becomes 1005.
            if (fontID != 0)
                fontID += Lib::getResourceImportOffset();
            m_iRowFontID = fontID;
            reacquireRowFont();
        }
        m_iTextHeight = 0;  // derived when attached
        return DETAIL::isStreamGood(stream);
    }
    m_iTextHeight = int32_t(stream.readU32());
    readRowItem(stream);
    m_background.read(stream);
    // write stores the pane with every record, so a new kRecordVersion needs this test widened, or
    // the pane's data would stay unread.
    if (version == 6 && !ScrollablePane::read(stream))
        return false;
    // Single reads are not checked, so a false result can leave settings already overwritten.
    return DETAIL::isStreamGood(stream);
}

bool TreeControl::write(GP::Stream& stream)
{
    if (!Control::write(stream))
        return false;
    stream.writeU32(kRecordVersion);
    stream.writeBoolean(m_bMultiSelection);
    stream.writeS32(m_iLineSpacing);
    stream.writeS32(m_iIconGap);
    stream.writeS32(m_iIndent);
    stream.writeU32(m_iIconsPictureID);
    stream.writeU32(uint32_t(m_iTextHeight));
    writeRowItem(stream);
    m_background.write(stream);
    ScrollablePane::write(stream);
    return DETAIL::isStreamGood(stream);
}

}  // namespace ZT::TGK
