#pragma once
// A form whose controls live on a content plane larger than what it shows: a scrollable pane
// over the viewport scrolls the content. Its container sees only the viewport.
#include "Form_TGK.h"
#include "ScrollablePane_TGK.h"

namespace ZT::TGK {

namespace DETAIL {
// The viewport comes first so that the pane can be built over it.
struct ScrollableFormViewport {
    GP::Rect m_viewport{0, 0, 200, 150};
};
}  // namespace DETAIL

class ScrollableForm : private DETAIL::ScrollableFormViewport, public Form, public DETAIL::ScrollablePane {
public:
    ScrollableForm();
    ~ScrollableForm() override;

    bool onEvent(uint32_t id, UIA::EventData* data) override;
    void resize(const GP::Point& size) override;
    GP::Point getVisibleSize() const override;
    void setVisibleSize(const GP::Point& size) override;
    void setOptimalSize(const GP::Point& size) override;
    bool getOpaqueRegion(GP::Region& region) const override;
    void init() override;
    void deInit() override;
    bool getInvalidRegion(GP::Region& region, uint32_t aspects) override;
    bool onDraw(UIA::Picture& picture, const GP::Region& region) override;
    bool translatePointToScreen(GP::Point& point) override;
    bool translatePointToWindow(GP::Point& point) override;
    bool translateRectToScreen(GP::Rect& rect) override;
    bool translateRectToWindow(GP::Rect& rect) override;
    bool translatePointToOverlay(GP::Point& point) override;
    Control* getAutomationControlUnderPoint(GP::Point point, int& id) override;
    void onLayoutControls(const GP::Point&) override {}

    void setMouseCapture() override;
    bool hasMouseCapture() const override { return m_bPaneCapture; }
    bool releaseMouseCapture() override;
    void setTimer(unsigned int timerId, unsigned int ticks) override;
    void deleteTimer(unsigned int timerId) override;
    void getTotalSize(int& width, int& height) const override;
    void recalcLayout() override;
    void invalidateScrollablePane() override { invalidate(0); }
    bool setPanelItemPictureID(DETAIL::PanelItem& item, unsigned int id) override;

    GP::Point getContentSize() const { return Form::getVisibleSize(); }
    const GP::Rect& getViewport() const { return m_viewport; }
    int32_t getPaneTimerCountdown() const { return m_iPaneTimerCountdown; }

private:
    // Sets the content size (no smaller than the minimum) and tells who needs to know.
    void setContentSize(const GP::Point& size);
    bool inWorkArea(const UIA::Point32& p) const;
    void leaveContent(const UIA::Point32& p, uint32_t modifiers);

    bool m_bPaneCapture = false;
    int32_t m_iPaneTimerCountdown = -1;
    int32_t m_iPaneTimerReload = -1;
};

}  // namespace ZT::TGK
