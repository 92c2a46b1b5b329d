/*
 * Drives a stack of forms and one overlay form on behalf of a frame. Events enter at sendEvent,
 * which offers them to a visible overlay, then go through onEvent to the key-focus element, the
 * frame's own handling and finally the base container. Layout stacks the forms and pushes the
 * resulting extent to the frame, while a frame resize comes back through onFrameSizeChanged;
 * m_bSizeSync keeps the two from answering each other. Repainting takes two steps, getUpdateRegion
 * and then onDraw, both in container coordinates. The frame pointer may be null, and the code then
 * skips the frame's part.
 */
#include "FormManager_TGK.h"

#include <algorithm>

#include "Frame_TGK.h"
#include "Init_TGK.h"
#include "Picture_UIA.h"

namespace ZT::TGK {

namespace {

// Raises a counter for one scope; used both for the update guard and for the frame tick depth, so
// early returns cannot leave either raised.
struct GuardRaise {
    explicit GuardRaise(int32_t& g) : guard(g) { ++guard; }
    ~GuardRaise() { --guard; }
    GuardRaise(const GuardRaise&) = delete;
    GuardRaise& operator=(const GuardRaise&) = delete;
    int32_t& guard;
};

// Restores a picture's origin and clip however the drawing in between ends.
struct PictureStateGuard {
    // Whether a clip was active is saved apart from its rectangle, because "no clip" has to be
    // restored with resetClipRect and not with a rectangle.
    explicit PictureStateGuard(UIA::Picture& p)
        : picture(p), origin(p.getOrigin()), clip(p.getClipRect()), clipped(p.isClipActive())
    {
    }
    ~PictureStateGuard()
    {
        picture.setOrigin(origin);
        if (clipped)
            picture.setClipRect(clip);
        else
            picture.resetClipRect();
    }
    PictureStateGuard(const PictureStateGuard&) = delete;
    PictureStateGuard& operator=(const PictureStateGuard&) = delete;
    UIA::Picture& picture;
    GP::Point origin;
    GP::Rect clip;
    bool clipped;
};

// Both ends belong to the range: 1000 and 1099 are mouse events, 1100 is already a key event.
bool isMouseEvent(uint32_t id) { return id >= 1000 && id <= 1099; }
bool isKeyEvent(uint32_t id) { return id >= 1100 && id <= 1199; }

}  // namespace

FormManager::FormManager()
{
    // The overlay form exists for the manager's whole life and starts hidden. Its visibility
    // doubles as the sign that an overlay control is shown, which the event, draw and hide code
    // tests.
    m_overlayForm.init();
    m_overlayForm.setVisible(false);
    m_overlayForm.getBackground().setDrawMode(DETAIL::PanelItem::eNone);
    m_overlayForm.setORBMode(0);
}

FormManager::~FormManager()
{
    // The overlay is hidden while the frame pointer is still usable, since hiding notifies the
    // frame. Its container link is cut before deInit, and the frame is told last, once the forms
    // are gone.
    hideOverlayControl();
    m_overlayForm.setFormContainer(nullptr);
    m_overlayForm.deInit();
    resetForms();
    if (m_pFrame != nullptr)
        m_pFrame->forgetFormManager(this);
}

ResourceManager* FormManager::getResourceManager() const
{
    return m_pFrame != nullptr ? m_pFrame->getResourceManager() : nullptr;
}

Form* FormManager::getSingleForm() const
{
    // Hidden forms count as well, so one visible and one hidden form give null.
    return getFormCount() == 1 ? getFormAtIndex(0) : nullptr;
}

bool FormManager::sendEvent(uint32_t id, UIA::EventData* data)
{
    if (m_overlayForm.isVisible()) {
        if (isMouseEvent(id) && data != nullptr) {
            auto* mouse = static_cast<UIA::MouseEventData*>(data);
            // The event is shared with the forms, so its point is moved into overlay coordinates
            // only for this call and then put back. With an offset of (10, 20), a point of (15,
            // 50) reaches the overlay as (5, 30). Hints are worked out after the restore, because
            // they use container coordinates.
            const UIA::Point32 saved = mouse->point;
            mouse->point.x -= m_overlayOffset.x;
            mouse->point.y -= m_overlayOffset.y;
            const bool handled = m_overlayForm.sendEvent(id, data);
            mouse->point = saved;
            if (id == UIA::kEventMouseMove)
                translateMouseMoveToHint(static_cast<const UIA::MouseMoveEventData*>(data));
            if (handled)
                return true;
        } else if (isKeyEvent(id)) {
            if (m_overlayForm.sendEvent(id, data))
                return true;
        } else if (m_pFrame != nullptr) {
            // Of the remaining events, the overlay gets only the loss of capture here; onEvent
            // decides about the rest.
            const auto tgk = m_pFrame->translateWindowEventToTGKEvent(id);
            if (tgk && *tgk == kEventCaptureLost)
                m_overlayForm.sendEvent(kEventCaptureLost, data);
        }
    }
    return onEvent(id, data);
}

bool FormManager::onEvent(uint32_t id, UIA::EventData* data)
{
    bool routed = false;
    // The key-focus element sees keys before the forms do. If it refuses one, the frame and
    // overlay steps below are skipped and the key goes on to the base container.
    if (isKeyEvent(id) && m_pKeyFocusElement != nullptr) {
        if (m_pKeyFocusElement->sendEvent(id, data))
            return true;
        routed = true;  // straight to the forms
    }
    if (!routed) {
        if (id == kEventHighlight) {
            bool result = false;
            // Each visible form gets the highlight event even after one has handled it, because
            // one form may have to drop its highlight while another takes it. The call stands left
            // of the || so that it is not short-circuited.
            for (uint32_t i = 0; i < getFormCount(); ++i)
                if (Form* form = getFormAtIndex(i); form->isVisible())
                    result = form->sendEvent(id, data) || result;
            return result;
        }
        std::optional<uint32_t> tgk;
        if (m_pFrame != nullptr)
            tgk = m_pFrame->translateWindowEventToTGKEvent(id);
        if (tgk) {
            if (*tgk == kEventKeyFocusLost) {
                resetKeyFocusElement();
                return true;
            }
            if (*tgk == kEventCaptureLost) {
                if (m_overlayForm.isVisible())
                    m_overlayForm.sendEvent(kEventCaptureLost, data);
                // Visible forms are told before the container gives up its own capture, and the
                // event ends here.
                for (uint32_t i = 0; i < getFormCount(); ++i)
                    if (Form* form = getFormAtIndex(i); form->isVisible())
                        form->sendEvent(kEventCaptureLost, data);
                releaseMouseCapture();
                return true;
            }
        } else if (m_pFrame != nullptr) {
            // Reached only for events with no translation. The frame may settle such an event
            // completely, and its result is then final.
            const Frame::WindowEventResult window = m_pFrame->handleWindowEvent(id, data);
            if (window.handled)
                return window.result;
        }
        if (m_bHintsEnabled && ((id == UIA::kEventMouseButton && s_bHintHideOnMouseButton) ||
                                id == UIA::kEventMouseLeave)) {
            hideHint();
            // The value -1 stops a countdown; 0 would not do for the update countdown, where it
            // means that the text is due to be asked for again.
            m_iHintShowCountdown = -1;
            m_iHintUpdateCountdown = -1;
        }
        if (m_overlayForm.isVisible()) {
            if (id == kEventHintRequest && m_bOverlayAnswersHints)
                return m_overlayForm.sendEvent(id, data);
            if (id == kEventCaptureLost)
                m_overlayForm.sendEvent(id, data);
            if (id == UIA::kEventMouseWheel) {
                Control* control = m_overlayForm.getControl(m_iOverlayControlID);
                if (control != nullptr && control->sendEvent(id, data))
                    return true;
            }
        }
    }
    // A press that nothing handled ends typing, but a release does not, so letting the button go
    // after a click keeps the key focus.
    const bool result = FormContainer::onEvent(id, data);
    if (!result && m_pKeyFocusElement != nullptr && id == UIA::kEventMouseButton && data != nullptr &&
        static_cast<const UIA::MouseButtonEventData*>(data)->state != UIA::kMouseUp)
        resetKeyFocusElement();
    if (!result && id == UIA::kEventMouseMove)
        translateMouseMoveToHint(static_cast<const UIA::MouseMoveEventData*>(data));
    return result;
}

void FormManager::getUpdateRegion(GP::Region& region)
{
    // While guarded, the region is left untouched and a pending full update stays pending for a
    // later call.
    if (getUpdateGuard() > 0)
        return;
    GuardRaise guard(updateGuardCounter());
    m_overlayForm.getInvalidRegion(region, 0);
    if (m_overlayForm.isVisible() && !region.isEmpty() && (m_overlayOffset.x != 0 || m_overlayOffset.y != 0))
        region.moveBy(m_overlayOffset.x, m_overlayOffset.y);
    for (uint32_t i = 0; i < getFormCount(); ++i) {
        Form* form = getFormAtIndex(i);
        if (!form->isVisible())
            continue;
        // Stale data is brought up to date before the invalid region is read from the form.
        if (form->getORBMode() == 2 && form->isOptDataDirty())
            form->recalcOptData();
        GP::Region part;
        form->getInvalidRegion(part, 0);
        if (part.isEmpty())
            continue;
        const GP::Rect* slot = getFormRect(*form);
        // The form reports in its own coordinates, so the part is cut to the slot's size first and
        // moved afterwards. For a slot of (0, 100, 200, 150), an invalid area of (0, 0, 200, 80)
        // is cut to (0, 0, 200, 50) and becomes (0, 100, 200, 150).
        part.intersect(GP::Rect(0, 0, slot->right - slot->left, slot->bottom - slot->top));
        if (slot->left != 0 || slot->top != 0)
            part.moveBy(slot->left, slot->top);
        GP::Region::add(region, region, part);
    }
    // Replaces what was gathered with the whole extent, once. The forms are still asked above, so
    // their invalid regions are read in this pass too. An extent below 1 in either direction gives
    // an empty rectangle.
    if (m_bFullUpdatePending) {
        m_bFullUpdatePending = false;
        const GP::Point extent = getSize();
        GP::Region full(extent.x >= 1 && extent.y >= 1 ? GP::Rect(0, 0, extent.x, extent.y) : GP::Rect());
        region.expropriate(full);
    }
}

void FormManager::onDraw(UIA::Picture& picture, const GP::Region& region, eDrawMode mode)
{
    if (picture.getWidth() <= 0 || picture.getHeight() <= 0)
        return;
    picture.setUseLegacyAlphaCompositing(Lib::isSetUseLegacyAlphaCompositing());
    if (mode & eDrawForms) {
        for (uint32_t i = 0; i < getFormCount(); ++i) {
            Form* form = getFormAtIndex(i);
            if (!form->isVisible())
                continue;
            const GP::Rect slot = *getFormRect(*form);
            if (region.testRect(slot) == GP::Region::eOutside)
                continue;
            PictureStateGuard state(picture);
            // The form may paint only where its slot and the clip already active overlap. A slot
            // of (0, 100, 200, 150) under a clip of (50, 0, 300, 120) leaves (50, 100, 200, 120).
            // Without an overlap the edges would cross, so the rectangle is collapsed to zero
            // size.
            GP::Rect clip = slot;
            if (state.clipped) {
                clip.left = std::max(clip.left, state.clip.left);
                clip.top = std::max(clip.top, state.clip.top);
                clip.right = std::min(clip.right, state.clip.right);
                clip.bottom = std::min(clip.bottom, state.clip.bottom);
                if (clip.right < clip.left || clip.bottom < clip.top)
                    clip = GP::Rect(clip.left, clip.top, clip.left, clip.top);
            }
            picture.setClipRect(clip);
            picture.setOrigin(GP::Point(state.origin.x + slot.left, state.origin.y + slot.top));
            // Works on a copy, because the caller's region is needed unchanged for the next form
            // and for the overlay.
            GP::Region local;
            region.copyTo(local);
            local.intersect(slot);
            local.moveBy(-slot.left, -slot.top);
            form->onDraw(picture, local);
        }
    }
    if ((mode & eDrawOverlay) && m_overlayForm.isVisible()) {
        const GP::Point size = m_overlayForm.getVisibleSize();
        const GP::Rect area(m_overlayOffset.x, m_overlayOffset.y, m_overlayOffset.x + size.x,
                            m_overlayOffset.y + size.y);
        if (region.testRect(area) != GP::Region::eOutside) {
            PictureStateGuard state(picture);
            GP::Region local;
            region.copyTo(local);
            local.intersect(area);
            if (m_overlayOffset.x != 0 || m_overlayOffset.y != 0) {
                picture.setOrigin(GP::Point(state.origin.x + m_overlayOffset.x, state.origin.y + m_overlayOffset.y));
                local.moveBy(-m_overlayOffset.x, -m_overlayOffset.y);
            }
            // The qualified call runs Form's own drawing without virtual dispatch.
            m_overlayForm.Form::onDraw(picture, local);
        }
    }
}

void FormManager::sizeOverlayForm(const GP::Point& wanted)
{
    // A resizable overlay never goes below its minimum, axis by axis: 50 x 80 wanted with a
    // minimum of 100 x 60 gives 100 x 80. An unchanged size returns early, with no new layout or
    // repaint.
    GP::Point size = wanted;
    if (m_overlayForm.isResizable()) {
        const GP::Point minimum = m_overlayForm.getMinimumSize();
        size.x = std::max(size.x, minimum.x);
        size.y = std::max(size.y, minimum.y);
    }
    const GP::Point old = m_overlayForm.getVisibleSize();
    if (old.x == size.x && old.y == size.y)
        return;
    m_overlayForm.setVisibleSize(size);
    if (m_overlayForm.isResizable())
        m_overlayForm.onLayoutControls(old);
    m_overlayForm.invalidate(0);
    m_overlayForm.setOptDataDirty();
    if (m_overlayForm.isTransparent())
        if (FormContainer* container = m_overlayForm.getFormContainer())
            container->onChildOptDataDirty();
}

void FormManager::doLayout(const Form* form)
{
    // Placing forms can lead back here, so a nested request is dropped while one is running.
    if (m_bInLayout)
        return;
    m_bInLayout = true;
    {
        // Updates are held only while forms move. The inner scope ends before the frame is called,
        // so the frame can collect an update region in response.
        GuardRaise guard(updateGuardCounter());
        onLayout(form);
        if (form != nullptr && form == m_pSelectedForm && !form->isVisible())
            clearSelection();
        const GP::Point extent = getSize();
        const GP::Point current = m_overlayForm.getVisibleSize();
        if (extent.x != current.x || extent.y != current.y)
            sizeOverlayForm(extent);
    }
    if (m_pFrame != nullptr && !m_pFrame->isFrameNull()) {
        if (m_bSizeSync) {
            // Setting the frame size may call onFrameSizeChanged, which does nothing while this
            // flag is off. If it was off on entry, a frame resize is already under way and a
            // repaint is enough.
            m_bSizeSync = false;
            const GP::Point extent = getSize();
            const GP::Point frame = m_pFrame->getFrameSize();
            if (frame.x != extent.x || frame.y != extent.y)
                m_pFrame->setFrameSize(extent);
            m_bSizeSync = true;
        } else {
            m_pFrame->invalidateFrame();
        }
    }
    m_bInLayout = false;
}

void FormManager::onLayout(const Form* form)
{
    int32_t y = 0;
    // Stacks visible forms from top to bottom, and hidden ones take no height. With heights 100,
    // 50 and 30, a layout from the second form leaves the first alone and puts the others at y 100
    // and 150. Forms above the given one still add to y but are not repainted.
    bool reached = form == nullptr;
    for (uint32_t i = 0; i < getFormCount(); ++i) {
        Form* f = getFormAtIndex(i);
        if (!f->isVisible())
            continue;
        if (f == form)
            reached = true;
        if (reached) {
            setFormPosition(*f, GP::Point(0, y));
            f->invalidate(0);
        }
        y += f->getVisibleSize().y;
    }
}

void FormManager::onFormChanged(Form& form)
{
    // A size that differs from the slot goes to the base class, which tells the form itself;
    // otherwise the form is told here, so it hears of the change once.
    if (const GP::Rect* slot = getFormRect(form)) {
        const GP::Point size = form.getVisibleSize();
        if (slot->right - slot->left != size.x || slot->bottom - slot->top != size.y) {
            FormContainer::onFormChanged(form);  // follows the size, lays out, tells the form
            return;
        }
    }
    form.onFormChanged();
}

void FormManager::onFrameSizeChanged()
{
    if (!m_bSizeSync || m_pFrame == nullptr)
        return;
    GP::Point size = m_pFrame->getFrameSize();
    // A frame of zero size, such as a collapsed window, counts as 1 x 1.
    size.x = std::max(size.x, 1);
    size.y = std::max(size.y, 1);
    const GP::Point extent = getSize();
    if (size.x == extent.x && size.y == extent.y)
        return;
    // Turned off so that the layout caused by the resize does not push a size back to the frame.
    m_bSizeSync = false;
    onWindowSizeChanged(size, false);
    m_bSizeSync = true;
}

void FormManager::onWindowSizeChanged(const GP::Point& size, bool)
{
    Form* form = getSingleForm();
    // Only a lone resizable form follows the window; a stack of several keeps its sizes.
    if (form == nullptr || !form->isResizable())
        return;
    const GP::Point visible = form->getVisibleSize();
    if (visible.x != size.x || visible.y != size.y)
        resizeForm(*form, size.x, size.y);
}

std::optional<GP::Point> FormManager::getMinSize() const
{
    Form* form = getSingleForm();
    // No value means that the forms set no limit: there are none, several, or one of fixed size.
    if (form == nullptr || !form->isResizable())
        return std::nullopt;
    return form->getMinimumSize();
}

std::optional<GP::Point> FormManager::getOptimalSize() const
{
    Form* form = getSingleForm();
    if (form == nullptr || !form->isResizable())
        return std::nullopt;
    return form->getOptimalSize();
}

void FormManager::clearSelection()
{
    if (m_pSelectedControl != nullptr) {
        // An event naming no control makes the visible forms drop their highlight. It is sent only
        // if something was selected, so repeated clearing is cheap.
        HighlightEventData none;
        sendEvent(kEventHighlight, &none);
        resetKeyFocusElement();
    }
    m_pSelectedControl = nullptr;
    m_pSelectedForm = nullptr;
}

void FormManager::onControlSelected(const Control& control, const Form& form, bool selected)
{
    if (!selected) {
        clearSelection();
        return;
    }
    setSelectedControl(control, form);
}

void FormManager::setSelectedControl(const Control& control, const Form& form)
{
    // Selecting the same control again skips the reset, so its key focus survives, but the
    // highlight below is still sent.
    if (&control != m_pSelectedControl) {
        HighlightEventData none;
        sendEvent(kEventHighlight, &none);
        resetKeyFocusElement();
        if (m_pFrame != nullptr)
            m_pFrame->setFrameKeyFocus();
        m_pSelectedControl = &control;
        m_pSelectedForm = &form;
    }
    if (control.isHighlightable()) {
        // The control's own highlight handling sets the flag, repaints and tells its listeners.
        HighlightEventData mine;
        mine.control = const_cast<Control*>(&control);
        const_cast<Control&>(control).sendEvent(kEventHighlight, &mine);
    }
}

void FormManager::onControlEnableChanged(const Control& control)
{
    if (&control == m_pSelectedControl && !control.isEnabled())
        clearSelection();
}

void FormManager::onControlVisibleChanged(const Control& control)
{
    if (&control == m_pSelectedControl && !control.isVisible())
        clearSelection();
}

void FormManager::setKeyFocusElement(UIA::EventTarget* element, bool focus)
{
    if (focus) {
        // One element types at a time: the one that held the keyboard ends first.
        if (m_pKeyFocusElement != nullptr && m_pKeyFocusElement != element) {
            // The pointer is cleared before the old element hears of its loss. If that element
            // reports back with focus false, the frame's key focus is released first and then
            // claimed again below for the new one.
            UIA::EventTarget* previous = m_pKeyFocusElement;
            m_pKeyFocusElement = nullptr;
            previous->sendEvent(kEventKeyFocusLost, nullptr);
        }
        m_pKeyFocusElement = element;
        if (m_pFrame != nullptr) {
            m_pFrame->setFrameKeyFocus();
            if (!m_pFrame->getModalKeyInput())
                m_pFrame->setModalKeyInput(true);
        }
        return;
    }
    // An element that no longer holds the keyboard (an idle field ending or cancelling) must not
    // take it from the one typing now.
    if (m_pKeyFocusElement != nullptr && m_pKeyFocusElement != element)
        return;
    m_pKeyFocusElement = nullptr;
    if (m_pFrame != nullptr) {
        m_pFrame->releaseFrameKeyFocus();
        m_pFrame->setModalKeyInput(false);
    }
}

void FormManager::onControlKeyFocusChanged(const Control& control, bool focus)
{
    setKeyFocusElement(const_cast<Control*>(&control), focus);
}

void FormManager::onFormKeyFocusChanged(const Form& form, bool focus)
{
    // Clearing a selection also ends the current key focus, so it has to come before the form
    // receives it.
    clearSelection();
    setKeyFocusElement(const_cast<Form*>(&form), focus);
}

void FormManager::resetKeyFocusElement()
{
    FormContainer::resetKeyFocusElement();
    if (m_pKeyFocusElement != nullptr) {
        UIA::EventTarget* element = m_pKeyFocusElement;
        // Cleared before the event is sent, so a call back into this method finds nothing to end
        // and cannot recurse.
        m_pKeyFocusElement = nullptr;
        element->sendEvent(kEventKeyFocusLost, nullptr);
    }
}

void FormManager::setCursor(Form& form, void* cursor)
{
    FormContainer::setCursor(form, cursor);
    if (m_pFrame != nullptr)
        m_pFrame->setFrameCursor(cursor);
}

void FormManager::resetCursor()
{
    FormContainer::resetCursor();
    if (m_pFrame != nullptr)
        m_pFrame->resetFrameCursor();
}

std::string FormManager::askHintText()
{
    HintRequestEventData request;
    request.point = m_hintMousePoint;
    // The request takes the normal event path, so a visible overlay may answer it first. With
    // lookup set, the answer is a key for getHintText instead of the finished text.
    if (!sendEvent(kEventHintRequest, &request) || request.text.empty())
        return {};
    return request.lookup ? getHintText(request.text) : request.text;
}

void FormManager::onFrameTimer(UIA::EventData* data)
{
    // A form that runs a nested message loop inside its tick could cause another tick; that one is
    // dropped.
    if (frameTickDepth() > 0)
        return;
    if (m_overlayForm.isVisible())
        m_overlayForm.sendEvent(2, data);
    {
        GuardRaise tick(frameTickDepth());
        for (uint32_t i = 0; i < getFormCount(); ++i)
            if (Form* form = getFormAtIndex(i); form->isVisible())
                form->sendEvent(2, data);
    }
    if (!m_bHintsEnabled)
        return;
    // With 12 as the start value, the text is asked for on the 12th tick after the mouse stops.
    // The return keeps the update countdown still until then. It then takes 12 ticks to reach 0,
    // and the next one refreshes the hint.
    if (m_iHintShowCountdown > 0) {
        if (--m_iHintShowCountdown == 0) {
            const std::string text = askHintText();
            if (!text.empty()) {
                showHint(m_hintPosition, text, true);
            } else {
                m_iHintShowCountdown = -1;
                m_iHintUpdateCountdown = -1;
            }
        }
        return;
    }
    if (m_iHintUpdateCountdown > 0) {
        --m_iHintUpdateCountdown;
    } else if (m_iHintUpdateCountdown == 0) {
        const std::string text = askHintText();
        if (!text.empty()) {
            showHint(m_hintPosition, text, false);
            m_iHintUpdateCountdown = s_iHintUpdateTimeoutReset;
        } else {
            hideHint();
            m_iHintShowCountdown = -1;
            m_iHintUpdateCountdown = -1;
        }
    }
}

void FormManager::translateMouseMoveToHint(const UIA::MouseMoveEventData* move)
{
    if (!m_bHintsEnabled || move == nullptr)
        return;
    m_hintMousePoint = GP::Point(move->point.x, move->point.y);
    // Asking at once avoids starting a countdown over a spot without a hint. Each move over a spot
    // with one starts both countdowns again, and the text is asked for anew when they end.
    if (askHintText().empty()) {
        hideHint();
        m_iHintShowCountdown = -1;
        m_iHintUpdateCountdown = -1;
        return;
    }
    // With the default offset of (10, -10), a mouse at (100, 80) puts the hint at (110, 70).
    m_hintPosition = GP::Point(m_hintMousePoint.x + s_ptHintCtrlOfs.x, m_hintMousePoint.y + s_ptHintCtrlOfs.y);
    m_iHintShowCountdown = s_iHintShowTimeoutReset;
    m_iHintUpdateCountdown = s_iHintUpdateTimeoutReset;
}

void FormManager::setHintsEnabled(bool enable)
{
    m_bHintsEnabled = enable;
    if (!enable)
        hideHint();
}

bool FormManager::showOverlayControl(Control& control)
{
    // Only one overlay control is shown at a time, so an earlier one is taken off first.
    hideOverlayControl();
    const GP::Point extent = getSize();
    GP::Rect area(0, 0, extent.x, extent.y);
    // The frame may change the area, which starts as the whole extent. An area of (20, 10, 220,
    // 110) gives an offset of (20, 10) and a size of 200 x 100.
    if (m_pFrame != nullptr)
        m_pFrame->onShowOverlayControl(area);
    m_overlayOffset = GP::Point(area.left, area.top);
    if (m_pFrame != nullptr)
        m_overlayForm.setResourceManager(m_pFrame->getResourceManager());
    sizeOverlayForm(GP::Point(area.right - area.left, area.bottom - area.top));
    m_overlayForm.setFormContainer(this);
    m_overlayForm.Form::setVisible(true);
    m_overlayForm.addControl(&control);
    m_iOverlayControlID = control.getID();
    return true;
}

bool FormManager::hideOverlayControl()
{
    if (m_overlayForm.isVisible()) {
        // Does nothing but return true when no overlay is visible, so it can be called at any
        // time. The stored ID still names the control to detach.
        if (m_pFrame != nullptr)
            m_pFrame->onHideOverlayControl();
        m_overlayForm.detachControl(m_iOverlayControlID);
        m_overlayForm.setVisible(false);
    }
    return true;
}

void FormManager::resetForms()
{
    FormContainer::resetForms();
    hideOverlayControl();
}

bool FormManager::translateRectFormToContainer(const Form& form, GP::Rect& rect)
{
    if (isOverlayForm(form)) {
        // As the overlay's points: its rectangles carry the overlay offset too.
        rect.left += m_overlayOffset.x;
        rect.right += m_overlayOffset.x;
        rect.top += m_overlayOffset.y;
        rect.bottom += m_overlayOffset.y;
        return true;
    }
    FormContainer::translateRectFormToContainer(form, rect);
    return true;
}

bool FormManager::translatePointFormToContainer(const Form& form, GP::Point& point)
{
    if (isOverlayForm(form)) {
        point.x += m_overlayOffset.x;
        point.y += m_overlayOffset.y;
        return true;
    }
    return FormContainer::translatePointFormToContainer(form, point);
}

bool FormManager::translatePointContainerToForm(const Form& form, GP::Point& point)
{
    if (isOverlayForm(form)) {
        point.x -= m_overlayOffset.x;
        point.y -= m_overlayOffset.y;
        return true;
    }
    return FormContainer::translatePointContainerToForm(form, point);
}

bool FormManager::translateRectFormToScreen(const Form& form, GP::Rect& rect)
{
    translateRectFormToContainer(form, rect);
    if (m_pFrame != nullptr) {
        // Both corners are converted separately; without a frame the rectangle stays in container
        // coordinates and the result is still true.
        GP::Point a(rect.left, rect.top);
        GP::Point b(rect.right, rect.bottom);
        m_pFrame->frameToScreen(a);
        m_pFrame->frameToScreen(b);
        rect = GP::Rect(a.x, a.y, b.x, b.y);
    }
    return true;
}

bool FormManager::translateRectFormToWindow(const Form& form, GP::Rect& rect)
{
    translateRectFormToContainer(form, rect);
    if (m_pFrame != nullptr) {
        GP::Point a(rect.left, rect.top);
        GP::Point b(rect.right, rect.bottom);
        m_pFrame->frameToWindow(a);
        m_pFrame->frameToWindow(b);
        rect = GP::Rect(a.x, a.y, b.x, b.y);
    }
    return true;
}

bool FormManager::translatePointFormToScreen(const Form& form, GP::Point& point)
{
    translatePointFormToContainer(form, point);
    if (m_pFrame != nullptr)
        m_pFrame->frameToScreen(point);
    return true;
}

bool FormManager::translatePointFormToWindow(const Form& form, GP::Point& point)
{
    translatePointFormToContainer(form, point);
    if (m_pFrame != nullptr)
        m_pFrame->frameToWindow(point);
    return true;
}

bool FormManager::translatePointFormToOverlay(const Form& form, GP::Point& point)
{
    // Goes through container coordinates: a container point of (25, 40) with an overlay offset of
    // (20, 10) becomes (5, 30). For the overlay form itself the two steps cancel out.
    translatePointFormToContainer(form, point);
    point.x -= m_overlayOffset.x;
    point.y -= m_overlayOffset.y;
    return true;
}

bool FormManager::translateRectFormToOverlay(const Form& form, GP::Rect& rect)
{
    translateRectFormToContainer(form, rect);
    rect.left -= m_overlayOffset.x;
    rect.right -= m_overlayOffset.x;
    rect.top -= m_overlayOffset.y;
    rect.bottom -= m_overlayOffset.y;
    return true;
}

}  // namespace ZT::TGK
