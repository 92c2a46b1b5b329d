#pragma once
// An editor whose content is a toolkit windowing frame: the frame's form manager (given by the
// derived editor, owned by the frame) is what the editor shows. The frame operations reach the
// host's window through the editor's controller. Main thread only.
#include "EditorUIA_AB.h"
#include "WindowingFrame_TGK.h"

namespace ZT::UIA {
class WindowBase;
}

namespace ZT::AB {

class EditorTGK : public EditorUIA, public TGK::WindowingFrame {
public:
    explicit EditorTGK(IInstrument* instrument);
    // Resets the forms of a remaining form manager before the frame goes.
    ~EditorTGK() override;

    // Editor
    void onViewOpened() override;
    void onViewClosed() override;
    void onViewSizeChanged(const GP::Point& size) override;
    GP::Point getSize() const override;
    int getAutomationParameterUnderPoint(const GP::Point& point) const override;
    void onAutomationParameterStateChange(uint32_t index, eAutomationState state) override;

    // EditorUIA
    void onGUITimer() override;
    void update(GP::Region& region) override;
    void paint(UIA::Picture& picture, const GP::Region& region, ePaintMode mode) override;
    bool onViewEvent(uint32_t id, UIA::EventData* data) override;
    void cancelOverlays() override;
    void setBackingScaleFactor(float) override {}

    // The toolkit's overlay state for an automation state: 1-4 -> 2-5, anything else 0.
    static int32_t controlAutomationState(eAutomationState state);

    // Frame
    const UIA::WindowBase* getWindowBase() const override { return m_pWindow; }
    UIA::WindowBase* getWindowBase() override { return m_pWindow; }
    bool isFrameNull() const override;
    void setFrameKeyFocus() override;
    bool releaseFrameKeyFocus() override;
    GP::Point getFrameSize() const override;
    void setFrameSize(const GP::Point& size) override;
    void frameToWindow(GP::Point& point) const override;
    void frameToScreen(GP::Point& point) const override;
    void invalidateFrame() override;
    void invalidateFrameRect(const GP::Rect& rect) override;
    void setFrameCursor(void* cursor) override;
    void resetFrameCursor() override;
    void onShowOverlayControl(GP::Rect& area) override;
    void onHideOverlayControl() override;

private:
    UIA::WindowBase* m_pWindow = nullptr;  // while the view is open
};

}  // namespace ZT::AB
