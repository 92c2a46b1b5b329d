#pragma once
// Frames over a platform window: a toolkit dialog's frame joins a windowing frame with a
// platform dialog and drives its form manager from the window's events. The forms are drawn on
// each frame tick into an off-screen picture; a paint only copies that picture.
#include <memory>

#include "Dialog_UIA.h"
#include "Picture_UIA.h"
#include "WindowingFrame_TGK.h"

namespace ZT::TGK {

template <class W>
class Window;

template <>
class Window<UIA::Dialog> : public WindowingFrame, public UIA::Dialog {
public:
    Window(ManagerContainer* parent, FormManager* formManager, bool owns);
    ~Window() override;

    const UIA::WindowBase* getWindowBase() const override { return this; }
    UIA::WindowBase* getWindowBase() override { return this; }
    bool isFrameNull() const override { return getImpl() == nullptr; }
    void setFrameKeyFocus() override;
    bool releaseFrameKeyFocus() override;
    GP::Point getFrameSize() const override;
    void setFrameSize(const GP::Point& size) override;
    void frameToWindow(GP::Point&) const override {}
    void frameToScreen(GP::Point& point) const override;
    void invalidateFrame() override;
    void invalidateFrameRect(const GP::Rect& rect) override;
    void setFrameCursor(void* cursor) override;
    void resetFrameCursor() override;
    void onShowOverlayControl(GP::Rect&) override {}
    void onHideOverlayControl() override {}

    bool onEvent(uint32_t id, UIA::EventData* data) override;

    const UIA::Picture& getPicture() const { return *m_pPicture; }

private:
    // The picture takes the window's content size and everything is drawn again.
    void redrawAll();

    UIA::HEventTimer m_hTimer = nullptr;
    std::unique_ptr<UIA::Picture> m_pPicture;
};

}  // namespace ZT::TGK
