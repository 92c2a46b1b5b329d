/*
 * Opens a PopupMenu from a button and turns the chosen index into the button's value. onEvent
 * decides with isPopupEvent whether a mouse event opens the menu, and popupMenu starts an edit
 * before showing it. The menu reports back to onControlEvent, where a choice or a close releases
 * the press and ends the edit. Both notices can follow one gesture, so the edit depth is tested
 * before it is lowered. onInit must run first, since it registers the button with its menu.
 */
#include "ButtonMenuControlBase_TGK.h"

#include "Assertion_GP.h"
#include "ButtonMenuControl_TGK.h"
#include "Form_TGK.h"
#include "Keys_UIA.h"
#include "ResourceEntry_TGK.h"

namespace ZT::TGK {

ButtonMenuControlBase<PopupMenu>::ButtonMenuControlBase() : m_pMenu(std::make_unique<PopupMenu>())
{
    m_pMenu->setPopupTrigger(PopupMenu::eTriggerNone);
    // The value is the chosen index: a press neither flips it nor reports it.
    setToggle(false);
    setNotificationsSuppressed(true);
}

ButtonMenuControlBase<PopupMenu>::~ButtonMenuControlBase() = default;

// Creates the derived ButtonMenuControl, whose header is included in this source and not in the
// class's own header.
Control* ButtonMenuControlBase<PopupMenu>::createControl() { return new ButtonMenuControl(); }

bool ButtonMenuControlBase<PopupMenu>::isPopupEvent(const UIA::MouseButtonEventData& mouse) const
{
    // The button filter applies to both modes. After it, ePush opens on the press and
    // eReleaseInside on the release; no other mode opens the menu.
    if (getLeftButtonOnly() && mouse.button != UIA::kMouseLeft)
        return false;
    return (getButtonMode() == ePush && mouse.state == UIA::kMouseDown) ||
           (getButtonMode() == eReleaseInside && mouse.state == UIA::kMouseUp);
}

void ButtonMenuControlBase<PopupMenu>::popupMenu(uint32_t id, UIA::MouseButtonEventData* mouse)
{
    ButtonMenuPopupEventData notice;
    notice.event = id;
    notice.data = mouse;
    notice.menu = m_pMenu.get();
    // The button's listeners get this constant before the menu opens, while the same constant
    // coming from the menu in onControlEvent marks its closing.
    notifyListeners(PopupMenu::kEventClosed, &notice, true);
    // The edit starts before the menu is shown, so a choice or close notice finds an edit to end.
    startEdit(id, mouse);
    const uint32_t location = m_ePopupLocation == eClassDefault ? s_enPopupLocation : m_ePopupLocation;
    const GP::Rect& r = getPosition();
    if (location == eBelow)
        m_pMenu->popup(GP::Point(r.left, r.bottom), getForm(), true, false);
    else if (location == eTopLeft)
        m_pMenu->popup(GP::Point(r.left, r.top), getForm(), true, false);
    // A menu opened by a release takes the capture at once. One opened by a press gets it with the
    // first mouse move, in onEvent. The mouse pointer must not be null here; onEvent has checked
    // it.
    if (m_pMenu->isOpen() && mouse->state == UIA::kMouseUp)
        m_pMenu->setMouseCapture();
}

void ButtonMenuControlBase<PopupMenu>::endPress() { doReleaseMouseCapture(0, nullptr); }

bool ButtonMenuControlBase<PopupMenu>::onEvent(uint32_t id, UIA::EventData* data)
{
    switch (id) {
    case UIA::kEventMouseButton: {
        auto* mouse = static_cast<UIA::MouseButtonEventData*>(data);
        if (mouse == nullptr)
            break;
        if (isPopupEvent(*mouse))
            popupMenu(id, mouse);
        // Tested after popupMenu, so in eReleaseInside mode the release that has just opened the
        // menu is caught here too. SwitchControl does not see this release, which is why
        // onControlEvent lowers the pressed count itself.
        if (mouse->state == UIA::kMouseUp && m_pMenu->isOpen()) {
            // The menu carries the gesture on: the press ends here, the edit when it closes.
            endPress();
            return true;
        }
        break;
    }
    case UIA::kEventMouseMove:
        if (m_pMenu->isOpen()) {
            // The button's press ends before the menu takes the capture; in the other order the
            // release could undo the menu's capture.
            endPress();
            m_pMenu->setMouseCapture();
            if (const auto* move = static_cast<const UIA::MouseMoveEventData*>(data)) {
                // The menu lives on the overlay: the point goes over in its coordinates.
                UIA::MouseMoveEventData copy = *move;
                GP::Point point(move->point.x, move->point.y);
                if (m_pMenu->isShownOnOverlay() && getForm() != nullptr)
                    getForm()->translatePointToOverlay(point);
                copy.point = UIA::Point32{point.x, point.y};
                m_pMenu->sendEvent(UIA::kEventMouseMove, &copy);
            }
            return true;
        }
        break;
    case UIA::kEventKeyDown: {
        const auto* key = static_cast<const UIA::KeyEventData*>(data);
        if (key != nullptr && (key->key & UIA::kKeyCodeMask) == UIA::kKeyEscape && m_pMenu->isOpen()) {
            endPress();
            closeMenu();
            // Closing the menu may already have ended the edit through its close notice, so the
            // depth is read afresh.
            if (getEditDepth() != 0)
                endEdit(id, data);
            return true;
        }
        break;
    }
    default:
        break;
    }
    return SwitchControl::onEvent(id, data);
}

bool ButtonMenuControlBase<PopupMenu>::onControlEvent(uint32_t controlId, uint32_t eventId, ControlEventData* data)
{
    if (controlId != getID())
        return false;
    UIA::EventData* cause = data != nullptr ? data->data : nullptr;
    switch (eventId) {
    case PopupMenu::kEventClosed:
        // A release the menu took (the click that opened it) never reached the switch.
        endPress();
        if (getButtonMode() == ePush) {
            lowerPressedCount();
            invalidate(0);
        }
        if (getForm() != nullptr)
            releaseMouseCapture();
        // A choice may have ended the edit before the close notice arrives; the test keeps it from
        // being ended twice.
        if (getEditDepth() != 0)
            endEdit(PopupMenu::kEventClosed, cause);
        return true;
    case kListenerValue: {
        const auto* chosen = static_cast<const PopupMenuEventData*>(data);
        // A negative index means nothing was chosen. Cast to the unsigned value, -1 would become
        // 4294967295.
        if (chosen == nullptr || chosen->index < 0)
            return true;
        ++m_iNestingDepth;
        setValue(uint32_t(chosen->index));
        ButtonMenuValueEventData notice;
        notice.event = kListenerValue;
        notice.data = cause;
        // Listeners get the value read back from the switch, not the raw index; the index remains
        // available through menuData.
        notice.value = getValue();
        notice.menuData = chosen;
        notifyListeners(kListenerValue, &notice, false);
        if (m_bShowSelectedText)
            showSelectedText();
        --m_iNestingDepth;
        endPress();
        if (getButtonMode() == ePush) {
            lowerPressedCount();
            invalidate(0);
        }
        if (getForm() != nullptr)
            releaseMouseCapture();
        // Only the outermost edit is really ended. At depth 3 the choice just lowers it to 2, and
        // the enclosing edits stay open.
        if (getEditDepth() == 1)
            endEdit(kListenerValue, cause);
        else if (getEditDepth() > 1)
            setEditDepth(getEditDepth() - 1);
        return true;
    }
    default:
        return true;
    }
}

void ButtonMenuControlBase<PopupMenu>::showSelectedText()
{
    // The choice may lie in a submenu, so that menu's index is used; with no selected menu the
    // root menu serves.
    PopupMenu* menu = m_pMenu->getSelectedMenu();
    if (menu == nullptr)
        menu = m_pMenu.get();
    // A listener may have rebuilt the entries since the choice: the index is checked again.
    const PopupMenu::Entry* entry = menu->getEntry(menu->getSelectedIndex());
    if (entry == nullptr)
        return;
    // A non-empty label takes precedence over the entry's text.
    const std::string& text = entry->label.empty() ? entry->text : entry->label;
    if (text == getPanel().getText())
        return;
    getPanel().setText(text);
    initPanel();
    invalidate(0);
}

void ButtonMenuControlBase<PopupMenu>::closeMenu()
{
    if (m_pMenu->isOpen())
        m_pMenu->close();
}

void ButtonMenuControlBase<PopupMenu>::onInit(Form* form)
{
    SwitchControl::onInit(form);
    // Notices are matched by ID in onControlEvent, so the menu takes over the button's ID.
    m_pMenu->setID(getID());
    if (!m_bListening) {
        m_pMenu->addEventListener(this);
        m_bListening = true;
    }
    // Shows the text of the current selection from the start, before the user has chosen anything.
    if (m_bShowSelectedText)
        showSelectedText();
}

void ButtonMenuControlBase<PopupMenu>::onFormChanged() { closeMenu(); }

void ButtonMenuControlBase<PopupMenu>::onDestroy()
{
    // The menu closes while the base control is still set up. The button stays registered with its
    // menu and m_bListening stays true, so a later onInit does not add it twice.
    closeMenu();
    SwitchControl::onDestroy();
}

bool ButtonMenuControlBase<PopupMenu>::read(GP::Stream& stream)
{
    if (!SwitchControl::read(stream))
        return false;
    setToggle(false);
    const uint32_t version = stream.readU32();
    // A newer record is refused because its layout, and so the start of the menu's data, is
    // unknown.
    if (version > kRecordVersion) {
        ZT_FAIL("Invalid ButtonMenu control resource version!");
        return false;
    }
    // Versions 0 and 1 carry no flag, so the current setting stays, which is true by default.
    if (version == 2)
        m_bShowSelectedText = stream.readU8() != 0;
    if (!DETAIL::isStreamGood(stream))
        return false;
    return m_pMenu->read(stream);
}

bool ButtonMenuControlBase<PopupMenu>::write(GP::Stream& stream)
{
    if (!SwitchControl::write(stream))
        return false;
    // The order must match read(): switch record, version, flag, then the menu's own record.
    stream.writeU32(kRecordVersion);
    stream.writeU8(m_bShowSelectedText ? 1 : 0);
    return m_pMenu->write(stream);
}

}  // namespace ZT::TGK
