/*
 * Declares a base class that a widget derives from to gain scroll bars. The widget implements the
 * pure virtual services, hands over a reference to its rectangle and sets the public fields or
 * calls the setters; initScrollablePane then acquires pictures and runs the first layout. Fields
 * written directly take effect at the next recalcLayout, while the setters lay out and repaint
 * themselves. Looks and positions sit in two parallel arrays indexed by eItem, shared by layout,
 * drawing and the record.
 */
#pragma once
// The scrolling machinery mixed into widgets whose content can outgrow their rectangle: which
// bars show, where bars, handles, buttons and the corner go, the work area the owner draws in,
// the scroll origin, and the pane's own drawing and record. The owner supplies capture, timers,
// repainting, pictures and the content size. Main thread only.
#include <array>
#include <cstdint>

#include "PanelItem_TGK.h"
#include "Picture_UIA.h"
#include "Point_GP.h"
#include "Rect_GP.h"
#include "Region_GP.h"
#include "Stream_GP.h"

namespace ZT::UIA {
// Forward declarations are enough here, because the class takes events by pointer or reference
// only.
struct EventData;
struct MouseButtonEventData;
struct MouseMoveEventData;
struct MouseWheelEventData;
}

namespace ZT::TGK {
class ResourceManager;
}

namespace ZT::TGK::DETAIL {

// Cannot be copied, and is tied for life to the rectangle given at construction. The virtual
// functions with bodies are optional hooks; the pure ones must come from the owner.
class ScrollablePane {
public:
    // With eWhenNeeded, a bar shows when the content is larger than the work area; an exact fit
    // needs none.
    enum eScrollBarVisibility : uint32_t { eNever = 0, eWhenNeeded = 1, eAlways = 2 };
    // Names what the pane is currently doing, and doubles as the key for the step size. eNoMode is
    // the starting value of m_eStepMode, so the first real mode differs from it and gets its step
    // computed.
    enum eWorkMode : uint32_t {
        eNone = 0,
        eDragHorz = 1,
        eDragVert = 2,
        eScrollLeft = 3,
        eScrollRight = 4,
        eScrollUp = 5,
        eScrollDown = 6,
        ePageLeft = 7,
        ePageRight = 8,
        ePageUp = 9,
        ePageDown = 10,
        eZoomInHorz = 11,
        eZoomOutHorz = 12,
        eZoomInVert = 13,
        eZoomOutVert = 14,
        eNoMode = 15,
    };
    // Indices of the 13 panel items; the first nine are the ones in the record.
    enum eItem : size_t {
        // The order carries meaning: the record covers the entries up to kCorner, and
        // applyBarWidth treats everything from kHorzButton1 on as a square. A new entry in the
        // middle would change both.
        kHorzHandle = 0,
        kHorzTrack,
        kVertHandle,
        kVertTrack,
        kHorzButton1,
        kHorzButton2,
        kVertButton1,
        kVertButton2,
        kCorner,
        kHorzExtra1,
        kHorzExtra2,
        kVertExtra1,
        kVertExtra2,
        kItemCount,
    };
    static constexpr uint32_t kRecordVersion = 1;
    // Must stay equal to kCorner + 1, or read and write would cover the wrong items.
    static constexpr size_t kRecordItems = 9;
    static constexpr int32_t kDefaultBarWidth = 12;
    static constexpr uint32_t kDefaultHandleColour = 0xFF516861;
    static constexpr uint32_t kDefaultTrackColour = 0xFFB0B0B0;

    // The rectangle must outlive the pane, so do not pass a temporary.
    explicit ScrollablePane(const GP::Rect& ownerRect);
    ScrollablePane(const ScrollablePane&) = delete;
    ScrollablePane& operator=(const ScrollablePane&) = delete;

