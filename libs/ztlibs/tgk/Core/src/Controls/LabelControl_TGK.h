/*
 * Declares a label that combines the control base with a text panel item: the base supplies form,
 * position and records, the panel the text, font and picture.
 */
#pragma once
// A static text on a background: captions, read-outs and pure picture labels. Takes no input.
// Main thread only.
#include <cstdint>
#include <string>

#include "Control_TGK.h"
#include "TextPanelItem_TGK.h"

namespace ZT::TGK {

class LabelControl : public Control {
public:
    static constexpr uint32_t kRecordVersion = 2;

    LabelControl();

    bool isTransparent() const override;
    void onInit(Form* form) override;
    void onDestroy() override;
    using Control::onDraw;
    // Only the simple form is overridden; clipping per rectangle stays with the base.
    void onDraw(UIA::Picture& picture) override;
    bool read(GP::Stream& stream) override;
    bool write(GP::Stream& stream) override;

    // Sizes the control to the panel picture.
    void adjustSize();
    void setPictureID(uint32_t id);
    Font* getFont() const { return m_panel.getFont(); }
    const std::string& getText() const { return m_panel.getText(); }
    void setText(const char* text);
    void setText(const std::string& text);
    void setHorzAlignment(eAlignment alignment);
    void setTextBorderLeft(int32_t value);
    int32_t getTextBorderLeft() const { return m_panel.getTextBorderLeft(); }
    int32_t getTextBorderRight() const { return m_panel.getTextBorderRight(); }
    uint32_t getBackgroundFrame() const { return m_iBackgroundFrame; }
    // Changes made directly on the panel bypass changed(), so the caller must call adjustSize and
    // invalidate.
    DETAIL::TextPanelItem& getPanel() { return m_panel; }

    static Control* createControl() { return new LabelControl(); }
    // Fits NameFunction, so it can be registered together with createControl.
    static const char* getClassID() { return "Label"; }

private:
    void changed();

    DETAIL::TextPanelItem m_panel;
    // Picture frame drawn behind the text.
    uint32_t m_iBackgroundFrame = 0;
};

}  // namespace ZT::TGK
