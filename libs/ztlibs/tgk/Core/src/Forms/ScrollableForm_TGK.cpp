/*
 * Shows a scrollable window onto a form's larger content plane. Two coordinate systems meet here:
 * the container speaks in pane coordinates, the controls in content coordinates, and pane =
 * content + origin. Events and regions coming in have the origin subtracted before the Form base
 * sees them; regions and points going out have it added. The base's visible size serves as the
 * content size, the viewport gives the size seen from outside, and the optimal size drives the
 * scrolling range. Calls to the base are qualified on purpose, since the virtual versions would
 * come back into this class.
 */
#include "ScrollableForm_TGK.h"

#include <algorithm>

#include "FormContainer_TGK.h"
#include "Picture_UIA.h"
#include "PictureManager_TGK.h"
#include "ResourceManager_TGK.h"

namespace ZT::TGK {

namespace {

// Restores a picture's origin and clip however drawing ends.
struct PictureState {
    explicit PictureState(UIA::Picture& p)
        : picture(p), origin(p.getOrigin()), clip(p.getClipRect()), clipped(p.isClipActive())
    {
    }
    ~PictureState()
    {
        picture.setOrigin(origin);
        if (clipped)
            picture.setClipRect(clip);
        else
            picture.resetClipRect();
    }
    PictureState(const PictureState&) = delete;
    PictureState& operator=(const PictureState&) = delete;
    // Narrows the clip saved at construction and never widens it. The left and top edges are
    // settled first because the other two are held at or beyond them: a saved clip of 10 to 50 and
    // a request of 60 to 80 give left 60 and right max(60, 50) = 60, an empty clip instead of an
    // inverted one.
    void clipTo(GP::Rect r)
    {
        if (clipped) {
            r.left = std::max(r.left, clip.left);
            r.top = std::max(r.top, clip.top);
            r.right = std::max(r.left, std::min(r.right, clip.right));
            r.bottom = std::max(r.top, std::min(r.bottom, clip.bottom));
        }
        picture.setClipRect(r);
    }
    UIA::Picture& picture;
    GP::Point origin;
    GP::Rect clip;
    bool clipped;
};

}  // namespace

ScrollableForm::ScrollableForm() : DETAIL::ScrollablePane(m_viewport)
{
    setPaneBordersAll(0);
    setHorzScrollbarVisibility(1);
    for (size_t i : {size_t(kHorzTrack), size_t(kVertTrack), size_t(kCorner)}) {
        item(i).setDrawMode(DETAIL::PanelItem::eColour);
        item(i).setColour(0xFFB0B0B0);
    }
    // The pane's own layout, not the override below, which would also write the optimal size back
    // and invalidate.
    DETAIL::ScrollablePane::recalcLayout();
}

ScrollableForm::~ScrollableForm()
{
    // Done here while the Form base is still whole and can still supply the resource manager.
    // deInit makes the same call, so the pane has to accept it twice.
    deInitScrollablePane(getResourceManager());
}

GP::Point ScrollableForm::getVisibleSize() const
{
    return GP::Point(m_viewport.right - m_viewport.left, m_viewport.bottom - m_viewport.top);
}

// The minimum is applied before the comparison, so a request that clamps to the present size
// changes nothing. With a minimum of 100 by 80, a request of 60 by 90 becomes 100 by 90.
void ScrollableForm::setContentSize(const GP::Point& wanted)
{
    GP::Point size = wanted;
    if (isResizable()) {
        size.x = std::max(size.x, getMinimumSize().x);
        size.y = std::max(size.y, getMinimumSize().y);
    }
    if (size == getContentSize())
        return;
    Form::resize(size);  // content size, invalidation and opaque data
    // Only a transparent form's opaque area depends on its content; an opaque one reports its
    // viewport, which does not change here.
    if (isTransparent())
        if (FormContainer* container = getFormContainer())
            container->onChildOptDataDirty();
}

// Moves the viewport's right and bottom edges and, for a resizable form, lets the content follow.
// With content and optimal size both 400 by 300, a viewport of 500 by 350 stretches the content to
// 500 by 350. Going back to 450 by 320, the content is still above the optimal size, so it is cut
// to min(500, 450) by min(350, 320), which is 450 by 320.
void ScrollableForm::setVisibleSize(const GP::Point& size)
{
    if (size == getVisibleSize())
        return;
    m_viewport = GP::Rect(m_viewport.left, m_viewport.top, m_viewport.left + size.x, m_viewport.top + size.y);
    if (isResizable()) {
        GP::Point content = getContentSize();
        if ((content.x < size.x || content.y < size.y) && content != size)
            setContentSize(size);
        // Read again, because the step above may have changed it and the minimum may have made it
        // larger than asked.
        content = getContentSize();
        const GP::Point optimal = getOptimalSize();
        if (content.x > optimal.x || content.y > optimal.y)
            setContentSize(GP::Point(std::min(content.x, size.x), std::min(content.y, size.y)));
    }
    recalcLayout();
    invalidate(0);
}

// Sizes the content and leaves the viewport alone; setVisibleSize is the call for that. The
// optimal size takes the value as given, while the content may be raised to the minimum.
void ScrollableForm::resize(const GP::Point& size)
{
    if (size == getContentSize())
        return;
    setOptimalSize(size);
    setContentSize(size);
    recalcLayout();
    invalidate(0);
}

void ScrollableForm::setOptimalSize(const GP::Point& size)
{
    if (size == getOptimalSize())
        return;
    // Stored before the layout runs. recalcLayout calls back into this method, and the equality
    // test above then ends the recursion.
    Form::setOptimalSize(size);
    recalcLayout();
    invalidate(0);
}

void ScrollableForm::getTotalSize(int& width, int& height) const
{
    const GP::Point optimal = getOptimalSize();
    width = optimal.x;
    height = optimal.y;
}

// Lays out the pane, then stores the total size as the optimal size. As getTotalSize is virtual, a
// derived form may report another total: that one is stored, a second layout runs, and the values
// then agree.
void ScrollableForm::recalcLayout()
{
    DETAIL::ScrollablePane::recalcLayout();
    int w = 0;
    int h = 0;
    getTotalSize(w, h);
    setOptimalSize(GP::Point(w, h));
}

void ScrollableForm::init()
{
    Form::init();
    initScrollablePane(getResourceManager());
}

void ScrollableForm::deInit()
{
    // The reverse of init: the pane lets go of its resources before the base is taken down.
    deInitScrollablePane(getResourceManager());
    Form::deInit();
}

// Returns true only when a picture was requested from the manager, which does not say that one was
// obtained. Without a manager the new id is still recorded, so a later call with the same id can
// acquire the picture.
bool ScrollableForm::setPanelItemPictureID(DETAIL::PanelItem& panel, unsigned int id)
{
    PictureManager* pm = getPictureManager();
    auto& ref = panel.getPictureRef();
    if (id != ref.getID()) {
        // The old picture is released while the reference still carries the old id.
        ref.release(pm);
        ref.assignID(id);
    }
    if (pm != nullptr && ref.get() == nullptr) {
        ref.acquire(pm);
        return true;
    }
    return false;
}

bool ScrollableForm::getInvalidRegion(GP::Region& region, uint32_t aspects)
{
    // A full repaint is reported as the viewport, not as the larger content plane, and the pending
    // state is cleared here because the base is not asked.
    if (isWhollyInvalid()) {
        resetInvalidRegion();
        GP::Region whole(GP::Rect(0, 0, getVisibleSize().x, getVisibleSize().y));
        region.expropriate(whole);
        return !region.isEmpty();
    }
    Form::getInvalidRegion(region, aspects);
    const GP::Point origin = getOrigin();
    if (origin.x != 0 || origin.y != 0)
        region.moveBy(origin.x, origin.y);
    // Content scrolled out of view must not cause repaints over the scrollbars.
    region.intersect(getWorkArea());
    return !region.isEmpty();
}

bool ScrollableForm::getOpaqueRegion(GP::Region& region) const
{
    if (!isTransparent()) {
        GP::Region whole(m_viewport.right >= 1 && m_viewport.bottom >= 1
                             ? GP::Rect(0, 0, m_viewport.right, m_viewport.bottom)
                             : GP::Rect());
        region.expropriate(whole);
        return true;
    }
    // The controls' opaque areas are in content coordinates. After the shift they are cut to the
    // work area, so that none is claimed where scrollbars are drawn.
    Form::getOpaqueRegion(region);
    region.moveBy(getOrigin().x, getOrigin().y);
    region.intersect(getWorkArea());
    return !region.isEmpty();
}

// Draws in two passes, content first and scrollbars over it. The inner scope ends before the
// second pass, so the scrollbars are drawn with the caller's origin and clip restored.
bool ScrollableForm::onDraw(UIA::Picture& picture, const GP::Region& region)
{
    const GP::Point origin = getOrigin();
    {
        PictureState state(picture);
        state.clipTo(getWorkArea());
        if (origin.x == 0 && origin.y == 0) {
            Form::onDraw(picture, region);
        } else {
            picture.setOrigin(GP::Point(state.origin.x + origin.x, state.origin.y + origin.y));
            GP::Region content;
            // The region belongs to the caller and is const, so a copy is shifted. With an origin
            // of (0, -40), a pane row at 60 becomes content row 100.
            region.copyTo(content);
            content.moveBy(-origin.x, -origin.y);
            Form::onDraw(picture, content);
        }
    }
    PictureState state(picture);
    state.clipTo(GP::Rect(0, 0, getVisibleSize().x, getVisibleSize().y));
    drawScrollablePane(picture, region);
    return true;
}

// Takes pane coordinates. Right and bottom edges are outside, so a work area from 0 to 100 holds x
// = 99 but not x = 100.
bool ScrollableForm::inWorkArea(const UIA::Point32& p) const
{
    const GP::Rect& r = getWorkArea();
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// Builds its own event, so the caller's keeps its id and point. It goes straight to the base and
// does not pass through the pane again.
void ScrollableForm::leaveContent(const UIA::Point32& p, uint32_t modifiers)
{
    UIA::MouseEventData leave;
    leave.point = UIA::Point32{p.x - getOrigin().x, p.y - getOrigin().y};
    leave.modifiers = modifiers;
    Form::onEvent(UIA::kEventMouseLeave, &leave);
}

// Offers an event to the pane before the controls, except for the wheel. Wherever the point is
// shifted for the controls, it is put back before returning or going on, because the caller and
// the pane read the same event in pane coordinates.
bool ScrollableForm::onEvent(uint32_t id, UIA::EventData* data)
{
    if (id == kEventCaptureLost && m_bPaneCapture)
        releaseMouseCapture();
    // The wheel turns the control under the pointer first (a knob, a field); the pane scrolls
    // with what no control takes.
    if (id == UIA::kEventMouseWheel && data != nullptr && getCaptureControl() == nullptr) {
        auto* mouse = static_cast<UIA::MouseEventData*>(data);
        const UIA::Point32 saved = mouse->point;
        if (inWorkArea(saved)) {
            const GP::Point origin = getOrigin();
            mouse->point = UIA::Point32{saved.x - origin.x, saved.y - origin.y};
            const bool taken = Form::onEvent(id, data);
            mouse->point = saved;
            if (taken)
                return true;
        }
    }
    // The pane gets every event that arrives here, but the three excepted ids go on to the
    // controls even when it handled them, since both sides must hear of them.
    if (handleScrollablePaneEvent(id, data) && id != kEventCaptureLost && id != kEventKeyFocusLost && id != 2) {
        // The pane took the pointer, so a control that was hovered has to be told it is gone or it
        // would stay highlighted.
        if ((id == UIA::kEventMouseButton || id == UIA::kEventMouseMove) && data != nullptr) {
            const auto* mouse = static_cast<const UIA::MouseEventData*>(data);
            leaveContent(mouse->point, mouse->modifiers);
        }
        return true;
    }
    const GP::Point origin = getOrigin();
    if (id >= 1000 && id <= 1099 && data != nullptr) {
        auto* mouse = static_cast<UIA::MouseEventData*>(data);
        const UIA::Point32 saved = mouse->point;
        // A control holding the capture keeps receiving mouse events outside the work area, so a
        // drag can go on over the scrollbars.
        if (inWorkArea(saved) || getCaptureControl() != nullptr) {
            mouse->point = UIA::Point32{saved.x - origin.x, saved.y - origin.y};
            const bool result = Form::onEvent(id, data);
            mouse->point = saved;
            return result;
        }
        // The pointer leaving the window from outside the work area still leaves the content:
        // its hovered control hears of it.
        if (id == UIA::kEventMouseButton || id == UIA::kEventMouseMove || id == UIA::kEventMouseLeave)
            leaveContent(saved, mouse->modifiers);
        return true;
    }
    if (id == 1301)
        return false;
    // These carry a point too, but here a capture makes no difference: outside the work area they
    // are refused.
    if ((id == kEventHintRequest || id == 1300) && data != nullptr) {
        if (id == kEventHintRequest) {
            auto* hint = static_cast<HintRequestEventData*>(data);
            const GP::Point saved = hint->point;
            if (!inWorkArea(UIA::Point32{saved.x, saved.y}))
                return false;
            hint->point = GP::Point(saved.x - origin.x, saved.y - origin.y);
            const bool result = Form::onEvent(id, data);
            hint->point = saved;
            return result;
        }
        auto* mouse = static_cast<UIA::MouseEventData*>(data);
        const UIA::Point32 saved = mouse->point;
        if (!inWorkArea(saved))
            return false;
        mouse->point = UIA::Point32{saved.x - origin.x, saved.y - origin.y};
        const bool result = Form::onEvent(id, data);
        mouse->point = saved;
        return result;
    }
    return Form::onEvent(id, data);
}

void ScrollableForm::setMouseCapture()
{
    // A control's capture is given up before the flag is set. Should the release come back as a
    // capture-lost event, onEvent then doesn't mistake it for the loss of the pane's capture.
    if (getCaptureControl() != nullptr) {
        if (FormContainer* container = getFormContainer())
            container->releaseMouseCapture();
    }
    m_bPaneCapture = true;
    if (FormContainer* container = getFormContainer())
        container->setMouseCapture(*this);
}

bool ScrollableForm::releaseMouseCapture()
{
    // Cleared before the container is called, so that a capture-lost event arriving during the
    // call does not release again.
    m_bPaneCapture = false;
    if (FormContainer* container = getFormContainer())
        return container->releaseMouseCapture();
    return false;
}

// There is a single timer slot and the id is ignored, so a second call replaces the first. A
// countdown of -1 means no timer.
void ScrollableForm::setTimer(unsigned int, unsigned int ticks)
{
    m_iPaneTimerCountdown = static_cast<int32_t>(ticks);
    m_iPaneTimerReload = static_cast<int32_t>(ticks);
}

void ScrollableForm::deleteTimer(unsigned int)
{
    m_iPaneTimerCountdown = -1;
    m_iPaneTimerReload = -1;
}

// Turns the content point into a pane point and lets the base carry on from there. With an origin
// of (0, -40), (10, 100) becomes (10, 60). The caller's point stays shifted even if the base
// returns false.
bool ScrollableForm::translatePointToScreen(GP::Point& point)
{
    point.x += getOrigin().x;
    point.y += getOrigin().y;
    return Form::translatePointToScreen(point);
}

bool ScrollableForm::translatePointToWindow(GP::Point& point)
{
    point.x += getOrigin().x;
    point.y += getOrigin().y;
    return Form::translatePointToWindow(point);
}

bool ScrollableForm::translatePointToOverlay(GP::Point& point)
{
    point.x += getOrigin().x;
    point.y += getOrigin().y;
    return Form::translatePointToOverlay(point);
}

bool ScrollableForm::translateRectToScreen(GP::Rect& rect)
{
    // Opposite edges move by the same amount, so the rectangle keeps its size.
    rect.left += getOrigin().x;
    rect.right += getOrigin().x;
    rect.top += getOrigin().y;
    rect.bottom += getOrigin().y;
    return Form::translateRectToScreen(rect);
}

bool ScrollableForm::translateRectToWindow(GP::Rect& rect)
{
    rect.left += getOrigin().x;
    rect.right += getOrigin().x;
    rect.top += getOrigin().y;
    rect.bottom += getOrigin().y;
    return Form::translateRectToWindow(rect);
}

// Goes the other way, from pane to content, so the origin is subtracted. The point is a copy and
// the caller's stays as it was.
Control* ScrollableForm::getAutomationControlUnderPoint(GP::Point point, int& id)
{
    point.x -= getOrigin().x;
    point.y -= getOrigin().y;
    return Form::getAutomationControlUnderPoint(point, id);
}

}  // namespace ZT::TGK