    // The layout reads the pane border through these four, so an override can reserve extra room
    // without touching m_paneBorder.
    virtual int32_t getEffPaneBorderTop() const { return m_paneBorder.top; }
    virtual int32_t getEffPaneBorderBottom() const { return m_paneBorder.bottom; }
    virtual int32_t getEffPaneBorderLeft() const { return m_paneBorder.left; }
    virtual int32_t getEffPaneBorderRight() const { return m_paneBorder.right; }
    virtual void setOrigin(GP::Point origin, bool skipClamp);
    virtual void setMouseCapture() = 0;
    virtual bool hasMouseCapture() const = 0;
    virtual bool releaseMouseCapture() = 0;
    virtual void setTimer(unsigned int timerId, unsigned int interval) = 0;
    virtual void deleteTimer(unsigned int timerId) = 0;
    // Called during layout, handle placement and clamping, sometimes twice in one layout. An
    // implementation must not start a layout itself, as that would recurse.
    virtual void getTotalSize(int& width, int& height) const = 0;
    virtual int getLineHeight() const { return 10; }
    virtual int getColumnWidth() const { return 10; }
    virtual void recalcLayout();
    virtual void recalcScrollbarHandles();
    virtual void invalidateScrollablePane() = 0;
    virtual bool setPanelItemPictureID(PanelItem& item, unsigned int id) = 0;
    virtual void drawScrollBar(UIA::Picture& picture, bool vertical);
    virtual void drawButtons(UIA::Picture& picture, bool vertical);
    virtual void drawRightBottom(UIA::Picture& picture);
    virtual bool zoomRequestHorz(float) { return false; }
    virtual bool zoomRequestVert(float) { return false; }
    virtual bool zoomInHorz() { return false; }
    virtual bool zoomOutHorz() { return false; }
    virtual bool zoomInVert() { return false; }
    virtual bool zoomOutVert() { return false; }
    virtual void finishZoom() {}
    // The default ignores the mode and returns the stored step, so setScrollStepSize has to be
    // called for that mode beforehand.
    virtual GP::Point getScrollStepSize(eWorkMode) const { return m_step; }
    virtual void onStartScrolling(eWorkMode) {}
    virtual void onEndScrolling() {}
    virtual void initScrollablePane(ResourceManager* manager);
    virtual void deInitScrollablePane(ResourceManager* manager);

    // Copies the process-wide prototype's look into this pane.
    void applyStaticDefaultSetup();
    // The pane record; true while the storage is good after the last field.
    bool read(GP::Stream& stream);
    bool write(GP::Stream& stream);

    void setPaneBordersAll(int32_t border);
    void setWorkAreaBorderLeft(int32_t border);
    void setWorkAreaBorderTop(int32_t border);
    void setWorkAreaBorderRight(int32_t border);
    void setWorkAreaBorderBottom(int32_t border);
    void setVertScrollbarVisibility(uint32_t visibility);
    void setHorzScrollbarVisibility(uint32_t visibility);
    void setHorzScrollbarFGColor(uint32_t colour);
    void setHorzScrollbarBGColor(uint32_t colour);
    void setVertScrollbarFGColor(uint32_t colour);
    void setVertScrollbarBGColor(uint32_t colour);
    void setScrollStepSize(eWorkMode mode);

    // The owner passes its events here first; true when the pane used the event.
    bool handleScrollablePaneEvent(unsigned int id, UIA::EventData* data);
    bool startWorkMode(const UIA::MouseButtonEventData& data);
    bool endWorkMode();
    bool onMouseMove(const UIA::MouseMoveEventData& data);
    bool onMouseWheel(const UIA::MouseWheelEventData& data);
    bool isRepeatTimerRunning() const { return m_bRepeatTimer; }

    void drawScrollablePane(UIA::Picture& picture, const GP::Region& region);
    void drawFrame(UIA::Picture& picture, const GP::Rect& r, unsigned int colour);
    void drawZoomInButton(UIA::Picture& picture, const GP::Rect& r, unsigned int colour, bool pressed);
    void drawZoomOutButton(UIA::Picture& picture, const GP::Rect& r, unsigned int colour, bool pressed);

