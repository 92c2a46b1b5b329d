/*
 * Draws a text over a background panel and keeps the control's size in step with that panel. The
 * panel item holds the picture and font references; they are acquired from the form's managers in
 * onInit and released in onDestroy. Changes to text, alignment or border end in changed(), which
 * resizes and then repaints.
 */
#include "LabelControl_TGK.h"

#include "Assertion_GP.h"
#include "FontManager_TGK.h"
#include "Form_TGK.h"
#include "PictureManager_TGK.h"
#include "ResourceEntry_TGK.h"

namespace ZT::TGK {

LabelControl::LabelControl()
{
    m_panel.setDrawMode(DETAIL::PanelItem::eColour);
    m_panel.setTextBorders(1, 1, 1, 1);
    // No form exists yet, so the calls here only store values.
    setFormLayer(0);
    adjustSize();
}

bool LabelControl::isTransparent() const { return m_panel.isTransparent(); }

void LabelControl::onInit(Form* form)
{
    Control::onInit(form);
    if (form != nullptr) {
        // The base call has set the form; the references are resolved before adjustSize, which
        // measures the panel.
        m_panel.getPictureRef().acquire(form->getPictureManager());
        m_panel.getFontRef().acquire(form->getFontManager());
    }
    adjustSize();
}

void LabelControl::onDestroy()
{
    Form* form = getForm();
    // Releasing needs the form's managers, so it comes before the base call that clears the form
    // pointer.
    m_panel.getPictureRef().release(form != nullptr ? form->getPictureManager() : nullptr);
    m_panel.getFontRef().release(form != nullptr ? form->getFontManager() : nullptr);
    Control::onDestroy();
}

void LabelControl::onDraw(UIA::Picture& picture)
{
    const GP::Rect& rect = getPosition();
    // The background goes first so that the text lies on top; when textRect returns false, no text
    // is drawn.
    m_panel.PanelItem::draw(picture, rect, m_iBackgroundFrame, rect);
    GP::Rect text;
    if (m_panel.textRect(rect, text))
        m_panel.TextItem::draw(picture, text, nullptr, false);
}

bool LabelControl::read(GP::Stream& stream)
{
    if (!Control::read(stream))
        return false;
    const uint32_t version = stream.readU32();
    ZT_ASSERT_MSG(version <= kRecordVersion, "Invalid Label control resource version!");
    Form* form = getForm();
    // Reading replaces the ids; what was acquired under the old ones goes back first.
    m_panel.getPictureRef().release(form != nullptr ? form->getPictureManager() : nullptr);
    m_panel.getFontRef().release(form != nullptr ? form->getFontManager() : nullptr);
    m_panel.TextPanelItem::read(stream);
    // Only version 2 stores the frame; other records fall back to frame 0.
    m_iBackgroundFrame = version == 2 ? stream.readU32() : 0;
    return DETAIL::isStreamGood(stream);
}

bool LabelControl::write(GP::Stream& stream)
{
    if (!Control::write(stream))
        return false;
    stream.writeU32(kRecordVersion);
    m_panel.TextPanelItem::write(stream);
    stream.writeU32(m_iBackgroundFrame);
    return DETAIL::isStreamGood(stream);
}

void LabelControl::adjustSize()
{
    GP::Rect rect = getPosition();
    m_panel.adjustSize(rect);
    setPosition(rect);
}

void LabelControl::setPictureID(uint32_t id)
{
    Form* form = getForm();
    PictureManager* manager = form != nullptr ? form->getPictureManager() : nullptr;
    auto& ref = m_panel.getPictureRef();
    // Going from id 5 to 8 releases 5 before 8 is assigned. Without a form the id is only stored,
    // and onInit acquires it later.
    if (id != ref.getID()) {
        ref.release(manager);
        ref.assignID(id);
    }
    if (manager != nullptr && ref.get() == nullptr && id != 0) {
        ref.acquire(manager);
        changed();
    }
}

void LabelControl::setText(const char* text)
{
    if (m_panel.setText(text))
        changed();
}

void LabelControl::setText(const std::string& text)
{
    if (m_panel.setText(text))
        changed();
}

void LabelControl::setHorzAlignment(eAlignment alignment)
{
    if (m_panel.getHorzAlignment() == alignment)
        return;
    m_panel.setHorzAlignment(alignment);
    changed();
}

void LabelControl::setTextBorderLeft(int32_t value)
{
    if (m_panel.getTextBorderLeft() == value)
        return;
    m_panel.setTextBorderLeft(value);
    changed();
}

void LabelControl::changed()
{
    // setPosition does nothing when the size stays the same, so the explicit invalidate is still
    // needed for a new text of equal size.
    adjustSize();
    invalidate(0);
}

}  // namespace ZT::TGK
