#pragma once
// A control with a scrollable pane inside its own rectangle: the pane's capture, timer,
// repaint and picture requests are the control's form services. Subclasses give the content
// size and draw the content around the pane.
#include <cstdint>

#include "Control_TGK.h"
#include "ScrollablePane_TGK.h"

namespace ZT::TGK {

class ScrollablePaneControl : public Control, public DETAIL::ScrollablePane {
public:
    ScrollablePaneControl();
    ~ScrollablePaneControl() override = default;

    bool onEvent(uint32_t id, UIA::EventData* data) override;
    void setPosition(const GP::Rect& rect) override;
    void onInit(Form* form) override;
    void onDestroy() override;
    using Control::onDraw;
    void onDraw(UIA::Picture& picture) override;
    bool read(GP::Stream& stream) override { return Control::read(stream); }
    bool write(GP::Stream& stream) override { return Control::write(stream); }

    bool setPanelItemPictureID(DETAIL::PanelItem& item, unsigned int id) override;
    void setMouseCapture() override { Control::setMouseCapture(); }
    bool hasMouseCapture() const override { return Control::hasMouseCapture(); }
    bool releaseMouseCapture() override { return Control::releaseMouseCapture(); }
    void setTimer(unsigned int timerId, unsigned int interval) override { Control::setTimer(timerId, interval); }
    void deleteTimer(unsigned int timerId) override { Control::deleteTimer(timerId); }
    void invalidateScrollablePane() override { invalidate(s_uDefaultInvalidAspects); }
};

}  // namespace ZT::TGK