    const GP::Rect& getWorkArea() const { return m_workArea; }
    GP::Point getOrigin() const { return m_origin; }
    bool isHorzShown() const { return m_bHorzShown; }
    bool isVertShown() const { return m_bVertShown; }
    eWorkMode getWorkMode() const { return m_eWorkMode; }
    GP::Point getStep() const { return m_step; }
    PanelItem& item(size_t i) { return m_items[i]; }
    const PanelItem& item(size_t i) const { return m_items[i]; }
    // Writable access matters beyond position: the track rectangles also hold the bar thickness
    // that the next layout reads.
    GP::Rect& itemRect(size_t i) { return m_itemRects[i]; }
    const GP::Rect& itemRect(size_t i) const { return m_itemRects[i]; }
    const GP::Rect& getHorzHandleRect() const { return m_itemRects[kHorzHandle]; }
    const GP::Rect& getVertHandleRect() const { return m_itemRects[kVertHandle]; }

    // Settings the owners configure directly.
    uint32_t m_eVertVisibility = eWhenNeeded;
    uint32_t m_eHorzVisibility = eWhenNeeded;
    // 0 means no buttons, 1 scroll buttons, 2 zoom buttons at the far end, and 3 zoom buttons plus
    // the extra scroll buttons.
    uint32_t m_iButtonsMode = 0;
    // Used in button mode 1 only; 0 falls back to s_eDefaultNavButtonsPosition.
    uint32_t m_iButtonPosition = 0;
    // With 2, the corner is reserved and drawn even beside a single bar; with other values it is
    // drawn only when both bars show.
    uint32_t m_iCornerMode = 1;
    uint32_t m_iWheelMode = 1;
    bool m_bFitButtonsToPictures = false;
    // Top and bottom shorten the vertical bar, left and right the horizontal one.
    GP::Rect m_scrollBarInsets{3, 3, 3, 3};
    int32_t m_iButtonGap = 3;
    // Distance between handle and track, at the ends of the bar and at its sides respectively.
    int32_t m_iHandleInsetAlong = 2;
    int32_t m_iHandleInsetAcross = 2;
    // Both minimum lengths are overwritten by initScrollablePane, which never goes below 4.
    int32_t m_iMinHandleHorz = 4;
    int32_t m_iMinHandleVert = 4;
    float m_fFineFactorHorz = 0.1f;
    float m_fFineFactorVert = 0.1f;
    // Moves the bars and the work area inwards, whereas m_workAreaBorder shrinks the work area
    // alone.
    GP::Rect m_paneBorder;
    GP::Rect m_workAreaBorder;

    static inline uint32_t s_eDefaultNavButtonsPosition = 3;
    // The process-wide prototype; this system never changes it.
    static ScrollablePane* s_pScrollablePaneDefaultSetup;

protected:
    // Protected and not virtual: a pane cannot be deleted through a base pointer, only as part of
    // its owner.
    ~ScrollablePane() = default;

    bool isButtonPressed(size_t item) const;
    void layoutButtons(bool vertical);
    void applyBarWidth(int32_t width);
    void stepOnce();
    bool repeatStart(eWorkMode mode);
    bool zoomPress(eWorkMode mode);
    bool dragStart(eWorkMode mode, int32_t anchor, uint32_t modifiers);

    const GP::Rect& m_ownerRect;
    std::array<PanelItem, kItemCount> m_items;
    std::array<GP::Rect, kItemCount> m_itemRects;
    GP::Rect m_workArea;
    // Zero or negative once clamped: the content's offset from the top left of the work area.
    GP::Point m_origin;
    // Set by recalcLayout from visibility and content size. The rectangles of a bar that is not
    // shown are stale.
    bool m_bHorzShown = false;
    bool m_bVertShown = false;
    eWorkMode m_eWorkMode = eNone;
    // Valid for the mode in m_eStepMode; setScrollStepSize keeps the two in step.
    GP::Point m_step;
    eWorkMode m_eStepMode = eNoMode;
    int32_t m_iRepeatCountdown = 0;
    GP::Point m_pressPoint;
    int32_t m_iDragAnchor = 0;
    int32_t m_iDragOriginStart = 0;
    bool m_bZoomDrag = false;
    bool m_bDragFine = false;
    float m_fWheelCarryX = 0.0f;
    float m_fWheelCarryY = 0.0f;
    bool m_bRepeatTimer = false;
};

}  // namespace ZT::TGK::DETAIL
