#pragma once
// A scrollable form that turns the platform's numbered input events into plain hooks (mouse
// buttons, drags, keys, wheel, drag and drop, timer); product views override the hooks they
// need. Every hook answers false here. Main thread only.
#include <cstdint>
#include <string>

#include "DragDropSupport_UIA.h"
#include "Point_GP.h"
#include "ScrollableForm_TGK.h"

namespace ZT::EFK::GUI {

class EasyScrollableForm : public ZT::TGK::ScrollableForm {
public:
    // Modifier flags handed to the mouse hooks.
    enum : uint64_t { kFlagLeft = 1, kFlagRight = 2, kFlagCommand = 4, kFlagShift = 8 };
    // One wheel step reaches onMouseWheel as this many units.
    static constexpr int kWheelUnit = 30;

    EasyScrollableForm() = default;
    EasyScrollableForm(const EasyScrollableForm&) = delete;
    EasyScrollableForm& operator=(const EasyScrollableForm&) = delete;
    ~EasyScrollableForm() override = default;

    bool onEvent(uint32_t id, ZT::UIA::EventData* data) override;
    void init() override;

    virtual bool onDragDropRequest(ZT::UIA::DragDropRequestEventData*) { return false; }
    virtual bool onDragDropReceive(ZT::UIA::DragDropReceiveEventData*) { return false; }
    virtual bool onDragDropGetData(ZT::UIA::EventData*) { return false; }
    virtual bool onDragDropLeaved(ZT::UIA::DragDropLeavedEventData*) { return false; }
    virtual bool onDragDropFinished(ZT::UIA::DragDropFinishedEventData*) { return false; }
    virtual bool onMouseLDown(const GP::Point&, uint64_t) { return false; }
    virtual bool onMouseRDown(const GP::Point&, uint64_t) { return false; }
    virtual bool onMouseLUp(const GP::Point&, uint64_t) { return false; }
    virtual bool onMouseRUp(const GP::Point&, uint64_t) { return false; }
    virtual bool onMouseLDblClick(const GP::Point&, uint64_t) { return false; }
    virtual bool onMouseMove(const GP::Point&, const GP::Point&, uint64_t) { return false; }
    virtual bool onMouseLDrag(const GP::Point&, const GP::Point&, uint64_t) { return false; }
    virtual bool onMouseRDrag(const GP::Point&, const GP::Point&, uint64_t) { return false; }
    virtual bool onKeyDown(uint64_t) { return false; }
    virtual bool onKeyUp(uint64_t) { return false; }
    virtual bool onKeyChar(const std::string&) { return false; }
    virtual bool onMouseWheel(int) { return false; }
    virtual bool onTimer(uint32_t) { return false; }
    virtual void shutDown();

    const GP::Point& getLastMousePoint() const { return m_lastMousePoint; }
    uint64_t getModifierFlags() const { return m_iModifierFlags; }
    bool isButtonPressed() const { return m_bButtonPressed; }

private:
    bool routeUnhandled(uint32_t id, ZT::UIA::EventData* data);
    bool onMouseButton(const ZT::UIA::MouseButtonEventData& button);

    GP::Point m_lastMousePoint;
    uint64_t m_iModifierFlags = 0;
    bool m_bButtonPressed = false;
};

}  // namespace ZT::EFK::GUI
