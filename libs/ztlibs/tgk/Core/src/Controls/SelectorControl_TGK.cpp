/*
 * Lets the user choose a value by mouse, wheel or keyboard and shows it as a frame of a picture
 * strip or as a slider, over a background. The shared state is m_fPosition, where 0 is the minimum
 * and 1 the maximum: index, value, strip frame and slider point are all derived from it. Input
 * handlers change the position, request a repaint and report through notifyValue, inside an edit
 * that ends with the button release, the lost capture, the wheel countdown or the end of
 * setValueAndNotify. Pictures are acquired before the rectangle is fitted to their frame size.
 * Resource records from version 7 on are translated into the same members.
 */
#include "SelectorControl_TGK.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Assertion_GP.h"
#include "EventData_UIA.h"
#include "Form_TGK.h"
#include "Keys_UIA.h"
#include "ResourceEntry_TGK.h"

namespace ZT::TGK {

namespace {

// Truncation towards zero that saturates: positions outside 0..1 and rectangles from
// resources must not turn into undefined conversions.
int64_t truncSat(float f)
{
    // NaN compares false with both limits below, so without this test it would reach the cast.
    if (std::isnan(f))
        return 0;
    // The limit lies a little under 2^63 (about 9.22e18), so each float that gets past both tests
    // fits in int64_t.
    if (f >= 9.0e18f)
        return std::numeric_limits<int64_t>::max();
    if (f <= -9.0e18f)
        return std::numeric_limits<int64_t>::min();
    return int64_t(f);
}

uint32_t truncIndex(float f)
{
    // A negative position gives index 0 instead of wrapping to a huge unsigned number.
    return uint32_t(std::clamp<int64_t>(truncSat(f), 0, UINT32_MAX));
}

int32_t toS32(int64_t v)
{
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

SelectorControl::SelectorControl()
{
    setHighlightable(true);
}

float SelectorControl::getValue() const
{
    // The value is built from the rounded index, not from the raw position, so it falls on a step.
    // With range 0 to 10, 5 steps and position 0.33, the index is 2 and the value 4. Without steps
    // or with an empty range it is the minimum.
    if (m_iSteps == 0 || m_fMaximum == m_fMinimum)
        return m_fMinimum;
    const float delta = (m_fMaximum - m_fMinimum) / float(m_iSteps);
    float v = m_fMinimum + float(getIndex()) * delta;
    // The index can exceed m_iSteps when the position is above 1, and float rounding can overshoot
    // too, so the result is held within the limits.
    if (v > m_fMaximum)
        v = m_fMaximum;
    if (v < m_fMinimum)
        v = m_fMinimum;
    return v;
}

uint32_t SelectorControl::getIndex() const
{
    if (m_iSteps == 0 || m_fMaximum == m_fMinimum)
        return 0;
    // Adding 0.5 before truncation rounds to the nearest step: position 0.33 of 5 steps is 1.65,
    // then 2.15, so 2. The result is not capped at m_iSteps.
    return truncIndex(m_fPosition * float(m_iSteps) + 0.5f);
}

void SelectorControl::setIndex(uint32_t index)
{
    if (m_iSteps == 0) {
        movePosition(0.0f);
        return;
    }
    // An index past the last step stops at position 1.
    movePosition(std::min(1.0f, float(index) / float(m_iSteps)));
}

void SelectorControl::setValue(float value)
{
    if (std::isnan(value))
        return;
    const float range = m_fMaximum - m_fMinimum;
    // The position is neither limited to 0..1 nor rounded to a step here: 5 in a range of -10 to
    // 10 gives 0.75, and 20 gives 1.5. An empty range would divide by zero, so it maps to 0.
    movePosition(range == 0.0f ? 0.0f : (value - m_fMinimum) / range);
}

void SelectorControl::setDefaultValue(float value)
{
    if (std::isnan(value))
        return;
    // Unlike std::clamp, this form is defined for a minimum above the maximum; the minimum wins
    // then.
    m_fDefaultValue = std::max(m_fMinimum, std::min(value, m_fMaximum));
}

void SelectorControl::setRange(float minimum, float maximum)
{
    if (std::isnan(minimum) || std::isnan(maximum))
        return;
    // The position stays as it is, so getValue changes with the limits: position 0.5 with enough
    // steps means 5 in 0 to 10 and 50 in 0 to 100. Listeners are not told.
    m_fMinimum = minimum;
    m_fMaximum = maximum;
}

void SelectorControl::setSteps(uint32_t steps)
{
    if (steps == m_iSteps)
        return;
    // The position is kept and the index follows the new count: 0.5 is index 5 of 10 steps and
    // index 10 of 20.
    m_iSteps = steps;
    invalidate(0);
}

void SelectorControl::movePosition(float p)
{
    // Moves of 0.0001 or less are dropped, which saves a repaint when the same value is set again.
    // The negated comparison also rejects a NaN difference, as between two equal infinities.
    if (std::isnan(p) || !(std::fabs(p - m_fPosition) > 0.0001f))
        return;
    m_fPosition = p;
    invalidateMovedSlider();
}

void SelectorControl::notifyValue(uint32_t event, UIA::EventData* data)
{
    // The notice lives on the stack, so its address is valid only during this call. Index and
    // value are read now, so the position must be updated before the call.
    SelectorValueEventData notice;
    notice.event = event;
    notice.data = data;
    notice.index = getIndex();
    notice.value = getValue();
    notifyListeners(kListenerValue, &notice, false);
}

void SelectorControl::leaveEdit(uint32_t event, UIA::EventData* data)
{
    // Only the outermost edit is really ended. At depth 2 the count drops to 1 and the edit stays
    // open for whoever began it.
    if (getEditDepth() <= 1)
        endEdit(event, data);
    else
        setEditDepth(getEditDepth() - 1);
}

void SelectorControl::setValueAndNotify(float value, uint32_t event, UIA::EventData* data)
{
    // Tested before startEdit, so that a rejected value opens no edit.
    if (std::isnan(value))
        return;
    // The edit opens before the change and closes after the notice, so listeners get the new value
    // while the edit is still open. The notice goes out even if setValue found nothing to move.
    startEdit(event, data);
    setValue(value);
    notifyValue(event, data);
    leaveEdit(event, data);
}

PictureManager* SelectorControl::pictureManager() const
{
    Form* form = getForm();
    return form != nullptr ? form->getPictureManager() : nullptr;
}

bool SelectorControl::isTransparent() const
{
    // An opaque background settles the question at once. Otherwise a strip decides by its alpha
    // channel, since it fills the control, while a slider covers only part of it and leaves the
    // control transparent.
    const UIA::Picture* back = m_background.getPicture();
    switch (m_background.getDrawMode()) {
    case DETAIL::PanelItem::ePicture:
    case DETAIL::PanelItem::eStretchedPicture:
        if (back != nullptr && !back->hasAlphaChannel())
            return false;
        break;
    case DETAIL::PanelItem::eColour:
        if ((m_background.getColour() >> 24) == 0xFF)
            return false;
        break;
    default:
        break;
    }
    if (m_bStripMode && m_slider.get() != nullptr)
        return m_slider.get()->hasAlphaChannel();
    return true;
}

bool SelectorControl::getOpaqueRegion(GP::Region& region) const
{
    const GP::Rect& rect = getPosition();
    const UIA::Picture* slider = m_slider.get();
    const uint32_t mode = m_background.getDrawMode();
    const UIA::Picture* back = m_background.getPicture();
    // Must agree with the background cases in isTransparent: a picture without alpha channel, or a
    // colour whose top byte is 0xFF.
    const bool opaqueBackground =
        ((mode == DETAIL::PanelItem::ePicture || mode == DETAIL::PanelItem::eStretchedPicture) && back != nullptr &&
         !back->hasAlphaChannel()) ||
        (mode == DETAIL::PanelItem::eColour && (m_background.getColour() >> 24) == 0xFF);
    GP::Rect opaque;
    if (opaqueBackground) {
        opaque = rect.isEmpty() ? GP::Rect() : rect;
    } else {
        // False means that nothing is known to be opaque, and the caller's region is left
        // untouched.
        if (slider == nullptr || slider->hasAlphaChannel())
            return false;
        if (m_bStripMode) {
            opaque = rect.isEmpty() ? GP::Rect() : rect;
        } else {
            const int64_t fw = slider->getAnimationWidth();
            const int64_t fh = slider->getAnimationHeight();
            if (fw >= 1 && fh >= 1) {
                // Only the frame at its present place is opaque. The point is the one drawSlider
                // uses; if the two differed, the region would claim pixels the slider does not
                // cover.
                const GP::Point p = sliderPoint();
                opaque = GP::Rect(p.x, p.y, toS32(p.x + fw), toS32(p.y + fh));
            }
        }
    }
    GP::Region r(opaque);
    region.expropriate(r);
    return true;
}

void SelectorControl::onInit(Form* form)
{
    Control::onInit(form);
    PictureManager* manager = pictureManager();
    m_slider.acquire(manager);
    m_background.getPictureRef().acquire(manager);
    // Has to follow the acquire calls: it takes the size from the slider picture and does nothing
    // without one.
    initDependentVars();
}

void SelectorControl::onDestroy()
{
    // The timer is registered by the first wheel step and stays until here.
    if (m_bWheelTimerRegistered) {
        deleteTimer(0);
        m_bWheelTimerRegistered = false;
    }
    // -1 is the idle state, in which onTimer does nothing.
    m_iWheelCountdown = -1;
    // The manager is fetched and both pictures are released before the base class is torn down,
    // the reverse of onInit.
    PictureManager* manager = pictureManager();
    m_background.getPictureRef().release(manager);
    m_slider.release(manager);
    Control::onDestroy();
}

void SelectorControl::initDependentVars()
{
    const UIA::Picture* slider = m_slider.get();
    if (slider == nullptr)
        return;
    const int64_t fw = slider->getAnimationWidth();
    const int64_t fh = slider->getAnimationHeight();
    GP::Rect rect = getPosition();
    // The picture dictates the sides that are not track: both for a strip, the width for a
    // vertical slider, the height for a horizontal one. The remaining side keeps the length from
    // the resource.
    if (m_bStripMode) {
        rect.right = toS32(rect.left + fw);
        rect.bottom = toS32(rect.top + fh);
    } else if (m_bVertical) {
        rect.right = toS32(rect.left + fw);
    } else {
        rect.bottom = toS32(rect.top + fh);
    }
    if (!(rect == getPosition()))
        setPosition(rect);
}

GP::Point SelectorControl::sliderPoint() const
{
    const GP::Rect& rect = getPosition();
    const UIA::Picture* slider = m_slider.get();
    const int64_t fw = slider != nullptr ? slider->getAnimationWidth() : 0;
    const int64_t fh = slider != nullptr ? slider->getAnimationHeight() : 0;
    // Vertical positions grow upwards while rows grow downwards, so the distance is subtracted.
    // With 100 rows and a frame of 20, travel is 80: position 0 puts the frame at top + 80,
    // position 0.5 moves it by 39 to top + 41, and position 1 puts it at top + 1.
    if (m_bVertical) {
        const int64_t travel = int64_t(rect.bottom) - rect.top - fh;
        const int64_t moved = truncSat(m_fPosition * float(travel - 1));
        // truncSat may return the ends of the 64-bit range; limiting the distance to 2^40 keeps
        // the sum from overflowing before toS32 narrows it.
        return GP::Point(rect.left, toS32(rect.top + travel - std::clamp<int64_t>(moved, -(int64_t(1) << 40),
                                                                                    int64_t(1) << 40)));
    }
    // In 100 columns with a frame of 20, travel is 79: position 0 is at left, position 1 at left +
    // 79.
    const int64_t travel = int64_t(rect.right) - rect.left - fw - 1;
    const int64_t moved = truncSat(m_fPosition * float(travel));
    return GP::Point(toS32(rect.left + std::clamp<int64_t>(moved, -(int64_t(1) << 40), int64_t(1) << 40)), rect.top);
}

void SelectorControl::invalidateMovedSlider()
{
    Form* form = getForm();
    const UIA::Picture* slider = m_slider.get();
    // A strip changes its whole picture with the position, and without a form or slider there is
    // no smaller area to name, so the full control is repainted.
    if (m_bStripMode || form == nullptr || slider == nullptr) {
        invalidate(0);
        return;
    }
    // The repainted band spans the old and the new frame, which erases the one and draws the
    // other. Moving a 20-pixel frame from x 10 to 30 invalidates 10 to 50. A move that stays on
    // the same pixel needs no repaint.
    const GP::Point old = m_lastSliderPoint;
    const GP::Point now = sliderPoint();
    m_lastSliderPoint = now;
    const GP::Rect& rect = getPosition();
    if (m_bVertical) {
        if (now.y == old.y)
            return;
        m_sliderUpdateRect = GP::Rect(rect.left, std::min(old.y, now.y), rect.right,
                                      toS32(int64_t(std::max(old.y, now.y)) + slider->getAnimationHeight()));
    } else {
        if (now.x == old.x)
            return;
        m_sliderUpdateRect = GP::Rect(std::min(old.x, now.x), rect.top,
                                      toS32(int64_t(std::max(old.x, now.x)) + slider->getAnimationWidth()),
                                      rect.bottom);
    }
    form->invalidateRect(m_sliderUpdateRect);
}

void SelectorControl::drawSlider(UIA::Picture& picture)
{
    const UIA::Picture* slider = m_slider.get();
    if (slider == nullptr)
        return;
    // Remembers where the frame is drawn, so that the next invalidateMovedSlider covers exactly
    // this spot.
    m_lastSliderPoint = sliderPoint();
    // With the disabled look on, frame 1 is shown while the control is disabled; otherwise frame
    // 0.
    const unsigned frame = (!isEnabled() && m_bDisabledLook) ? 1 : 0;
    picture.putPicture(m_lastSliderPoint.x, m_lastSliderPoint.y, *slider, frame);
}

void SelectorControl::onDraw(UIA::Picture& picture)
{
    const GP::Rect& rect = getPosition();
    m_background.draw(picture, rect, 0, rect);
    if (!m_bStripMode) {
        drawSlider(picture);
        return;
    }
    const UIA::Picture* strip = m_slider.get();
    if (strip == nullptr)
        return;
    // At least 1, so that frames - 1 cannot wrap below zero.
    const uint32_t frames = std::max(strip->getNumAnimations(), 1u);
    uint32_t frame = 0;
    // The disabled look reserves the last frame. Of 10 frames, a disabled control shows frame 9
    // and an enabled one spreads positions 0 to 1 over frames 0 to 8, with 0.5 on frame 4. Without
    // the disabled look all 10 are used and 0.5 gives frame 5. The test for 2 frames keeps frames
    // - 2 from wrapping.
    if (m_bDisabledLook && !isEnabled())
        frame = frames - 1;
    else if (m_bDisabledLook)
        frame = frames >= 2 ? truncIndex(float(frames - 2) * m_fPosition + 0.5f) : 0;
    else
        frame = truncIndex(float(frames - 1) * m_fPosition + 0.5f);
    picture.putPicture(rect.left, rect.top, *strip, frame);
}

float SelectorControl::calculateMouseDragPos(int32_t x, int32_t y, bool start, float factor)
{
    const GP::Rect& rect = getPosition();
    const int32_t coordinate = m_bVertical ? y : x;
    // A press only records the starting point. Dragging is relative, so the slider does not jump
    // to the pointer.
    if (start) {
        m_fDragBase = m_fPosition;
        m_iLastCoordinate = coordinate;
        return m_fPosition;
    }
    // A control one pixel long has no travel to divide by.
    const int64_t length = m_bVertical ? int64_t(rect.bottom) - rect.top - 1 : int64_t(rect.right) - rect.left - 1;
    if (length <= 0)
        return m_fPosition;
    // The movement since the last accepted point, as a share of the length. Over a length of 100
    // with factor 1, 30 pixels change the position by 0.3. Rows grow downwards, so a vertical drag
    // subtracts.
    const float moved = float(int64_t(coordinate) - m_iLastCoordinate) * factor / float(length);
    const float q = m_bVertical ? m_fDragBase - moved : m_fDragBase + moved;
    // At either end the base and coordinate are not advanced. With base 0.9 at pixel 90 and length
    // 100, pixel 120 gives 1; going back to 105 still gives 1, and 95 gives 0.95, so the slider
    // meets the pointer again where it left it.
    if (q > 1.0f)
        return 1.0f;
    if (q < 0.0f)
        return 0.0f;
    if (std::isnan(q))
        return m_fPosition;
    // Advancing the base with each accepted move lets a changed factor, as when Shift is pressed
    // during a drag, act only on the movement from here on.
    m_fDragBase = q;
    m_iLastCoordinate = coordinate;
    return q;
}

float SelectorControl::calculateMouseClickPos(int32_t x, int32_t y, bool start)
{
    // The margin is fixed at the press and used for the whole gesture, even if m_iClickMargin
    // changes meanwhile.
    if (start)
        m_iGestureMargin = int32_t(std::min<uint32_t>(m_iClickMargin, INT32_MAX));
    const GP::Rect& rect = getPosition();
    const int64_t m = m_iGestureMargin;
    // A track shorter than its margins leaves the position where it is.
    const int64_t divisor = (m_bVertical ? int64_t(rect.bottom) - rect.top : int64_t(rect.right) - rect.left) - 2 * m - 1;
    if (divisor <= 0)
        return m_fPosition;
    // The pointer sets the position directly. In a width of 101 with margin 10 the divisor is 80,
    // so 50 pixels from the left gives 40 / 80 = 0.5. Clicks inside the margins are clamped to 0
    // or 1.
    const float q = m_bVertical ? 1.0f - float(int64_t(y) - rect.top - m) / float(divisor)
                                : float(int64_t(x) - rect.left - m) / float(divisor);
    return std::clamp(q, 0.0f, 1.0f);
}

float SelectorControl::calculateMouseCirclePos(int32_t x, int32_t y)
{
    const GP::Rect& rect = getPosition();
    const int64_t rx = int64_t(x) - rect.left + m_iCircleOffsetX;
    const int64_t ry = int64_t(y) - rect.top + m_iCircleOffsetY;
    const int64_t dx = rx >= 0 ? rx : (int64_t(rect.right) - rect.left) - rx;
    const int64_t dy = ry >= 0 ? ry : (int64_t(rect.bottom) - rect.top) - ry;
    // The centre lies 16 pixels from the left and top once the offsets are added; dividing by 16
    // makes that point 0.
    const double a = double(dx) / 16.0 - 1.0;
    const double b = double(dy) / 16.0 - 1.0;
    const double r = std::sqrt(a * a + b * b);
    double angle = 0.0;
    if (r != 0.0) {
        // acos covers only half a turn, measured from straight down, so the side of the centre
        // selects u or 1 - u. Down is 0, left 0.25, up 0.5 and right 0.75. The clamp keeps
        // rounding from pushing the quotient outside the domain of acos.
        const double u = std::acos(std::clamp(b / r, -1.0, 1.0)) / (2.0 * M_PI);
        double v = (rx >= 0 && dx > 16) ? 1.0 - u : u;
        if (ry < 0) {
            v = 0.5 - v;
            if (v < 0.0)
                v += 1.0;
        }
        // A full turn is the same direction as 0.
        angle = v < 1.0 ? v : 0.0;
        angle = std::clamp(angle, 0.0, 1.0);
    }
    const float result = float(angle);
    // Without wrap-around, a jump across the seam at the bottom is ignored: at position 0.1 a
    // pointer at 0.9 changes nothing, so the control cannot flip from minimum to maximum.
    if (!m_bWrapAround &&
        ((result >= 0.75f && m_fPosition <= 0.25f) || (result <= 0.25f && m_fPosition >= 0.75f)))
        return m_fPosition;
    return result;
}

bool SelectorControl::onMouseButton(UIA::MouseButtonEventData& data)
{
    const bool left = data.button == UIA::kMouseLeft;
    const bool doubleClick = data.state == UIA::kMouseDoubleClick;
    // The reset gesture is handled first and does not end the method. A left press with the
    // command modifier resets the value and then still begins a gesture below; in drag mode that
    // gesture starts from the reset position.
    switch (m_iResetGesture) {
    case eResetZeroOnDoubleClick:
        // Zero must lie strictly inside the range; for 0 to 10 the double click does nothing.
        if (left && doubleClick && m_fMinimum < 0.0f && 0.0f < m_fMaximum)
            setValueAndNotify(0.0f, UIA::kEventMouseButton, &data);
        break;
    case eResetDoubleClick:
        if (left && doubleClick)
            setValueAndNotify(m_fDefaultValue, UIA::kEventMouseButton, &data);
        break;
    case eResetCommandClick:
        if (data.state == UIA::kMouseDown && (data.modifiers & UIA::kModCommand) != 0)
            setValueAndNotify(m_fDefaultValue, UIA::kEventMouseButton, &data);
        break;
    case eResetRightClick:
        if (data.button == UIA::kMouseRight && data.state != UIA::kMouseUp)
            setValueAndNotify(m_fDefaultValue, UIA::kEventMouseButton, &data);
        break;
    default:
        break;
    }
    if (!left)
        return true;
    if (data.state == UIA::kMouseDown) {
        // The edit opened here stays open over the moves until the button is released or the
        // capture is lost.
        startEdit(UIA::kEventMouseButton, &data);
        switch (m_iMouseMode) {
        case eDrag:
            m_fPosition = calculateMouseDragPos(data.point.x, data.point.y, true, m_fDragScale);
            break;
        case eClick:
            m_fPosition = calculateMouseClickPos(data.point.x, data.point.y, true);
            break;
        case eCircle:
            m_fPosition = calculateMouseCirclePos(data.point.x, data.point.y);
            break;
        default:
            break;
        }
        // The position was assigned directly, without movePosition, so the repaint has to be
        // requested here.
        invalidateMovedSlider();
        notifyValue(UIA::kEventMouseButton, &data);
        setMouseCapture();
    } else if (data.state == UIA::kMouseUp) {
        // The press went elsewhere: another control holds the capture.
        if (!hasMouseCapture())
            return false;
        // Setting the value just read snaps the position to its step: with range 0 to 1 and 4
        // steps, 0.6 becomes index 2 and so 0.5. The notice after it reports the settled position.
        setValue(getValue());
        notifyValue(UIA::kEventMouseButton, &data);
        releaseMouseCapture();
        leaveEdit(UIA::kEventMouseButton, &data);
    }
    return true;
}

bool SelectorControl::onMouseMove(UIA::MouseMoveEventData& data)
{
    if (!hasMouseCapture())
        return false;
    // The Shift factor affects drag mode only; click and circle follow the pointer itself.
    const float factor = (data.modifiers & UIA::kModShift) != 0 ? m_fShiftFactor : 1.0f;
    float p = m_fPosition;
    switch (m_iMouseMode) {
    case eDrag:
        p = calculateMouseDragPos(data.point.x, data.point.y, false, factor * m_fDragScale);
        break;
    case eClick:
        p = calculateMouseClickPos(data.point.x, data.point.y, false);
        break;
    case eCircle:
        p = calculateMouseCirclePos(data.point.x, data.point.y);
        break;
    default:
        break;
    }
    if (p == m_fPosition || std::isnan(p))
        return true;
    // Assigned directly because movePosition would swallow the tiny changes of a slow, finely
    // scaled drag.
    m_fPosition = p;
    notifyValue(UIA::kEventMouseMove, &data);
    invalidateMovedSlider();
    return true;
}

void SelectorControl::beginWheelStep(UIA::MouseWheelEventData& data)
{
    // A wheel has no release to end the edit, so the first step opens one by hand with depth 1 and
    // a begin notice, and the timer closes it later. Steps that find an edit open send no second
    // begin notice.
    if (getEditDepth() == 0) {
        if (!m_bWheelTimerRegistered && getForm() != nullptr) {
            setTimer(0, 1);
            m_bWheelTimerRegistered = true;
        }
        setEditDepth(1);
        ControlEventData notice;
        notice.event = UIA::kEventMouseWheel;
        notice.data = &data;
        notifyListeners(kListenerEditBegin, &notice, false);
    }
    // Each step restarts the countdown, so a run of quick steps forms one edit.
    m_iWheelCountdown = kWheelCountdown;
}

void SelectorControl::setPositionExact(float p)
{
    if (std::isnan(p))
        return;
    // Takes the position as given, without the 0.0001 threshold of movePosition and without
    // limiting it to 0..1.
    m_fPosition = p;
    invalidateMovedSlider();
}

bool SelectorControl::onMouseWheel(UIA::MouseWheelEventData& data)
{
    beginWheelStep(data);
    float step = float(data.delta) / 1000.0f * m_fDragScale;
    // Shift gives the larger step here: at drag scale 1 a delta of 100 moves 0.1 with Shift and
    // 0.01 without.
    if ((data.modifiers & UIA::kModShift) == 0)
        step *= 0.1f;
    const float p = m_fPosition + step;
    // Kept within 0..1, so turning on at an end changes nothing, though the notice below is still
    // sent.
    if (!std::isnan(p))
        movePosition(std::clamp(p, 0.0f, 1.0f));
    notifyValue(UIA::kEventMouseWheel, &data);
    invalidate(0);
    return true;
}

void SelectorControl::onTimer(UIA::EventData* data)
{
    // Counts timer events since the last wheel step. From 2 it goes to 1, then 0, and the third
    // event ends the edit; -1 then keeps further events idle.
    if (m_iWheelCountdown > 0) {
        --m_iWheelCountdown;
    } else if (m_iWheelCountdown == 0) {
        m_iWheelCountdown = -1;
        endEdit(2, data);
    }
}

bool SelectorControl::onKey(UIA::EventData* data)
{
    const auto* key = static_cast<const UIA::KeyEventData*>(data);
    if (key == nullptr || !m_bKeyboardControl || !isHighlighted())
        return false;
    const float v = getValue();
    // One step of the value. Without steps it is 0, so the arrow and page keys change nothing and
    // only Home and End can act.
    const float delta = m_iSteps == 0 ? 0.0f : (m_fMaximum - m_fMinimum) / float(m_iSteps);
    float next = v;
    switch (key->key & UIA::kKeyCodeMask) {
    case UIA::kKeyHome:
        next = m_fMaximum;
        break;
    case UIA::kKeyEnd:
        next = m_fMinimum;
        break;
    case UIA::kKeyPageUp:
        next = v + 10.0f * delta;
        break;
    case UIA::kKeyPageDown:
        next = v - 10.0f * delta;
        break;
    case UIA::kKeyUp:
        next = v + delta;
        break;
    case UIA::kKeyDown:
        next = v - delta;
        break;
    default:
        return false;
    }
    next = std::max(m_fMinimum, std::min(next, m_fMaximum));
    // A key that changes nothing, such as Up at the maximum, is reported as not handled.
    if (next == v)
        return false;
    setValueAndNotify(next, UIA::kEventKeyDown, data);
    return true;
}

bool SelectorControl::onEvent(uint32_t id, UIA::EventData* data)
{
    // The gesture is cut off, so there is no snap to a step and no value notice as on a normal
    // release. endEdit is called directly instead of stepping the depth down with leaveEdit, and
    // the base class does not get this event.
    if (id == kEventCaptureLost) {
        Form* form = getForm();
        if (form != nullptr && form->getCaptureControl() != nullptr)
            releaseMouseCapture();
        endEdit(kEventCaptureLost, data);
        return true;
    }
    // The base class runs first, and its answer does not stop the control's own handling; the
    // event counts as handled if either side took it.
    const bool base = Control::onEvent(id, data);
    bool own = false;
    switch (id) {
    case 2:
        onTimer(data);
        break;
    case UIA::kEventMouseButton:
        own = data != nullptr && onMouseButton(*static_cast<UIA::MouseButtonEventData*>(data));
        break;
    case UIA::kEventMouseMove:
        own = data != nullptr && onMouseMove(*static_cast<UIA::MouseMoveEventData*>(data));
        break;
    case UIA::kEventMouseWheel:
        own = data != nullptr && onMouseWheel(*static_cast<UIA::MouseWheelEventData*>(data));
        break;
    case UIA::kEventKeyDown:
        own = onKey(data);
        break;
    default:
        break;
    }
    return base || own;
}

void SelectorControl::applySliderID(uint32_t id, bool now)
{
    PictureManager* manager = pictureManager();
    // The old picture must be released while the reference still carries the old ID. An unchanged
    // ID keeps its picture.
    if (id != m_slider.getID())
        m_slider.release(manager);
    m_slider.assignID(id);
    // Without now, or without a form to supply the manager, only the ID is stored and onInit
    // acquires the picture later.
    if (!now || manager == nullptr)
        return;
    m_slider.acquire(manager);
    initDependentVars();
    invalidate(0);
}

bool SelectorControl::readVersion7(GP::Stream& stream)
{
    // The fields go into locals first, so a stream that fails leaves the members untouched. Unused
    // fields are still read to keep the later ones at their places.
    const bool strip = stream.readU32() != 0;
    (void)stream.readU32();
    const uint32_t stripID = stream.readU32();
    (void)stream.readU32();
    const uint32_t stripSteps = stream.readU32();
    for (int i = 0; i < 3; ++i)
        (void)stream.readU32();
    const int32_t cx = stream.readS32();
    const int32_t cy = stream.readS32();
    for (int i = 0; i < 5; ++i)
        (void)stream.readU32();
    const bool circle = stream.readU32() != 0;
    const bool wrap = stream.readU32() != 0;
    const uint32_t sliderID = stream.readU32();
    (void)stream.readU32();
    const bool vertical = stream.readU32() != 0;
    const bool disabledLook = stream.readU32() != 0;
    const uint32_t sliderSteps = stream.readU32();
    const uint32_t margin = stream.readU32();
    (void)stream.readU32();
    const bool drag = stream.readU32() != 0;
    if (!DETAIL::isStreamGood(stream))
        return false;
    m_bStripMode = strip;
    m_iCircleOffsetX = cx;
    m_iCircleOffsetY = cy;
    m_bWrapAround = wrap;
    m_bDisabledLook = disabledLook;
    m_iClickMargin = margin;
    // The record holds settings for both kinds of control side by side; the strip flag selects the
    // set to use. A strip is vertical and is dragged or turned, never clicked.
    if (strip) {
        m_iSteps = stripSteps;
        m_bVertical = true;
        m_iMouseMode = circle ? eCircle : eDrag;
        applySliderID(stripID, true);
    } else {
        m_iSteps = sliderSteps;
        m_bVertical = vertical;
        m_iMouseMode = drag ? eDrag : eClick;
        applySliderID(sliderID, true);
    }
    return true;
}

bool SelectorControl::readVersion8Or9(GP::Stream& stream, uint32_t version)
{
    const float minimum = stream.readF32();
    const float maximum = stream.readF32();
    const uint32_t steps = stream.readU32();
    const uint32_t id = stream.readU32();
    const bool strip = stream.readBoolean();
    (void)stream.readU32();
    const int32_t cx = stream.readS32();
    const int32_t cy = stream.readS32();
    // Unlike in version 7, members are set while reading, so a later failure leaves those already
    // assigned.
    m_fMinimum = minimum;
    m_fMaximum = maximum;
    m_iSteps = steps;
    m_bStripMode = strip;
    m_iCircleOffsetX = cx;
    m_iCircleOffsetY = cy;
    uint32_t style = 0;
    bool circle = false;
    if (version == 9) {
        style = stream.readU32();
        // The style indexes kModes below, which has entries for 0 to 4 only.
        if (style > 4)
            return false;
    } else {
        circle = stream.readBoolean();
    }
    m_bWrapAround = stream.readBoolean();
    const bool vertical = stream.readBoolean();
    m_bDisabledLook = stream.readBoolean();
    (void)stream.readU32();
    m_iClickMargin = stream.readU32();
    if (version == 9) {
        m_fDragScale = stream.readF32();
        // Version 9 packs mode and direction into one style: 0 and 1 click, 2 and 3 drag, with the
        // even one vertical, and 4 is the circle, which takes its direction from the separate
        // flag.
        static constexpr uint32_t kModes[] = {eClick, eClick, eDrag, eDrag, eCircle};
        m_iMouseMode = kModes[style];
        m_bVertical = style == 4 ? vertical : (style % 2) == 0;
    } else {
        const bool drag = stream.readBoolean();
        if (strip) {
            m_bVertical = true;
            m_iMouseMode = circle ? eCircle : eDrag;
        } else {
            m_bVertical = vertical;
            m_iMouseMode = drag ? eDrag : eClick;
        }
    }
    if (!DETAIL::isStreamGood(stream))
        return false;
    applySliderID(id, true);
    return true;
}

bool SelectorControl::read(GP::Stream& stream)
{
    if (!Control::read(stream))
        return false;
    const uint32_t version = stream.readU32();
    ZT_ASSERT_MSG(version <= kRecordVersion, "Invalid Selector control resource version!");
    if (version > kRecordVersion || version < 7 || !DETAIL::isStreamGood(stream))
        return false;
    // Only version 12 stores a reset gesture; older records get this one.
    m_iResetGesture = eResetZeroOnDoubleClick;
    m_iMouseMode = eDrag;
    m_bVertical = true;
    if (version == 7) {
        if (!readVersion7(stream))
            return false;
    } else if (version <= 9) {
        if (!readVersion8Or9(stream, version))
            return false;
    } else {
        (void)stream.readU32();  // reference marker
        // Only the ID is stored here, while versions 7 to 9 acquire the picture at once if there
        // is a manager.
        applySliderID(stream.readU32(), false);
        if (version >= 11) {
            Form* form = getForm();
            // The background's present picture is released before the record replaces the
            // reference.
            m_background.getPictureRef().release(form != nullptr ? form->getPictureManager() : nullptr);
            m_background.read(stream);
        }
        m_fMinimum = stream.readF32();
        m_fMaximum = stream.readF32();
        m_iSteps = stream.readU32();
        m_bStripMode = stream.readBoolean();
        m_bVertical = stream.readBoolean();
        m_bKeyboardControl = stream.readBoolean();
        m_bDisabledLook = stream.readBoolean();
        m_iMouseMode = stream.readU32();
        m_fDragScale = stream.readF32();
        m_iClickMargin = stream.readU32();
        m_iCircleOffsetX = stream.readS32();
        m_iCircleOffsetY = stream.readS32();
        m_bWrapAround = stream.readBoolean();
        if (version == 12) {
            m_fShiftFactor = stream.readF32();
            m_fDefaultValue = stream.readF32();
            m_iResetGesture = stream.readU32();
        }
    }
    // Mode and direction are known only now, and both decide which sides the picture fixes.
    // Without an acquired picture this does nothing, and onInit does it later.
    initDependentVars();
    return DETAIL::isStreamGood(stream);
}

bool SelectorControl::write(GP::Stream& stream)
{
    if (!Control::write(stream))
        return false;
    // The order must mirror the newest branch of read; a new field needs a higher version and a
    // matching test there.
    stream.writeU32(kRecordVersion);
    // The marker that read skips before the picture ID.
    stream.writeU32(1);
    stream.writeU32(m_slider.getID());
    m_background.write(stream);
    stream.writeF32(m_fMinimum);
    stream.writeF32(m_fMaximum);
    stream.writeU32(m_iSteps);
    stream.writeBoolean(m_bStripMode);
    stream.writeBoolean(m_bVertical);
    stream.writeBoolean(m_bKeyboardControl);
    stream.writeBoolean(m_bDisabledLook);
    stream.writeU32(m_iMouseMode);
    stream.writeF32(m_fDragScale);
    stream.writeU32(m_iClickMargin);
    stream.writeS32(m_iCircleOffsetX);
    stream.writeS32(m_iCircleOffsetY);
    stream.writeBoolean(m_bWrapAround);
    stream.writeF32(m_fShiftFactor);
    stream.writeF32(m_fDefaultValue);
    stream.writeU32(m_iResetGesture);
    return DETAIL::isStreamGood(stream);
}

}  // namespace ZT::TGK
