/*
 * Translates between the list control's coordinates, in which events and drawing arrive, and the
 * form's own, which are shifted by the scroll origin. Points and regions on their way in have the
 * origin subtracted before the base form sees them; those on their way out have it added. The
 * visible rectangle limits drawing and decides whether mouse, drag and hint points count as
 * inside. Event data is shifted in place and its point put back after the base call, so the caller
 * finds its own coordinates again.
 */
#include "OriginForm_TGK.h"

#include <algorithm>

#include "Control_TGK.h"
#include "FormContainer_TGK.h"

namespace ZT::TGK::DETAIL {

namespace {
// Right and bottom edges are excluded, so two touching rectangles never both claim a point and a
// zero-width one claims none.
bool holds(const GP::Rect& r, int32_t x, int32_t y) { return r.left <= x && x < r.right && r.top <= y && y < r.bottom; }
}  // namespace

GP::Rect OriginForm::getVisibleRect() const
{
    // Work area and list position share one coordinate system; a work area starting at 110 in a
    // list at 100 gives 10.
    const int32_t dx = m_listPosition.left, dy = m_listPosition.top;
    return GP::Rect(m_workArea.left - dx, m_workArea.top - dy, m_workArea.right - dx, m_workArea.bottom - dy);
}

bool OriginForm::onEvent(uint32_t id, UIA::EventData* data)
{
    const GP::Rect v = getVisibleRect();
    if (id >= 1000 && id <= 1099 && data != nullptr) {
        auto* mouse = static_cast<UIA::MouseEventData*>(data);
        const bool inside = !v.isEmpty() && holds(v, mouse->point.x, mouse->point.y);
        // With a control holding the capture, events keep flowing when the pointer leaves the
        // area, so a drag begun inside can finish outside.
        if (inside || getCaptureControl() != nullptr) {
            const UIA::Point32 saved = mouse->point;
            // With an origin of -40, a pointer at y 10 lies over form position 50.
            mouse->point.x -= m_origin.x;
            mouse->point.y -= m_origin.y;
            const bool used = Form::onEvent(id, data);
            mouse->point = saved;
            return used;
        }
        // Outside the work area the form's controls only learn that the mouse left.
        if (id == UIA::kEventMouseButton || id == UIA::kEventMouseMove)
            return onMouseEvent(UIA::kEventMouseLeave, mouse);
        return Form::onEvent(id, data);
    }
    switch (id) {
    case UIA::kEventDragOver: {
        if (data == nullptr)
            return false;
        auto* mouse = static_cast<UIA::MouseEventData*>(data);
        // Unlike the mouse events above, a captured control makes no difference here: outside the
        // area the drag is refused.
        if (!holds(v, mouse->point.x, mouse->point.y))
            return false;
        const UIA::Point32 saved = mouse->point;
        mouse->point.x -= m_origin.x;
        mouse->point.y -= m_origin.y;
        const bool used = Form::onEvent(id, data);
        mouse->point = saved;
        return used;
    }
    case UIA::kEventDrop:
        return false;
    case kEventCaptureLost:
        // Release the control's capture only if this form is the container's capture form; the
        // base form hears of the loss in either case.
        if (getFormContainer() != nullptr && getFormContainer()->getCaptureForm() == this &&
            getCaptureControl() != nullptr)
            getCaptureControl()->releaseMouseCapture();
        return Form::onEvent(id, data);
    case kEventHintRequest: {
        if (data == nullptr)
            return false;
        auto* hint = static_cast<HintRequestEventData*>(data);
        if (holds(v, hint->point.x, hint->point.y)) {
            const GP::Point saved = hint->point;
            hint->point.x -= m_origin.x;
            hint->point.y -= m_origin.y;
            const bool used = Form::onEvent(id, data);
            hint->point = saved;
            return used;
        }
        // Outside the area no control can supply a hint, so the form's own text is offered, and
        // without one the request is declined.
        if (getHintText().empty())
            return false;
        hint->text = getHintText();
        hint->lookup = true;
        return true;
    }
    default:
        return Form::onEvent(id, data);
    }
}

GP::Point OriginForm::getVisibleSize() const
{
    // Reports the work area, not the size stored by the base form. Code here that needs the stored
    // size calls Form::getVisibleSize explicitly.
    return GP::Point(m_workArea.right - m_workArea.left, m_workArea.bottom - m_workArea.top);
}

void OriginForm::setVisibleSize(const GP::Point& size)
{
    // Comparing with the override instead would test against the work area and could skip a needed
    // resize.
    if (size == Form::getVisibleSize())
        return;
    Form::resize(size);
    invalidate(0);
}

void OriginForm::resize(const GP::Point& size)
{
    // When the stored visible size already matches, the optimal size is left alone as well.
    if (size == Form::getVisibleSize())
        return;
    setOptimalSize(size);
    setVisibleSize(size);
}

void OriginForm::setOptimalSize(const GP::Point& size)
{
    if (size == getOptimalSize())
        return;
    Form::setOptimalSize(size);
    invalidate(0);
}

bool OriginForm::getOpaqueRegion(GP::Region& region) const
{
    const GP::Rect v = getVisibleRect();
    if (isTransparent()) {
        Form::getOpaqueRegion(region);
        if (region.isEmpty())
            return false;
        // The base region is in form coordinates, so it has to be shifted before it can be cut to
        // the visible rectangle.
        region.moveBy(m_origin.x, m_origin.y);
        region.intersect(v);
        return !region.isEmpty();
    }
    GP::Region r(GP::Rect(0, 0, std::max(v.right, 0), std::max(v.bottom, 0)));
    region.expropriate(r);
    return true;
}

bool OriginForm::getInvalidRegion(GP::Region& region, uint32_t aspects)
{
    Form::getInvalidRegion(region, aspects);
    const GP::Point stored = Form::getVisibleSize();
    // A region covering the whole stored form is passed on as it is, neither shifted nor cut.
    if (region.isSingleRect() && region.getBoundingBox() == GP::Rect(0, 0, stored.x, stored.y))
        return true;
    if (!region.isEmpty()) {
        region.moveBy(m_origin.x, m_origin.y);
        region.intersect(getVisibleRect());
    }
    return !region.isEmpty();
}

bool OriginForm::onDraw(UIA::Picture& picture, const GP::Region& region)
{
    // The picture is shared with the caller, so its clip and origin are remembered here and
    // restored at the end.
    const bool hadClip = picture.isClipActive();
    const GP::Rect oldClip = picture.getClipRect();
    const GP::Point oldOrigin = picture.getOrigin();
    GP::Rect clip = getVisibleRect();
    if (hadClip)
        clip = GP::Rect(std::max(clip.left, oldClip.left), std::max(clip.top, oldClip.top),
                        std::min(clip.right, oldClip.right), std::min(clip.bottom, oldClip.bottom));
    // If the two clips don't overlap, the intersection is inverted, for example left 60 and right
    // 50; an empty rectangle is set instead.
    picture.setClipRect(clip.isEmpty() ? GP::Rect() : clip);
    bool drawn;
    if (m_origin.x != 0 || m_origin.y != 0) {
        // The clip stays on its pixels while the origin moves.
        picture.setOrigin(GP::Point(oldOrigin.x + m_origin.x, oldOrigin.y + m_origin.y));
        GP::Region moved;
        region.copyTo(moved);
        // The region moves opposite to the picture's origin: with an origin of -40, rows 0 to 20
        // of the pane are rows 40 to 60 of the form. A copy is moved because the caller's region
        // is const.
        moved.moveBy(-m_origin.x, -m_origin.y);
        drawn = Form::onDraw(picture, moved);
    } else {
        drawn = Form::onDraw(picture, region);
    }
    // The origin goes back first, so the old clip is set under the same origin it was read under.
    picture.setOrigin(oldOrigin);
    if (hadClip)
        picture.setClipRect(oldClip);
    else
        picture.resetClipRect();
    return drawn;
}

bool OriginForm::translatePointToScreen(GP::Point& point)
{
    point.x += m_origin.x;
    point.y += m_origin.y;
    // Without a container the result is true and the point is only shifted by the scroll origin.
    return getFormContainer() == nullptr || getFormContainer()->translatePointFormToScreen(*this, point);
}

bool OriginForm::translatePointToWindow(GP::Point& point)
{
    point.x += m_origin.x;
    point.y += m_origin.y;
    return getFormContainer() == nullptr || getFormContainer()->translatePointFormToWindow(*this, point);
}

bool OriginForm::translateRectToScreen(GP::Rect& rect)
{
    rect = GP::Rect(rect.left + m_origin.x, rect.top + m_origin.y, rect.right + m_origin.x, rect.bottom + m_origin.y);
    return getFormContainer() == nullptr || getFormContainer()->translateRectFormToScreen(*this, rect);
}

bool OriginForm::translateRectToWindow(GP::Rect& rect)
{
    rect = GP::Rect(rect.left + m_origin.x, rect.top + m_origin.y, rect.right + m_origin.x, rect.bottom + m_origin.y);
    return getFormContainer() == nullptr || getFormContainer()->translateRectFormToWindow(*this, rect);
}

Control* OriginForm::getAutomationControlUnderPoint(GP::Point point, int& id)
{
    // The point was passed by value, so the caller's copy stays unshifted.
    point.x -= m_origin.x;
    point.y -= m_origin.y;
    // The first match in control order wins. An automatable control answering with a negative ID
    // doesn't end the search, and this function writes id only on a find.
    for (Control* control : getControls()) {
        if (!control->isVisible() || !holds(control->getPosition(), point.x, point.y))
            continue;
        if (control->getAutomatable()) {
            const int32_t found = control->getAutomationID(point);
            if (found >= 0) {
                id = found;
                return control;
            }
        } else if (FormContainer* container = control->castToFormContainer()) {
            if (Control* inner = container->getAutomationControlUnderPoint(point, id))
                return inner;
        }
    }
    return nullptr;
}

}  // namespace ZT::TGK::DETAIL
