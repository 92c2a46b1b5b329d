#pragma once
// A frame with no platform window: it answers with a fixed size and ignores keyboard, cursor,
// repaint and overlay requests. Text input and the clipboard are WindowingFrame's own.
#include "Point_GP.h"
#include "WindowingFrame_TGK.h"

namespace ZT::TGK::TEST {

class WindowlessFrame : public WindowingFrame {
public:
    WindowlessFrame(FormManager* manager, const GP::Point& size, bool frameNull)
        : WindowingFrame(nullptr, manager, true), m_size(size), m_bFrameNull(frameNull)
    {
    }
    const UIA::WindowBase* getWindowBase() const override { return nullptr; }
    UIA::WindowBase* getWindowBase() override { return nullptr; }
    bool isFrameNull() const override { return m_bFrameNull; }
    void setFrameKeyFocus() override {}
    bool releaseFrameKeyFocus() override { return true; }
    GP::Point getFrameSize() const override { return m_size; }
    void setFrameSize(const GP::Point&) override {}
    void frameToWindow(GP::Point&) const override {}
    void frameToScreen(GP::Point&) const override {}
    void invalidateFrame() override {}
    void invalidateFrameRect(const GP::Rect&) override {}
    void setFrameCursor(void*) override {}
    void resetFrameCursor() override {}
    void onShowOverlayControl(GP::Rect&) override {}
    void onHideOverlayControl() override {}

private:
    GP::Point m_size;
    bool m_bFrameNull;
};

}  // namespace ZT::TGK::TEST
