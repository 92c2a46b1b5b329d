#pragma once
// The form a list embeds for what scrolls with its content: shown shifted by the list pane's
// scroll origin and cut to its work area. It reads the list's work area, origin and position
// through references fixed at creation.
#include "Form_TGK.h"

namespace ZT::TGK::DETAIL {

class OriginForm : public Form {
public:
    OriginForm(const GP::Rect& workArea, const GP::Point& origin, const GP::Rect& listPosition)
        : m_workArea(workArea), m_origin(origin), m_listPosition(listPosition)
    {
    }
    ~OriginForm() override = default;

    bool onEvent(uint32_t id, UIA::EventData* data) override;
    void resize(const GP::Point& size) override;
    GP::Point getVisibleSize() const override;
    void setVisibleSize(const GP::Point& size) override;
    void setOptimalSize(const GP::Point& size) override;
    bool getOpaqueRegion(GP::Region& region) const override;
    bool getInvalidRegion(GP::Region& region, uint32_t aspects) override;
    bool onDraw(UIA::Picture& picture, const GP::Region& region) override;
    bool translatePointToScreen(GP::Point& point) override;
    bool translatePointToWindow(GP::Point& point) override;
    bool translateRectToScreen(GP::Rect& rect) override;
    bool translateRectToWindow(GP::Rect& rect) override;
    Control* getAutomationControlUnderPoint(GP::Point point, int& id) override;

    // The work area in the list control's own coordinates.
    GP::Rect getVisibleRect() const;

private:
    const GP::Rect& m_workArea;
    const GP::Point& m_origin;
    const GP::Rect& m_listPosition;
};

}  // namespace ZT::TGK::DETAIL
