/*
 * Turns mouse input into a value and notices to the listeners, and shows the state as one frame of
 * a picture strip with text on top. A press runs from onEvent to onMouseButton, which may toggle
 * the value, begin an edit and take the capture; a release or a lost capture runs through
 * doReleaseMouseCapture, and endEdit follows. m_bPressActive ties the two halves together, so that
 * one press is released once. The pressed and hover counts pick the frame group whose size
 * initPanel works out.
 */
#include "SwitchControl_TGK.h"

#include <algorithm>
#include <climits>

#include "Assertion_GP.h"
#include "External_UIA.h"
#include "FontManager_TGK.h"
#include "Form_TGK.h"
#include "GetTextDomain_GP.h"
#include "Message_GP.h"
#include "PictureManager_TGK.h"
#include "ResourceEntry_TGK.h"

namespace ZT::TGK {

SwitchControl::SwitchControl()
{
    m_panel.setDrawMode(DETAIL::PanelItem::eColour);
    m_panel.setColour(0xFFB0B0B0);
    m_panel.setTextBorders(1, 1, 1, 1);
    initPanel();
    invalidate(0);
}

bool SwitchControl::onEvent(uint32_t id, UIA::EventData* data)
{
    switch (id) {
    case UIA::kEventMouseButton: {
        Control::onEvent(id, data);
        auto* mouse = static_cast<UIA::MouseButtonEventData*>(data);
        if (mouse == nullptr)
            return false;
        // The state is noted before the handlers get the event. endEdit comes after them, so the
        // notice sent on release still falls inside the edit.
        const bool release = mouse->state == UIA::kMouseUp;
        const bool handled = onMouseButton(mouse);
        if (release)
            endEdit(UIA::kEventMouseButton, data);
        return handled;
    }
    case UIA::kEventMouseEnter:
    case UIA::kEventMouseLeave:
        // Hovering is counted, so two enters need two leaves. The count stops at zero because
        // resetPress may have cleared it before the leave arrives.
        if (m_bHoverLook) {
            if (id == UIA::kEventMouseEnter)
                m_iHoverCount = m_iHoverCount < INT32_MAX ? m_iHoverCount + 1 : m_iHoverCount;
            else if (m_iHoverCount > 0)
                --m_iHoverCount;
            invalidate(0);
        }
        return true;
    case UIA::kEventTimer:
        // The delay is counted in timer events: with a delay of 3, three events only count down
        // and the fourth sends the first repeat. The press itself has already sent a notice.
        if (m_iButtonMode == eAutoRepeat) {
            if (m_iRepeatCountdown > 0)
                --m_iRepeatCountdown;
            else if (!m_bNotificationsSuppressed)
                notifyValue(UIA::kEventTimer, data);
        }
        return true;
    case kEventCaptureLost:
        // With null data the release sends no value notice.
        doReleaseMouseCapture(0, nullptr);
        endEdit(kEventCaptureLost, data);
        return true;
    default:
        return Control::onEvent(id, data);
    }
}

bool SwitchControl::onMouseButton(UIA::MouseButtonEventData* mouse)
{
    // The press is made in a copy, so the caller's event keeps its double-click state. Without
    // this option a double click is left unhandled, except in eImmediate mode.
    if (mouse->state == UIA::kMouseDoubleClick && m_bDoubleClickAsPress) {
        UIA::MouseButtonEventData press = *mouse;
        press.state = UIA::kMouseDown;
        return onMouseButton(&press);
    }
    // Here each button event that arrives sends a notice, releases included; nothing is toggled or
    // captured.
    if (m_iButtonMode == eImmediate) {
        if (m_bNotificationsSuppressed)
            return false;
        notifyValue(UIA::kEventMouseButton, mouse);
        return true;
    }
    if (mouse->state == UIA::kMouseUp)
        return doReleaseMouseCapture(UIA::kEventMouseButton, mouse);
    if (mouse->state != UIA::kMouseDown)
        return false;
    if (m_bLeftButtonOnly && mouse->button != UIA::kMouseLeft)
        return false;

    m_bPressActive = true;
    // These modes have to see the release even when the pointer has left the control; the others
    // take the capture just for the pressed look.
    const bool wantCapture = m_iButtonMode == ePush || m_iButtonMode == ePushAndRelease ||
                             m_iButtonMode == eAutoRepeat || m_iButtonMode == eReleaseInside || m_bPressedLook;
    if (m_iButtonMode == eAutoRepeat) {
        // Capped because the countdown is signed: a larger delay would turn negative, and the
        // first timer event would already repeat.
        m_iRepeatCountdown = int32_t(std::min<uint32_t>(m_iInitialDelay, INT32_MAX));
        setTimer(0, m_iRepeatInterval);
        m_bRepeating = getForm() != nullptr;
    }
    // Value 0 becomes 1 and any other value becomes 0. With the pressed look, eReleaseInside
    // leaves the toggle to the release, ePush keeps the toggle made here, and the other modes
    // toggle back on release, so 0 goes to 1 and returns to 0.
    if (m_bToggle && !(m_iButtonMode == eReleaseInside && m_bPressedLook))
        m_iValue = m_iValue == 0 ? 1 : 0;
    // A second button pressed during the capture must not begin another edit or raise the count
    // again. The edit begins before the notice below, so that the notice lies inside it.
    if (wantCapture && !hasMouseCapture()) {
        startEdit(UIA::kEventMouseButton, mouse);
        if (m_bPressedLook)
            ++m_iPressedCount;
        setMouseCapture();
    }
    // eReleaseInside reports on release, when it is known whether the pointer is still inside.
    if (m_iButtonMode != eReleaseInside && !m_bNotificationsSuppressed)
        notifyValue(UIA::kEventMouseButton, mouse);
    if (wantCapture && !hasMouseCapture() && getEmulateMouseUpOnLostMouseCapture()) {
        // Without a form nothing will deliver the release: the press ends here, gesture included.
        doReleaseMouseCapture(UIA::kEventMouseButton, mouse);
        endEdit(UIA::kEventMouseButton, mouse);
    }
    invalidate(0);
    return true;
}

bool SwitchControl::doReleaseMouseCapture(uint32_t event, UIA::EventData* data)
{
    // The flag is cleared before the capture is released: should that bring a capture-lost event
    // back here, it ends at this test.
    if (!m_bPressActive)
        return false;
    m_bPressActive = false;
    if (getForm() != nullptr)
        releaseMouseCapture();
    bool cancelled = false;
    if (m_iButtonMode == eReleaseInside && event == UIA::kEventMouseButton && data != nullptr) {
        const auto* mouse = static_cast<const UIA::MouseButtonEventData*>(data);
        const GP::Rect& r = getPosition();
        // The right and bottom edges lie outside: with left 10 and right 30, x = 29 counts and x =
        // 30 cancels. An empty rectangle always cancels.
        cancelled = r.isEmpty() || mouse->point.x < r.left || mouse->point.x >= r.right ||
                    mouse->point.y < r.top || mouse->point.y >= r.bottom;
    }
    if (m_bPressedLook) {
        // The second toggle of a momentary switch, or the only one in eReleaseInside mode, which a
        // release outside prevents.
        if (m_iButtonMode != ePush && m_bToggle && !cancelled)
            m_iValue = m_iValue == 0 ? 1 : 0;
        if (m_iPressedCount > 0)
            --m_iPressedCount;
    }
    // Repeating ends without a further notice, as the press and the timer have sent theirs; ePush
    // sends none on release either.
    if (m_iButtonMode == eAutoRepeat) {
        deleteTimer(0);
        m_bRepeating = false;
    } else if (m_iButtonMode != ePush && !cancelled) {
        bool handled = false;
        if (data != nullptr && !m_bNotificationsSuppressed)
            handled = notifyValue(event, data);
        // The link opens only if the notice was not handled, so a listener can take its place.
        // With notifications suppressed it opens directly.
        if (m_iButtonMode == eLink && !handled)
            openLink();
    }
    invalidate(0);
    return true;
}

void SwitchControl::openLink()
{
    if (UIA::External::openURL(m_link.c_str()))
        return;
    GP::Message::show(GP::GetApplicationTextDomain().get("Problems while starting the Internet browser!"),
                      GP::Message::eOk, GP::Message::eButtonNone, GP::Message::eIconInformation, nullptr);
}

bool SwitchControl::notifyValue(uint32_t event, UIA::EventData* data)
{
    // The notice lives on the stack, so listeners may use it only during the call.
    SwitchValueEventData notice;
    notice.event = event;
    notice.data = data;
    notice.value = m_iValue;
    return notifyListeners(kListenerValue, &notice, false);
}

// Forgets the press without a notice. The release that still follows finds no active press and
// changes nothing.
void SwitchControl::resetPress()
{
    m_iPressedCount = 0;
    m_iHoverCount = 0;
    m_bPressActive = false;
    // A repeat whose press was dropped must not keep reporting.
    if (m_bRepeating) {
        deleteTimer(0);
        m_bRepeating = false;
    }
}

bool SwitchControl::isTransparent() const { return m_panel.isTransparent(); }

void SwitchControl::setEnable(bool enable)
{
    // An unchanged state must return here, or resetPress would drop a press in progress.
    if (enable == isEnabled())
        return;
    Control::setEnable(enable);
    resetPress();
    invalidate(0);
}

void SwitchControl::setVisible(bool visible)
{
    if (visible == isVisible())
        return;
    Control::setVisible(visible);
    // Cleared on hiding, so that the control does not come back looking pressed or hovered.
    if (!visible)
        resetPress();
}

void SwitchControl::onInit(Form* form)
{
    Control::onInit(form);
    if (form != nullptr) {
        // Both resources are acquired before initPanel, which needs the picture to find the size
        // and the frame groups.
        m_panel.getPictureRef().acquire(form->getPictureManager());
        m_panel.getFontRef().acquire(form->getFontManager());
    }
    initPanel();
}

void SwitchControl::onDestroy()
{
    // The managers come from the form, so everything is given back before Control::onDestroy.
    Form* form = getForm();
    m_panel.getPictureRef().release(form != nullptr ? form->getPictureManager() : nullptr);
    m_panel.getFontRef().release(form != nullptr ? form->getFontManager() : nullptr);
    m_iFramesPerGroup = 1;
    if (m_bRepeating) {
        deleteTimer(0);
        m_bRepeating = false;
    }
    Control::onDestroy();
}

void SwitchControl::initPanel()
{
    const UIA::Picture* picture = m_panel.getPicture();
    m_iFramesPerGroup = 1;
    if (picture == nullptr)
        return;
    GP::Rect rect = getPosition();
    m_panel.adjustSize(rect);
    // The panel may have adjusted the rectangle, so a new picture can resize the control.
    setPosition(rect);
    const uint32_t frames = picture->getNumAnimations();
    if (frames > 1) {
        // With 13 frames, a disabled frame and both looks there are 3 groups of 12 / 3 = 4 frames:
        // 0 to 3 normal, 4 to 7 pressed, 8 to 11 hover, and 12 disabled.
        const uint32_t groups = 1u + (m_bPressedLook ? 1u : 0u) + (m_bHoverLook ? 1u : 0u);
        const uint32_t usable = m_bDisabledFrame ? frames - 1 : frames;
        // A strip too short for its groups still has one frame per group.
        m_iFramesPerGroup = std::max<uint32_t>(usable / groups, 1);
    }
}

// Disabled wins over pressed, and pressed over hover. The value picks the frame within the group
// and stops at its last one: with groups of 4, value 6 gives 3 normal, 7 pressed and 11 hover.
// Without a pressed look the hover group moves up to second place. The sums are in 64 bits so that
// a huge value cannot wrap.
uint32_t SwitchControl::chooseFrame() const
{
    const UIA::Picture* picture = m_panel.getPicture();
    if (picture == nullptr || picture->getNumAnimations() < 2)
        return 0;
    const uint64_t n = picture->getNumAnimations();
    const uint64_t g = m_iFramesPerGroup;
    const uint64_t v = m_iValue;
    if (!isEnabled() && m_bDisabledFrame)
        return uint32_t(n - 1);
    if (m_iPressedCount != 0 && m_bPressedLook)
        return uint32_t(std::min(v + g, 2 * g - 1));
    if (m_iHoverCount != 0 && m_bHoverLook)
        return uint32_t(m_bPressedLook ? std::min(v + 2 * g, 3 * g - 1) : std::min(v + g, 2 * g - 1));
    return uint32_t(std::min(v, g - 1));
}

void SwitchControl::onDraw(UIA::Picture& picture)
{
    const GP::Rect& rect = getPosition();
    // The background stays put while the text may shift, so the two are drawn separately.
    m_panel.PanelItem::draw(picture, rect, chooseFrame(), rect);
    GP::Rect base = rect;
    if (m_iPressedCount != 0) {
        // The pressed text moves by the offset: the same as insetting a shifted rectangle.
        auto fit = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
        base = GP::Rect(fit(int64_t(rect.left) + m_iPressedTextOffsetX), fit(int64_t(rect.top) + m_iPressedTextOffsetY),
                        fit(int64_t(rect.right) + m_iPressedTextOffsetX),
                        fit(int64_t(rect.bottom) + m_iPressedTextOffsetY));
    }
    GP::Rect text;
    if (m_panel.textRect(base, text))
        m_panel.TextItem::draw(picture, text, nullptr, false);
}

void SwitchControl::setValue(uint32_t value)
{
    // Sets the value without telling the listeners. There is no range check; chooseFrame limits
    // what is shown.
    if (value == m_iValue)
        return;
    m_iValue = value;
    invalidate(0);
}

void SwitchControl::setFontID(uint32_t id)
{
    Form* form = getForm();
    FontManager* manager = form != nullptr ? form->getFontManager() : nullptr;
    auto& ref = m_panel.getFontRef();
    // The old font is released while the reference still has its old id. Without a form only the
    // id is stored, and onInit acquires the font later.
    if (id != ref.getID()) {
        ref.release(manager);
        ref.assignID(id);
    }
    if (manager != nullptr && ref.get() == nullptr && id != 0) {
        ref.acquire(manager);
        initPanel();
        invalidate(0);
    }
}

void SwitchControl::applyPictureID(uint32_t id)
{
    Form* form = getForm();
    PictureManager* manager = form != nullptr ? form->getPictureManager() : nullptr;
    auto& ref = m_panel.getPictureRef();
    if (id != ref.getID()) {
        ref.release(manager);
        ref.assignID(id);
    }
    // Works like setFontID, but makes no exception for id 0.
    if (manager != nullptr && ref.get() == nullptr) {
        ref.acquire(manager);
        initPanel();
        invalidate(0);
    }
}

bool SwitchControl::read(GP::Stream& stream)
{
    if (!Control::read(stream))
        return false;
    const uint32_t version = stream.readU32();
    ZT_ASSERT_MSG(version <= kRecordVersion, "Invalid Switch control resource version!");
    if (version < 5)
        return false;
    if (version >= 9) {
        // Only version 11 has the offsets, and they stand before the panel; older records leave
        // the current ones alone.
        if (version == 11) {
            m_iPressedTextOffsetX = stream.readS32();
            m_iPressedTextOffsetY = stream.readS32();
        }
        Form* form = getForm();
        // Reading replaces the ids; what was acquired under the old ones goes back first.
        m_panel.getPictureRef().release(form != nullptr ? form->getPictureManager() : nullptr);
        m_panel.getFontRef().release(form != nullptr ? form->getFontManager() : nullptr);
        m_panel.TextPanelItem::read(stream);
        m_iValue = stream.readU32();
    } else {
        // Version 5 has one more word before the value. It is read and dropped to keep the stream
        // in step.
        if (version == 5)
            stream.readU32();
        m_iValue = stream.readU32();
        const uint32_t pictureID = stream.readU32();
        // Records before version 9 hold just a picture id, so the panel is switched to picture
        // mode before the id is applied.
        if (m_panel.getDrawMode() != DETAIL::PanelItem::ePicture) {
            m_panel.setDrawMode(DETAIL::PanelItem::ePicture);
            initPanel();
            invalidate(0);
        }
        applyPictureID(pictureID);
    }
    // Versions 5 and 6 store the flags as 32-bit words and end here, leaving the double-click
    // option and the link as they were.
    if (version <= 6) {
        for (int i = 0; i < 4; ++i)
            stream.readU32();
        m_bToggle = stream.readU32() != 0;
        m_bHoverLook = stream.readU32() != 0;
        m_bPressedLook = stream.readU32() != 0;
        m_bDisabledFrame = stream.readU32() != 0;
        stream.readU32();
        m_bLeftButtonOnly = stream.readU32() != 0;
        m_iButtonMode = stream.readU32();
        m_iRepeatInterval = stream.readU32();
        m_iInitialDelay = stream.readU32();
        return DETAIL::isStreamGood(stream);
    }
    // Version 7 has extra fields here and after the disabled flag; skipping them keeps the later
    // reads aligned.
    if (version == 7) {
        for (int i = 0; i < 3; ++i)
            stream.readU32();
        stream.readBoolean();
    }
    m_bToggle = stream.readBoolean();
    m_bHoverLook = stream.readBoolean();
    m_bPressedLook = stream.readBoolean();
    m_bDisabledFrame = stream.readBoolean();
    if (version == 7)
        stream.readBoolean();
    m_bLeftButtonOnly = stream.readBoolean();
    m_iButtonMode = stream.readU32();
    m_iRepeatInterval = stream.readU32();
    m_iInitialDelay = stream.readU32();
    m_bDoubleClickAsPress = stream.readBoolean();
    if (version >= 10)
        m_link = stream.readString();
    return DETAIL::isStreamGood(stream);
}

bool SwitchControl::write(GP::Stream& stream)
{
    if (!Control::write(stream))
        return false;
    // The order is the one read follows for version 11. Since read tests for exactly 11 before
    // taking the offsets, a higher record version needs that test changed too.
    stream.writeU32(kRecordVersion);
    stream.writeS32(m_iPressedTextOffsetX);
    stream.writeS32(m_iPressedTextOffsetY);
    m_panel.TextPanelItem::write(stream);
    stream.writeU32(m_iValue);
    stream.writeBoolean(m_bToggle);
    stream.writeBoolean(m_bHoverLook);
    stream.writeBoolean(m_bPressedLook);
    stream.writeBoolean(m_bDisabledFrame);
    stream.writeBoolean(m_bLeftButtonOnly);
    stream.writeU32(m_iButtonMode);
    stream.writeU32(m_iRepeatInterval);
    stream.writeU32(m_iInitialDelay);
    stream.writeBoolean(m_bDoubleClickAsPress);
    stream.writeString(m_link);
    return DETAIL::isStreamGood(stream);
}

}  // namespace ZT::TGK
