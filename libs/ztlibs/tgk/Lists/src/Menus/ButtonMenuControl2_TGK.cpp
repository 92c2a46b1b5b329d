/*
 * Runs a button that opens a menu on a press and follows that menu until it closes. Mouse and key
 * events arrive in onEvent, which opens the menu, passes the mouse capture to it or closes it. The
 * menu answers through onControlEvent, which works only after onInit has given it the button's ID
 * and registered the button as its listener. There choices and level changes update the button's
 * value, text and pressed state and are relayed to the button's own listeners. A stream record
 * holds the button, the menu's base control data and a flat list of root entries.
 */
#include "ButtonMenuControl2_TGK.h"

#include <stdexcept>

#include "Assertion_GP.h"
#include "FormManager_TGK.h"
#include "Form_TGK.h"
#include "Keys_UIA.h"
#include "ResourceEntry_TGK.h"
#include "GetTextDomain_GP.h"

namespace ZT::TGK {

ButtonMenuControl2::ButtonMenuControl2() : m_pMenu(std::make_unique<EasyPopupMenuControl>())
{
    m_pMenu->setStandardFontID(0);
    // The value says whether the menu is open: a press neither flips nor reports it.
    setToggle(false);
    setNotificationsSuppressed(true);
}

ButtonMenuControl2::~ButtonMenuControl2()
{
    // Covers a button deleted without onDestroy; after onDestroy the flag is already false.
    if (m_bListening)
        m_pMenu->removeEventListener(this);
}

DETAIL::MenuEntry* ButtonMenuControl2::getEntry(int index) const
{
    // An empty menu gives null even for index 0, which lets read() select entry 0 without checking
    // the count.
    if (index < 0 || index >= m_pMenu->getNumChildren())
        return nullptr;
    return m_pMenu->getChild(index)->getEntry();
}

void ButtonMenuControl2::setSelectedEntry(int index)
{
    DETAIL::MenuEntry* entry = getEntry(index);
    m_pMenu->setSelectedEntry(entry);
    // The menu's selection is already updated at this point; only the button text depends on the
    // flag and the kind of entry. A null entry or a submenu leaves the old text in place.
    if (!m_bShowSelectedText || entry == nullptr || entry->getMenuEntryType() == DETAIL::MenuEntry::eSubMenu)
        return;
    const auto* common = dynamic_cast<const DETAIL::CommonMenuEntry*>(entry);
    if (common == nullptr || common->m_text == getPanel().getText())
        return;
    getPanel().setText(common->m_text);
    initPanel();
    invalidate(0);
}

void ButtonMenuControl2::addCheckboxEntry(const std::string& text, bool checked, uint32_t position, int32_t value)
{
    auto* entry = new DETAIL::CheckboxMenuEntry(DETAIL::padMenuText(text));
    entry->m_bChecked = checked;
    entry->setValue(value);
    // The comparison is unsigned and comes before the cast, so a position too large for int
    // appends instead of turning negative. With 3 root entries, position 2 inserts and position 3
    // appends. The empty path addresses the root level.
    if (position < uint32_t(m_pMenu->getNumChildren()))
        m_pMenu->addEntry(std::list<int>(), int(position), entry);
    else
        m_pMenu->appendEntry(std::list<int>(), entry);
}

void ButtonMenuControl2::setButtonValue(uint32_t value)
{
    // Each opened submenu sets the value to 1 again; this test spares the redraw.
    if (getValue() == value)
        return;
    setValue(value);
    invalidate(0);
}

void ButtonMenuControl2::popupMenu(UIA::MouseButtonEventData* mouse)
{
    ButtonMenu2PopupEventData notice;
    notice.event = UIA::kEventMouseButton;
    notice.data = mouse;
    notice.menu = m_pMenu.get();
    // Listeners hear of the popup before it is placed, so they can still change the menu's entries
    // through notice.menu. The notice goes out even when the button has no form and no menu opens.
    notifyListeners(kEventPopup, &notice, true);
    Form* form = getForm();
    if (form == nullptr)
        return;
    // The button's own setting wins unless it is eClassDefault. For a button at left 10, bottom 40
    // with offset (0, 2), eBelow gives (10, 42); eTopLeft ignores the offset. A value that is
    // still neither of the two opens nothing.
    const uint32_t location = m_ePopupLocation == eClassDefault ? s_enPopupLocation : m_ePopupLocation;
    const GP::Rect& r = getPosition();
    GP::Point point;
    if (location == eBelow)
        point = GP::Point(r.left + m_popupOffset.x, r.bottom + m_popupOffset.y);
    else if (location == eTopLeft)
        point = GP::Point(r.left, r.top);
    else
        return;
    // The menu lives on the overlay: the point goes over in its coordinates.
    form->translatePointToOverlay(point);
    FormContainer* container = form->getFormContainer();
    // The popup needs a FormManager; a form held by another kind of container, or by none, opens
    // no menu.
    auto* manager = container != nullptr ? dynamic_cast<FormManager*>(container->getManagerContainer()) : nullptr;
    if (manager != nullptr)
        m_pMenu->popup(point, manager);
}

void ButtonMenuControl2::handCaptureToMenu()
{
    if (m_pMenu->isOpen())
        m_pMenu->takeCapture();
}

void ButtonMenuControl2::closeMenu()
{
    if (m_pMenu->isInitialised() && m_pMenu->isOpen())
        m_pMenu->close();
}

bool ButtonMenuControl2::onEvent(uint32_t id, UIA::EventData* data)
{
    switch (id) {
    case UIA::kEventMouseButton: {
        auto* mouse = static_cast<UIA::MouseButtonEventData*>(data);
        if (mouse == nullptr)
            break;
        // Both branches fall through to SwitchControl, so the switch still sees the press and the
        // release. The release also gives an open menu the capture, so it can go on receiving the
        // mouse.
        if (mouse->state == UIA::kMouseDown && (!getLeftButtonOnly() || mouse->button == UIA::kMouseLeft))
            popupMenu(mouse);
        else if (mouse->state == UIA::kMouseUp && m_pMenu->isInitialised())
            handCaptureToMenu();
        break;
    }
    case UIA::kEventMouseMove:
        if (!m_pMenu->isInitialised())
            break;
        // The button lets go of the capture before the menu takes it, so a drag begun on the
        // button continues in the menu. Once the menu is initialised, SwitchControl no longer sees
        // moves.
        if (getForm() != nullptr && hasMouseCapture())
            releaseMouseCapture();
        handCaptureToMenu();
        return true;
    case UIA::kEventKeyDown: {
        const auto* key = static_cast<const UIA::KeyEventData*>(data);
        // Bits outside kKeyCodeMask are ignored. Once the menu is initialised Escape is consumed
        // here, even if the menu is already closed.
        if (key != nullptr && (key->key & UIA::kKeyCodeMask) == UIA::kKeyEscape && m_pMenu->isInitialised()) {
            m_pMenu->setSelectedEntry(nullptr);
            closeMenu();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return SwitchControl::onEvent(id, data);
}

bool ButtonMenuControl2::onControlEvent(uint32_t controlId, uint32_t eventId, ControlEventData* data)
{
    if (controlId != getID())
        return false;
    const auto* menuData = static_cast<PopupMenuControlBase::ControlDataEventData*>(data);
    // The path is copied, so later calls do not depend on the list inside the notice. A missing
    // notice or path becomes the empty path.
    const std::list<int> path = menuData != nullptr && menuData->path != nullptr ? *menuData->path : std::list<int>();
    switch (eventId) {
    case PopupMenuControlBase::kEntryChosen: {
        m_lastChosenPath = path;
        bool subMenu = false;
        if (!path.empty()) {
            const DETAIL::MenuEntry* entry = nullptr;
            try {
                // A path that leads to no entry ends in out_of_range; the notice is then reported
                // as unhandled and no listener hears of the choice.
                entry = m_pMenu->getMenuEntry(path);
            } catch (const std::out_of_range&) {
                return false;
            }
            subMenu = entry != nullptr && entry->getMenuEntryType() == DETAIL::MenuEntry::eSubMenu;
            setSelectedEntry(path.size() == 1 ? path.front() : 0);
            ++m_iNestingDepth;
            // Sent after the selection is updated, so a listener already finds the new button
            // text.
            notifyListeners(kListenerValue, data, false);
            --m_iNestingDepth;
        }
        // Choosing an entry that opens a submenu does not finish the gesture, so the pressed count
        // stays. An empty path arrives with subMenu still false and does end the press, though
        // listeners are not told.
        if (!subMenu && getButtonMode() == ePush) {
            lowerPressedCount();
            invalidate(0);
        }
        if (getForm() != nullptr)
            releaseMouseCapture();
        return true;
    }
    case PopupMenuControlBase::kLevelCreated:
        m_pMenu->setSelectedEntry(nullptr);
        setButtonValue(1);
        notifyListeners(kEventLevelCreated, data, false);
        return true;
    case PopupMenuControlBase::kLevelDestroyed:
        // The empty path stands for the root level. Closing a submenu, say with path {2}, leaves
        // the value at 1 because the root is still open.
        if (path.empty()) {
            setButtonValue(0);
            doReleaseMouseCapture(0, nullptr);
        }
        m_pMenu->setSelectedEntry(nullptr);
        notifyListeners(kEventLevelDestroyed, data, false);
        return true;
    default:
        return false;
    }
}

void ButtonMenuControl2::onInit(Form* form)
{
    SwitchControl::onInit(form);
    m_pMenu->setSelectedEntry(nullptr);
    // onControlEvent drops notices whose ID is not the button's, so the menu must carry the same
    // ID.
    m_pMenu->setID(getID());
    if (!m_bListening) {
        m_pMenu->addEventListener(this);
        m_bListening = true;
    }
}

void ButtonMenuControl2::onFormChanged() { closeMenu(); }

void ButtonMenuControl2::onDestroy()
{
    // Closing comes before the listener is removed, so notices sent during the close still reach
    // onControlEvent. Clearing the flag below lets a later onInit register again.
    closeMenu();
    m_pMenu->setSelectedEntry(nullptr);
    if (m_bListening) {
        m_pMenu->removeEventListener(this);
        m_bListening = false;
    }
    SwitchControl::onDestroy();
}

bool ButtonMenuControl2::read(GP::Stream& stream)
{
    if (!SwitchControl::read(stream))
        return false;
    setToggle(false);
    const uint32_t version = stream.readU32();
    if (version >= 2)
        m_bShowSelectedText = stream.readU8() != 0;
    // The qualified call reads only the base control part of the menu; its entries follow in the
    // list format handled below.
    if (!DETAIL::isStreamGood(stream) || !m_pMenu->Control::read(stream))
        return false;
    const uint32_t listVersion = stream.readU32();
    if (DETAIL::isStreamGood(stream) && listVersion > kListRecordVersion) {
        ZT_FAIL("Invalid PopupMenu control resource version!");
        return false;
    }
    // The selection is dropped before the entries are cleared, so it does not refer to an entry
    // that is gone.
    m_pMenu->setSelectedEntry(nullptr);
    m_pMenu->clear();
    const uint32_t count = stream.readU32();
    bool good = DETAIL::isStreamGood(stream);
    // Entries are appended as they arrive: a count the bytes do not hold ends at the first
    // short read.
    for (uint32_t i = 0; good && i < count; ++i) {
        const bool separator = stream.readU8() != 0;
        if (!DETAIL::isStreamGood(stream)) {
            good = false;
            break;
        }
        if (separator) {
            m_pMenu->appendEntry(std::list<int>(), new DETAIL::SeparatorMenuEntry());
            continue;
        }
        const std::string text = stream.readString();
        const int32_t value = stream.readS32();
        if (!DETAIL::isStreamGood(stream)) {
            good = false;
            break;
        }
        auto* entry = new DETAIL::CommonMenuEntry(GP::GetResourceTextDomain().get(text));
        entry->setValue(value);
        m_pMenu->appendEntry(std::list<int>(), entry);
    }
    // Also runs after a short read: the entries read so far stay in the menu, and only the result
    // tells of the failure.
    setButtonValue(0);
    setSelectedEntry(0);
    return good;
}

bool ButtonMenuControl2::write(GP::Stream& stream)
{
    if (!SwitchControl::write(stream))
        return false;
    stream.writeU32(kRecordVersion);
    stream.writeU8(m_bShowSelectedText ? 1 : 0);
    if (!m_pMenu->Control::write(stream))
        return false;
    stream.writeU32(kListRecordVersion);
    const int count = m_pMenu->getNumChildren();
    stream.writeU32(uint32_t(count));
    for (int i = 0; i < count; ++i) {
        const DETAIL::MenuEntry* entry = getEntry(i);
        const auto* common = dynamic_cast<const DETAIL::CommonMenuEntry*>(entry);
        // Whatever is not a CommonMenuEntry is stored as the single byte 1 and comes back as a
        // separator. An entry "Open" with value 5 followed by a separator is written as count 2,
        // then 0, "Open", 5, then 1.
        if (common == nullptr) {
            stream.writeU8(1);
            continue;
        }
        stream.writeU8(0);
        stream.writeString(common->m_text);
        stream.writeS32(common->getIntValue());
    }
    return DETAIL::isStreamGood(stream);
}

}  // namespace ZT::TGK
