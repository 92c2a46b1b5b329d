/*
 * Gives one text panel a selected and a highlighted look while a single cell is drawn. startDraw
 * records the state, may paint a state colour and may switch the panel's own background off; the
 * caller then draws the panel, and endDraw paints the colours meant to lie over the content and
 * restores everything. Between the two calls getFontRef answers with the font of the state, so the
 * calls must be paired and must not be nested.
 */
#include "SelectableTextPanelItem_TGK.h"

#include <algorithm>
#include <climits>

#include "Assertion_GP.h"
#include "PictureManager_TGK.h"
#include "ResourceEntry_TGK.h"

namespace ZT::TGK::DETAIL {
namespace {

void fill(UIA::Picture& target, const GP::Rect& update, uint32_t colour)
{
    // The difference of two int32_t can overflow: from -2000000000 to 2000000000 is 4000000000,
    // which is limited to INT32_MAX here.
    auto span = [](int32_t a, int32_t b) { return int32_t(std::clamp<int64_t>(int64_t(b) - a, INT32_MIN, INT32_MAX)); };
    target.fillArea(update.left, update.top, span(update.left, update.right), span(update.top, update.bottom), colour);
}

}  // namespace

bool SelectableTextPanelItem::read(GP::Stream& stream)
{
    // The base record comes first in the stream, so a failure there stops before the fields of
    // this class are touched.
    if (!TextPanelItem::read(stream))
        return false;
    const uint32_t version = stream.readU32();
    ZT_ASSERT_MSG(version <= kSelectableVersion, "Invalid SelTextPanel Item resource version!");
    // A version 0 record ends right after its number. The fonts, colours and flags then keep the
    // values they had.
    if (version == 0)
        return isStreamGood(stream);
    // The owner released the fonts before reading; only the ids are new.
    stream.readU32();  // reference marker
    const uint32_t selected = stream.readU32();
    stream.readU32();  // reference marker
    const uint32_t highlighted = stream.readU32();
    if (selected != m_selectedFont.getID()) {
        m_selectedFont.release(nullptr);
        m_selectedFont.assignID(selected);
    }
    if (highlighted != m_highlightedFont.getID()) {
        m_highlightedFont.release(nullptr);
        m_highlightedFont.assignID(highlighted);
    }
    m_iSelectionColour = stream.readU32();
    m_iHighlightColour = stream.readU32();
    m_bSelectionOverContent = stream.readBoolean();
    m_bHighlightOverContent = stream.readBoolean();
    return isStreamGood(stream);
}

bool SelectableTextPanelItem::write(GP::Stream& stream)
{
    if (!TextPanelItem::write(stream))
        return false;
    stream.writeU32(kSelectableVersion);
    stream.writeU32(1);
    stream.writeU32(m_selectedFont.getID());
    stream.writeU32(1);
    stream.writeU32(m_highlightedFont.getID());
    stream.writeU32(m_iSelectionColour);
    stream.writeU32(m_iHighlightColour);
    stream.writeBoolean(m_bSelectionOverContent);
    stream.writeBoolean(m_bHighlightOverContent);
    return isStreamGood(stream);
}

const TextItem::FontRef& SelectableTextPanelItem::getFontRef() const
{
    // A state font that is named but not acquired is passed over, so the text is still drawn with
    // the next font in line.
    if (m_bSelectedNow && m_selectedFont.get() != nullptr)
        return m_selectedFont;
    if (m_bHighlightedNow && m_highlightedFont.get() != nullptr)
        return m_highlightedFont;
    return TextItem::getFontRef();
}

TextItem::FontRef& SelectableTextPanelItem::getFontRef()
{
    // Casting const away is sound because this overload is called on a non-const object; it keeps
    // the choice of font in one place.
    return const_cast<FontRef&>(static_cast<const SelectableTextPanelItem&>(*this).getFontRef());
}

bool SelectableTextPanelItem::init(PictureManager* pictures, FontManager* fonts, bool flag)
{
    bool result = true;
    auto& picture = getPictureRef();
    if (picture.get() == nullptr && picture.getID() != 0) {
        if (pictures == nullptr)
            result = false;
        else
            picture.acquire(pictures, flag);
    }
    // getFontRef() is the overridden version and yields the text font only while no state is
    // active, so init belongs outside a startDraw/endDraw pair.
    for (FontRef* font : {&getFontRef(), &m_selectedFont, &m_highlightedFont}) {
        if (font->get() != nullptr || font->getID() == 0)
            continue;
        // This leaves at once, but whatever was acquired before it stays held until deInit.
        if (fonts == nullptr)
            return false;
        font->acquire(fonts, flag);
    }
    return result;
}

void SelectableTextPanelItem::deInit(PictureManager* pictures, FontManager* fonts)
{
    getPictureRef().release(pictures);
    // The qualified call bypasses the choice by state, so the text font itself is released and not
    // a state font twice.
    TextItem::getFontRef().release(fonts);
    m_selectedFont.release(fonts);
    m_highlightedFont.release(fonts);
}

uint32_t SelectableTextPanelItem::frameCount() const
{
    const UIA::Picture* picture = getPicture();
    if (picture == nullptr)
        return 0;
    // A held picture counts as at least one frame, which keeps 0 as the sign for no picture.
    return std::max(picture->getNumAnimations(), 1u);
}

void SelectableTextPanelItem::startDraw(UIA::Picture& target, const GP::Rect&, const GP::Rect& update,
                                        bool selected, bool highlighted)
{
    // A highlighted cell is not drawn selected.
    m_bHighlightedNow = highlighted;
    m_bSelectedNow = selected && !highlighted;
    m_iState = highlighted ? eHighlighted : selected ? eSelected : eNormal;
    // The mode has to be saved before the branches below set eNone. A second startDraw without
    // endDraw could save that eNone and lose the real mode.
    m_iSavedDrawMode = getDrawMode();
    const uint32_t frames = frameCount();
    // Any held picture suppresses the selection colour, whereas the highlight colour below gives
    // way only to a picture with two or more frames. After a fill the mode becomes eNone so that
    // the panel's background doesn't cover the colour.
    if (m_bSelectedNow && frames == 0 && !m_bSelectionOverContent) {
        fill(target, update, m_iSelectionColour);
        setDrawMode(eNone);
    }
    if (m_bHighlightedNow && frames <= 1 && !m_bHighlightOverContent) {
        fill(target, update, m_iHighlightColour);
        setDrawMode(eNone);
    }
}

void SelectableTextPanelItem::endDraw(UIA::Picture& target, const GP::Rect&, const GP::Rect& update)
{
    setDrawMode(m_iSavedDrawMode);
    const uint32_t frames = frameCount();
    if (m_bSelectedNow && frames == 0 && m_bSelectionOverContent)
        fill(target, update, m_iSelectionColour);
    if (m_bHighlightedNow && frames <= 1 && m_bHighlightOverContent)
        fill(target, update, m_iHighlightColour);
    // The flags are cleared only after the fills above have tested them; from here on getFontRef
    // returns the text font again.
    m_bSelectedNow = false;
    m_bHighlightedNow = false;
    m_iState = eNormal;
}

}  // namespace ZT::TGK::DETAIL
