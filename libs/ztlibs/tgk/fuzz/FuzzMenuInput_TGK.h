#pragma once
// Shared by the menu fuzz program and the corpus replay test: any bytes as a self-drawn menu
// record, as a "ButtonMenu" record and as a "ButtonMenuControl2" record; a record that reads must write, read back and write
// again to the same bytes; the menu is then opened on a small form with a submenu, drawn,
// hovered, scrolled, ticked and clicked. Answers false when an invariant breaks; memory faults
// are left to the sanitizers. The toolkit must be started (Lib::init) by the caller.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "Assertion_GP.h"
#include "ButtonMenuControl2_TGK.h"
#include "ButtonMenuControl_TGK.h"
#include "EventData_UIA.h"
#include "FormManager_TGK.h"
#include "Form_TGK.h"
#include "MemoryStream_GP.h"
#include "Picture_UIA.h"
#include "PopupMenu_TGK.h"
#include "ResourceManager_TGK.h"

namespace ZT::TGK::FUZZ {

struct MenuBufferStream : GP::MemoryStream {
    MenuBufferStream(const uint8_t* data, size_t size) : m_bytes(new uint8_t[size == 0 ? 1 : size])
    {
        if (size != 0)
            std::memcpy(m_bytes.get(), data, size);
        m_storage.init(GP::IStorage::eRead, m_bytes.get(), size);
        setByteOrder(GP::Endian::eLittleEndian);
    }
    std::unique_ptr<uint8_t[]> m_bytes;
};

struct MenuWriteStream : GP::MemoryStream {
    MenuWriteStream()
    {
        m_storage.init(GP::IStorage::eReadWrite, size_t(256), size_t(4096));
        setByteOrder(GP::Endian::eLittleEndian);
    }
    std::vector<uint8_t> bytes() const { return std::vector<uint8_t>(getData(), getData() + getDataLength()); }
};

// Reads with a fresh T; a record that reads must come back byte for byte.
template <class T>
bool readAndRoundTrip(T& control, const uint8_t* data, size_t size, size_t& used)
{
    MenuBufferStream in(data, size);
    bool ok = false;
    try {
        ok = control.read(in);
    } catch (const GP::Assertion::exception&) {
        ok = false;
    }
    used = in.m_storage.isOpen() ? size_t(in.m_storage.getPos64()) : size;
    if (!ok)
        return true;
    MenuWriteStream first;
    if (!control.write(first))
        return false;
    const std::vector<uint8_t> firstBytes = first.bytes();
    T again;
    MenuBufferStream back(firstBytes.data(), firstBytes.size());
    if (!again.read(back))
        return false;
    MenuWriteStream second;
    return again.write(second) && second.bytes() == firstBytes;
}

// Opens menu on form, then drives it with the steering bytes.
inline bool driveMenu(Form& form, PopupMenu& menu, const uint8_t* steer, size_t n)
{
    auto byteAt = [&](size_t i) -> int { return n == 0 ? int(i * 37 % 64) : int(steer[i % n]); };
    if (menu.getEntryCount() > 0 && menu.getEntryCount() < 1000) {
        PopupMenu* sub = menu.createSubMenu(int(size_t(byteAt(0)) % menu.getEntryCount()));
        for (int i = 0; i < 3; ++i) {
            PopupMenu::Entry& e = *sub->getEntry(sub->addEntry());
            e.text.assign(1, 's');
            e.checkState = i;
            e.separator = i == 2;
        }
    }
    const GP::Point at(byteAt(1) % 64, byteAt(2) % 48);
    menu.popup(at, nullptr, false, true);
    if (!menu.isOpen())
        return false;
    const GP::Rect r = menu.getPopupRect();
    if (r.right > 64 || r.bottom > 48 || r.left < 0 || r.top < 0)
        return false;
    UIA::Picture picture;
    if (!picture.setSize(64, 48, false))
        return false;
    for (size_t i = 0; i < 24; ++i) {
        const UIA::Point32 p{byteAt(3 + i) % 80 - 8, byteAt(4 + i * 3) % 64 - 8};
        switch (byteAt(5 + i * 7) % 6) {
        case 0: {
            UIA::MouseMoveEventData move;
            move.point = p;
            form.sendEvent(UIA::kEventMouseMove, &move);
            break;
        }
        case 1: {
            UIA::MouseButtonEventData press;
            press.point = p;
            press.button = byteAt(i) % 2 == 0 ? UIA::kMouseLeft : UIA::kMouseRight;
            form.sendEvent(UIA::kEventMouseButton, &press);
            break;
        }
        case 2: {
            UIA::MouseButtonEventData release;
            release.point = p;
            release.state = UIA::kMouseUp;
            form.sendEvent(UIA::kEventMouseButton, &release);
            break;
        }
        case 3: {
            UIA::MouseWheelEventData wheel;
            wheel.point = p;
            wheel.delta = (byteAt(i + 9) - 128) * 40;
            wheel.modifiers = byteAt(i + 2) % 3 == 0 ? UIA::kModCommand : 0u;
            form.sendEvent(UIA::kEventMouseWheel, &wheel);
            break;
        }
        case 4:
            for (int t = 0; t < 4; ++t)
                form.sendEvent(UIA::kEventTimer, nullptr);
            break;
        default:
            menu.onDraw(picture);
            break;
        }
        if (menu.isOpen() && (menu.getScrollOffset().y > 0 || menu.getScrollOffset().x > 0))
            return false;
    }
    menu.onDraw(picture);
    PopupMenu::closeCascade();
    return PopupMenu::getMasterPopup() == nullptr && PopupMenu::getLastHighLightedPopup() == nullptr &&
           !menu.isOpen();
}

inline bool exercisePopupMenuRecord(const uint8_t* data, size_t size)
{
    auto* menu = new PopupMenu();
    size_t used = 0;
    if (!readAndRoundTrip(*menu, data, size, used)) {
        delete menu;
        return false;
    }
    menu->setID(1);
    Form form;
    form.resize(GP::Point(64, 48));
    form.init();
    form.addControl(menu);
    const bool ok = driveMenu(form, *menu, data + used, size - used);
    form.removeControl(1);
    return ok && PopupMenu::getMasterPopup() == nullptr;
}

inline bool exerciseButtonMenuRecord(const uint8_t* data, size_t size)
{
    auto* button = new ButtonMenuControl();
    size_t used = 0;
    if (!readAndRoundTrip(*button, data, size, used)) {
        delete button;
        return false;
    }
    button->setID(2);
    button->setPosition(GP::Rect(4, 4, 30, 20));
    Form form;
    form.resize(GP::Point(64, 48));
    form.init();
    form.addControl(button);
    // Without a form manager the menu cannot go on an overlay: it is driven on a form of its own.
    UIA::MouseButtonEventData press;
    press.point = {5, 5};
    form.sendEvent(UIA::kEventMouseButton, &press);
    press.state = UIA::kMouseUp;
    form.sendEvent(UIA::kEventMouseButton, &press);
    PopupMenu::closeCascade();
    Form menuForm;
    menuForm.resize(GP::Point(64, 48));
    menuForm.init();
    PopupMenu& menu = button->getMenu();
    menuForm.addControl(&menu);
    const bool ok = driveMenu(menuForm, menu, data + used, size - used);
    menuForm.detachControl(menu.getID());
    form.removeControl(2);
    return ok && PopupMenu::getMasterPopup() == nullptr;
}

// The list-based button menu on a form manager: pressed, dragged over, released, keyed and
// ticked by the steering bytes; a submenu with a check box, a separator and a further
// submenu is added at the end of the root.
inline bool exerciseButtonMenu2Record(const uint8_t* data, size_t size)
{
    auto* button = new ButtonMenuControl2();
    size_t used = 0;
    if (!readAndRoundTrip(*button, data, size, used)) {
        delete button;
        return false;
    }
    const uint8_t* steer = data + used;
    const size_t n = size - used;
    auto byteAt = [&](size_t i) -> int { return n == 0 ? int(i * 37 % 64) : int(steer[i % n]); };
    EasyPopupMenuControl& menu = button->getMenu();
    if (menu.getNumEntries({}) < 1000) {
        const std::list<int> sub = menu.addSubMenu({}, "s", 1);
        menu.addCheckboxEntry(sub, "c", byteAt(0) % 2 == 0, 2);
        menu.appendEntry(sub, new DETAIL::SeparatorMenuEntry());
        menu.addSubMenu(sub, "t", 3);
    }
    ResourceManager rm;
    FormManager manager;
    manager.getOverlayForm().setResourceManager(&rm);
    Form form;
    form.setResourceManager(&rm);
    form.resize(GP::Point(96, 64));
    form.init();
    manager.addForm(&form, true);
    button->setID(3);
    button->setPosition(GP::Rect(4, 4, 30, 20));
    form.addControl(button);
    for (size_t i = 0; i < 32; ++i) {
        const UIA::Point32 p{byteAt(3 + i) % 112 - 8, byteAt(4 + i * 3) % 80 - 8};
        switch (byteAt(5 + i * 7) % 6) {
        case 0: {
            UIA::MouseMoveEventData move;
            move.point = p;
            manager.sendEvent(UIA::kEventMouseMove, &move);
            break;
        }
        case 1:
        case 2: {
            UIA::MouseButtonEventData button;
            button.point = p;
            button.state = byteAt(5 + i * 7) % 6 == 1 ? UIA::kMouseDown : UIA::kMouseUp;
            manager.sendEvent(UIA::kEventMouseButton, &button);
            break;
        }
        case 3: {
            UIA::KeyDownEventData key;
            key.key = uint32_t(byteAt(i + 11) % 20);
            manager.sendEvent(UIA::kEventKeyDown, &key);
            break;
        }
        case 4:
            for (int t = 0; t < byteAt(i + 5) % 12; ++t)
                manager.getOverlayForm().sendEvent(UIA::kEventTimer, nullptr);
            break;
        default:
            if (menu.isOpen()) {
                // The menu always encloses its levels.
                int right = 0, bottom = 0;
                for (Control* c : menu.getEmbeddedForm()->getControls()) {
                    right = std::max(right, c->getPosition().right);
                    bottom = std::max(bottom, c->getPosition().bottom);
                }
                const GP::Rect& r = menu.getPosition();
                if (right != r.right - r.left || bottom != r.bottom - r.top)
                    return false;
            }
            break;
        }
    }
    form.removeControl(3);
    const bool closed = !manager.getOverlayForm().isVisible();
    manager.removeForm(&form);
    return closed;
}

}  // namespace ZT::TGK::FUZZ
