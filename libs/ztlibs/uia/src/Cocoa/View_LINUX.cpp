/*
 * Turns platform mouse and key events into the event data that the view's implementation passes on
 * through sendEvent. A key press goes first to the owner as kEventKeyDown, then to the view's text
 * interpretation, and last to the shortcut check; while text is being composed the owner's turn is
 * skipped. The state of a press lives in the view's pTextInputState, which handleKeyDown fills and
 * handleKeyUp clears. A view can outlive its implementation, so the mouse and key handlers test
 * pImpl before they send.
 */
#include "View_LINUX.h"

#include <map>

#include "CocoaView_LINUX.h"
#include "InputState_UIA.h"
#include "Keys_UIA.h"
#include "WindowImplBase_LINUX.h"

namespace ZT::UIA::COCOA {

namespace {

// The table is built once, on the first call, and stays unchanged afterwards. Names must match
// exactly, including the final colon. Paired entries share a command number and differ in the
// extend flag: "moveUp:" gives 2 and 0, "moveUpAndModifySelection:" gives 2 and 1.
const std::map<std::string, KeyCommandEventData>& commands() {
    static const std::map<std::string, KeyCommandEventData> s_collCommands = [] {
        std::map<std::string, KeyCommandEventData> m;
        auto add = [&m](const char* name, uint32_t command, uint32_t extend) {
            KeyCommandEventData d;
            d.command = command;
            d.extendSelection = extend;
            m.emplace(name, d);
        };
        add("moveLeft:", 0, 0);
        add("moveLeftAndModifySelection:", 0, 1);
        add("moveRight:", 1, 0);
        add("moveRightAndModifySelection:", 1, 1);
        add("moveUp:", 2, 0);
        add("moveUpAndModifySelection:", 2, 1);
        add("moveDown:", 3, 0);
        add("moveDownAndModifySelection:", 3, 1);
        add("moveToLeftEndOfLine:", 4, 0);
        add("moveToLeftEndOfLineAndModifySelection:", 4, 1);
        add("moveToRightEndOfLine:", 5, 0);
        add("moveToRightEndOfLineAndModifySelection:", 5, 1);
        add("deleteForward:", 8, 0);
        add("deleteBackward:", 9, 0);
        return m;
    }();
    return s_collCommands;
}

}  // namespace

View::DragViewData View::s_theDragViewData;

ZTCocoaView* View::createWithImplAndSize(WindowImplBase* impl, int32_t width, int32_t height) {
    return new ZTCocoaView(impl, width, height);
}

// Cuts the link from view to implementation, so events that still reach the view return false
// instead of using a deleted object.
void View::detachImpl(ZTCocoaView* view) {
    if (view) view->pImpl = nullptr;
}

// Hands out the address of the one static record, so every caller reads and writes the same data.
bool View::getDragViewData(DragViewData*& data) {
    data = &s_theDragViewData;
    return true;
}

Point32 View::location(const WINSYS::PlatformEvent& e) { return Point32{int32_t(e.x), int32_t(e.y)}; }

// On a miss, command is left untouched; on a hit, only the command number and the extend flag are
// overwritten.
bool View::lookupCommand(const std::string& selector, KeyCommandEventData& command) {
    auto it = commands().find(selector);
    if (it == commands().end()) return false;
    command.command = it->second.command;
    command.extendSelection = it->second.extendSelection;
    return true;
}

bool View::handleMouseButtonEventWithPosition(ZTCocoaView* view, const WINSYS::PlatformEvent& e, Point32 point,
                                              uint32_t button, uint32_t state) {
    WindowImplBase* impl = view ? view->pImpl : nullptr;
    if (!impl) return false;
    if (state == kMouseDown) {
        // A repeated press of the same button counts as a double click on even click counts: 1 is
        // down, 2 double, 3 down, 4 double. A press of a different button stays a plain press
        // whatever its count.
        if (button == impl->getLastMouseButtonDown()) state = (e.clickCount % 2 == 0) ? kMouseDoubleClick : kMouseDown;
        // Stored before the Control mapping below, so the next press is compared with the button
        // the platform reported, not with the translated one.
        impl->setLastMouseButtonDown(eMouseButton(button));
    }
    uint32_t modifiers = InputState::convertModifiers(e.modifierFlags);
    // Control with the left button is sent as the right button. The Control bit is removed so that
    // the receiver sees an ordinary right click, and releases are mapped in the same way as
    // presses.
    if (button == kMouseLeft && (modifiers & kModControl)) {
        modifiers &= ~kModControl;
        button = kMouseRight;
    }
    MouseButtonEventData data;
    data.point = point;
    data.modifiers = modifiers;
    data.button = eMouseButton(button);
    data.state = eMouseButtonState(state);
    return impl->sendEvent(kEventMouseButton, &data, false);
}

// The result combines the key code with the modifier bits, so it can be nonzero without any key;
// callers mask it with kKeyCodeMask before testing. An event with no character, or with more than
// one, yields only modifiers, scan code 0 and nonText true.
uint32_t View::convertKeyEventToUIA(const WINSYS::PlatformEvent& e, uint32_t* scan, bool& nonText) {
    nonText = true;
    uint32_t s = 0;
    uint32_t code = 0;
    if (e.charactersIgnoringModifiers.size() == 1) {
        const char32_t c = e.charactersIgnoringModifiers[0];
        bool fixed = true;
        switch (c) {
        case WINSYS::kCharUp: code = kKeyUp; break;
        case WINSYS::kCharDown: code = kKeyDown; break;
        case WINSYS::kCharLeft: code = kKeyLeft; break;
        case WINSYS::kCharRight: code = kKeyRight; break;
        case WINSYS::kCharInsert: code = kKeyInsert; break;
        case WINSYS::kCharDelete: code = kKeyDelete; break;
        case WINSYS::kCharHome: code = kKeyHome; break;
        case WINSYS::kCharEnd: code = kKeyEnd; break;
        case WINSYS::kCharPageUp: code = kKeyPageUp; break;
        case WINSYS::kCharPageDown: code = kKeyPageDown; break;
        case WINSYS::kCharClear: code = kKeyClear; break;
        case 8:
        case 127: code = kKeyBackspace; break;
        case 27: code = kKeyEscape; break;
        // 25 is the back-tab character, so both directions give the same key and Shift is told
        // apart by the modifier bits.
        case 9:
        case 25:
            code = kKeyTab;
            nonText = false;
            break;
        case 13:
            code = kKeyReturn;
            nonText = false;
            break;
        default:
            // F1 to F12 map to consecutive codes: F5 has offset 4 and becomes 0x10005. Higher
            // function keys take the lookup by key code below.
            if (c >= WINSYS::kCharF1 && c < WINSYS::kCharF1 + 12)
                code = 0x10001 + uint32_t(c - WINSYS::kCharF1);
            else
                fixed = false;
            break;
        }
        if (fixed) {
            s = code;
        } else {
            // The table is asked first because it also supplies the scan code. Only when it has no
            // key does an ASCII character stand for itself, with letters raised to upper case: 'a'
            // (97) becomes 65, while '1' stays 49.
            if (e.keyCode < 256) code = DETAIL::Keys::macOSToUIA(e.keyCode, s);
            if (code == 0 && c < 128) code = (c >= 'a' && c <= 'z') ? uint32_t(c - 32) : uint32_t(c);
            // Control characters and the range 0xF700 to 0xF8FF, which the platform convention
            // uses for function keys, type no text.
            if (c >= 0x20 && !(c >= 0xF700 && c <= 0xF8FF)) nonText = false;
        }
    }
    if (scan) *scan = s;
    return code | InputState::convertModifiers(e.modifierFlags);
}

// Returns true when the owner, the text input or a shortcut took the key. The view must not be
// null here, unlike in the mouse handler.
bool View::handleKeyDown(ZTCocoaView* view, const WINSYS::PlatformEvent& e) {
    TextInputState& st = view->pTextInputState;
    if (st.depth > 0) return false;  // a key-down of this view is being handled
    // The destructor lowers the count on every way out; a count left above zero would make the
    // view refuse all later key presses.
    struct Depth {
        int32_t& d;
        explicit Depth(int32_t& v) : d(v) { ++d; }
        ~Depth() { --d; }
    } depth(st.depth);

    st.event = e;
    WindowImplBase* impl = view->pImpl;
    if (!impl) return false;
    uint32_t scan = 0;
    bool nonText = true;
    const uint32_t code = convertKeyEventToUIA(e, &scan, nonText);
    st.lastKeyCode = code;
    KeyDownEventData data;
    data.firstPress = !e.isRepeat;

    // A character that types text but has no key, such as U+00E9 when the table returned nothing:
    // it lies above 127, so the ASCII fallback did not apply either. With neither a key nor a scan
    // code there is nothing to send, and the press is reported as unhandled.
    if ((code & kKeyCodeMask) == 0 && scan == 0 && !nonText) {
        uint32_t c = 0;
        if (e.keyCode < 256) c = DETAIL::Keys::macOSToUIA(e.keyCode, scan);
        st.lastKeyCode = c;
        if (c == 0 && scan == 0) return false;
        data.key = c;
        data.scanCode = scan;
        return impl->sendEvent(kEventKeyDown, &data, true);
    }

    TextInputBase* client = impl->getOwner().getTextInputClient();
    // A marked range means a composition is under way. The press then goes straight to the text
    // input, so that keys which edit or finish the composition do not trigger the owner's key
    // handling.
    const bool composing = client && client->getMarkedRange().length != 0;
    if (!composing) {
        data.key = code;
        data.scanCode = scan;
        if (impl->sendEvent(kEventKeyDown, &data, true)) return true;
    }
    // Cleared just before the interpretation, so the value read afterwards belongs to this press.
    st.textHandled = false;
    view->interpretKeyEvents(e);
    if (st.textHandled || handleKeyShortcut(view)) {
        // Reset here so that a shortcut taken by this press is not counted again for the next one.
        st.shortcutHandled = false;
        return true;
    }
    return false;
}

bool View::handleKeyUp(ZTCocoaView* view, const WINSYS::PlatformEvent& e) {
    TextInputState& st = view->pTextInputState;
    // The press state is cleared before the implementation is checked, so a detached view does not
    // keep an old event either.
    st.event.reset();
    st.lastKeyCode = 0;
    st.shortcutHandled = false;
    st.textHandled = false;
    WindowImplBase* impl = view->pImpl;
    if (!impl) return false;
    uint32_t scan = 0;
    bool nonText = true;
    uint32_t code = convertKeyEventToUIA(e, &scan, nonText);
    if ((code & kKeyCodeMask) == 0 && scan == 0) {
        if (e.keyCode >= 256) return false;
        code = DETAIL::Keys::macOSToUIA(e.keyCode, scan);
        if (code == 0 && scan == 0) return false;
    }
    KeyEventData data;
    data.key = code;
    data.scanCode = scan;
    return impl->sendEvent(kEventKeyUp, &data, true);
}

bool View::handleKeyShortcut(ZTCocoaView* view) {
    // Plug-ins serve no application shortcuts from the view.
    return view->pTextInputState.shortcutHandled;
}

}  // namespace ZT::UIA::COCOA
