/*
 * Opens a plug-in's editor in a host window on the X display, plays a list of scripted inputs into
 * it and prints what happened. runEditor goes through the open and close rounds; in the last one
 * it hands the inputs to inject, which turns them into XTEST events, window requests or dialog
 * actions. After each input come settle, then the callback, then the state line, in that order, so
 * that the state read is one the editor has come to rest in. The host window, the injection and
 * the queries share one X connection, which must outlive the window. A step that fails once the
 * editor is open still leads through effEditClose.
 */
#include "EditorSession_TOOLS.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

#include "AEffEditor_VST2.h"
#include "HostWindow_TOOLS.h"
#include "PngFile_LINUX.h"
#include "XdndDrop_TOOLS.h"

namespace ZT::TOOLS {

namespace {

// Reads exactly count integers with one comma between each two, and wants the whole text used up.
// strtol skips leading white space and takes a sign, so "10, -20" gives 10 and -20 for a count of
// 2, while "10" and "10,20," fail. out may be partly written when the result is false, which is
// why the callers parse into an array of their own.
bool parseInts(const std::string& text, int* out, int count) {
    const char* p = text.c_str();
    for (int i = 0; i < count; ++i) {
        char* end = nullptr;
        const long v = std::strtol(p, &end, 10);
        // end == p means that no digits were found. The range also turns away the limits strtol
        // returns on overflow, and it keeps the narrowing to int and the later arithmetic on
        // coordinates far from overflowing.
        if (end == p || v < -100000 || v > 100000) return false;
        out[i] = int(v);
        p = end;
        if (i + 1 < count) {
            if (*p != ',') return false;
            ++p;
        }
    }
    return *p == '\0';
}

// The window's picture, children included, as a PNG file.
bool screenshot(HostWindow& window, const std::string& path, int width, int height) {
    std::vector<uint8_t> bytes;
    uint8_t depth = 0;
    // The picture is read first, so a failed read writes no file. Rows are taken as packed at four
    // bytes a pixel: a width of 300 gives a stride of 1200.
    return window.readImage(width, height, bytes, depth) &&
           WINSYS::writePNG(path, bytes.data(), width, height, size_t(width) * 4, false);
}

// The host's idle loop for a while: the editor gets its idle calls, the host's own
// connection is drained.
void idleFor(AEffect* fx, HostWindow& window, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // The clock is looked at after the body, so even ms = 0 gives the editor one idle call.
    do {
        fx->dispatcher(fx, effEditIdle, 0, 0, nullptr, 0.f);
        window.sync();
        // The pause bounds the rate: an idleFor of 20 ms makes at most 4 idle calls, fewer when
        // the calls themselves take long.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < end);
}

// After opening and after each input: the host's idle loop for the settling time (the editor's
// timers and its own reactions), then, for each of the two hops a step may take through a window
// manager (the editor maps a box, the manager maps it and the editor takes the keyboard on its
// map; or the editor closes one and the manager hands the focus on), the manager's round trip
// and an idle call once the X server has sent the editor everything before it. On a busy machine
// each of these takes as long as it takes; none is a count of idle calls against a clock.
void settle(AEffect* fx, HostWindow& window, int ms) {
    idleFor(fx, window, ms);
    const auto idle = [fx] { fx->dispatcher(fx, effEditIdle, 0, 0, nullptr, 0.f); };
    for (int hop = 0; hop < 2; ++hop) {
        window.windowManagerRoundTrip(idle);
        window.sync();
        idle();
    }
}

// Sends one XTEST event and flushes it at once, so events leave in the order of the calls. detail
// is the key code or the button; for motion, 0 makes x and y a place on root and 1 makes them a
// distance from where the pointer is. Keys, buttons and relative motion need no root and pass
// XCB_NONE.
void fake(xcb_connection_t* c, uint8_t type, uint8_t detail, uint32_t root, int16_t x, int16_t y) {
    xcb_test_fake_input(c, type, detail, XCB_CURRENT_TIME, root, x, y, 0);
    xcb_flush(c);
}

// Key codes of the X server's default (evdev) keyboard map; 0 for a key it cannot type.
uint8_t keyCodeOf(char ch) {
    // The codes run without gaps along each letter row, so the row's first code plus the column
    // gives the key: 'e' is column 2 of the first row, 24 + 2 = 26, and 's' is 38 + 1 = 39.
    // Upper-case letters are in no row and end up as 0.
    static const char* const kRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    static const uint8_t kRowStart[] = {24, 38, 52};
    // strchr also finds the terminating zero of a row, so the test against '\0' keeps a zero
    // character from getting the code after the row's last key.
    for (int r = 0; r < 3; ++r)
        if (const char* at = std::strchr(kRows[r], ch); at && ch != '\0') return uint8_t(kRowStart[r] + (at - kRows[r]));
    // '1' to '9' give 10 to 18; '0' lies to the right of '9' on the keyboard and so has 19, not 9.
    if (ch >= '1' && ch <= '9') return uint8_t(10 + (ch - '1'));
    if (ch == '0') return 19;
    if (ch == ' ') return 65;
    return 0;
}

// Codes from the same keyboard map for keys without a character in keyCodeOf. The names must match
// exactly, case included; canType takes the 0 for an unknown name as a refusal.
uint8_t keyCodeOfName(const std::string& name) {
    if (name == "Return") return 36;
    if (name == "Escape") return 9;
    if (name == "BackSpace") return 22;
    if (name == "Tab") return 23;
    return 0;
}

// Creates the atom when the server does not have it yet, and costs a round trip at each call. 0,
// which is no atom, stands for a missing reply.
uint32_t atomOf(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const uint32_t a = r ? r->atom : 0;
    std::free(r);
    return a;
}

// The direct children, lowest in the stacking order first. They are copied because the list lies
// inside the reply, which is freed here. A window that has gone by now gives an empty list.
std::vector<uint32_t> childrenOf(xcb_connection_t* c, uint32_t window) {
    std::vector<uint32_t> out;
    if (xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr)) {
        const xcb_window_t* kids = xcb_query_tree_children(tree);
        out.assign(kids, kids + xcb_query_tree_children_length(tree));
        std::free(tree);
    }
    return out;
}

// Takes the property's bytes whatever its type. The length of 256 counts 32-bit units, so a text
// is cut after 1024 bytes; a missing property gives an empty string.
std::string textProperty(xcb_connection_t* c, uint32_t window, uint32_t property) {
    std::string out;
    if (xcb_get_property_reply_t* p = xcb_get_property_reply(
            c, xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr)) {
        out.assign(static_cast<const char*>(xcb_get_property_value(p)), size_t(xcb_get_property_value_length(p)));
        std::free(p);
    }
    return out;
}

// The viewable windows that declare themselves transient for the host's window, with their
// titles: below the root, or one or two levels down inside a window manager's frames.
std::vector<std::pair<uint32_t, std::string>> dialogsOf(xcb_connection_t* c, uint32_t root, uint32_t host) {
    std::vector<std::pair<uint32_t, std::string>> out;
    // Titles come from this property alone, so a dialog that sets just WM_NAME is listed with an
    // empty title.
    const uint32_t name = atomOf(c, "_NET_WM_NAME");
    // The lambda is passed to itself as self so that it can recurse. The root's children have
    // depth 1 and the descent goes on while depth is below 3, so windows at depths 1, 2 and 3 are
    // looked at.
    auto visit = [&](auto& self, uint32_t window, int depth) -> void {
        xcb_get_property_reply_t* p = xcb_get_property_reply(
            c, xcb_get_property(c, 0, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1), nullptr);
        // The length is 0 when the property is absent or not of type WINDOW, and p is null when
        // the window vanished after it was listed; both count as not transient.
        const bool transient = p && xcb_get_property_value_length(p) == 4 &&
                               *static_cast<const uint32_t*>(xcb_get_property_value(p)) == host;
        std::free(p);
        // The search ends at a transient window even if it is not viewable, so nothing inside a
        // dialog is listed as a dialog as well.
        if (transient) {
            xcb_get_window_attributes_reply_t* a =
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
            if (a && a->map_state == XCB_MAP_STATE_VIEWABLE) out.emplace_back(window, textProperty(c, window, name));
            std::free(a);
            return;
        }
        if (depth < 3)
            for (uint32_t child : childrenOf(c, window)) self(self, child, depth + 1);
    };
    // The list keeps the order of the window tree, so its front, which the dialog screenshot and
    // dialog clicks use, is the lowest in the stacking order.
    for (uint32_t top : childrenOf(c, root)) visit(visit, top, 1);
    return out;
}

// Climbs from window through its parents until it meets ancestor; a window counts as inside
// itself. The root's parent is 0, which ends the climb, and so does a window that can no longer be
// queried.
bool isInside(xcb_connection_t* c, uint32_t window, uint32_t ancestor) {
    for (int depth = 0; depth < 64 && window != 0; ++depth) {
        if (window == ancestor) return true;
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
        if (!tree) return false;
        window = tree->parent;
        std::free(tree);
    }
    return false;
}

// Names the holder of the keyboard by the first test that fits: host, none, dialog, editor, other.
// The host's own window has to be tested before isInside, which would count it as inside itself
// and report "editor".
void printState(xcb_connection_t* c, HostWindow& window) {
    window.sync();
    const auto dialogs = dialogsOf(c, window.root(), window.id());
    xcb_get_input_focus_reply_t* r = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    const uint32_t focus = r ? r->focus : 0;
    std::free(r);
    // Focus values 0 and 1 mean no window and the window under the pointer; a missing reply also
    // gives 0. holder stays null when some other window has the focus, and the tests below settle
    // it.
    const char* holder = focus == window.id() ? "host" : focus <= XCB_INPUT_FOCUS_POINTER_ROOT ? "none" : nullptr;
    for (const auto& [id, title] : dialogs)
        if (!holder && isInside(c, focus, id)) holder = "dialog";
    if (!holder) holder = isInside(c, focus, window.id()) ? "editor" : "other";
    std::printf("state focus %s dialogs %zu exposures %d errors %d\n", holder, dialogs.size(), window.exposures(),
                window.errors());
    // Leaves x and y as they are when the window cannot be measured, so the caller has to set them
    // beforehand.
    const auto centreOf = [c, &window](uint32_t id, int& x, int& y) {
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr);
        xcb_translate_coordinates_reply_t* t =
            xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, window.root(), 0, 0), nullptr);
        if (g && t) {
            // t holds the window's origin on the root: an origin of 100 and a width of 301 give
            // 100 + 150 = 250.
            x = t->dst_x + g->width / 2;
            y = t->dst_y + g->height / 2;
        }
        std::free(g);
        std::free(t);
    };
    int hostX = 0, hostY = 0;
    centreOf(window.id(), hostX, hostY);
    for (const auto& [id, title] : dialogs) {
        // Starting from the host's centre makes a dialog that has just gone print an offset of 0
        // 0. With centres at 400,300 and 410,290 the line reads "dialog-offset 10 -10".
        int x = hostX, y = hostY;
        centreOf(id, x, y);
        std::printf("dialog %s\ndialog-offset %d %d\n", title.c_str(), x - hostX, y - hostY);
    }
}

// Asks the window manager to close each dialog of the host's window (_NET_CLOSE_WINDOW, as a
// pager or the close button does).
void closeDialogs(xcb_connection_t* c, HostWindow& window) {
    const uint32_t close = atomOf(c, "_NET_CLOSE_WINDOW");
    for (const auto& [id, title] : dialogsOf(c, window.root(), window.id())) {
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        e.window = id;
        e.type = close;
        e.data.data32[0] = XCB_CURRENT_TIME;
        e.data.data32[1] = 2;  // from a user's action
        // The message goes to the root, where the window manager listens through these two masks,
        // and e.window says which window is meant. It is a request: the dialog goes away later,
        // when the manager and its owner act on it.
        xcb_send_event(c, 0, window.root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&e));
    }
    xcb_flush(c);
}

// Destroys each dialog of the host's window from this connection, which is not the plug-in's.
void destroyDialogs(xcb_connection_t* c, HostWindow& window) {
    // X lets a client destroy windows it did not create. Unlike in closeDialogs, the dialog's
    // owner is not asked first.
    for (const auto& [id, title] : dialogsOf(c, window.root(), window.id())) xcb_destroy_window(c, id);
    window.sync();
}

// The picture of the first dialog of the host's window as a PNG file; false without one.
bool dialogScreenshot(xcb_connection_t* c, HostWindow& window, const std::string& path) {
    const auto dialogs = dialogsOf(c, window.root(), window.id());
    if (dialogs.empty()) return false;
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, dialogs.front().first), nullptr);
    if (!g) return false;
    const int width = g->width, height = g->height;
    std::free(g);
    // The server refuses the picture of a window that is no longer viewable; there is no reply
    // then, and the result is false.
    xcb_get_image_reply_t* image = xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, dialogs.front().first, 0, 0, uint16_t(width), uint16_t(height), ~0u),
        nullptr);
    if (!image) return false;
    // writePNG is told four bytes a pixel, so a 200 x 100 dialog must have brought 80000. A
    // shorter image, such as one with two bytes a pixel, gives false rather than a read past its
    // end.
    const size_t need = size_t(width) * size_t(height) * 4;
    const bool ok = size_t(xcb_get_image_data_length(image)) >= need &&
                    WINSYS::writePNG(path, xcb_get_image_data(image), width, height, size_t(width) * 4, false);
    std::free(image);
    return ok;
}

// Press and release go out back to back; the idle time after them lets the editor handle this key
// before the next one comes.
void tapKey(AEffect* fx, xcb_connection_t* c, HostWindow& window, uint8_t code) {
    fake(c, XCB_KEY_PRESS, code, XCB_NONE, 0, 0);
    fake(c, XCB_KEY_RELEASE, code, XCB_NONE, 0, 0);
    idleFor(fx, window, 20);
}

// X reports the wheel as clicks of button 4 (up) and button 5 (down), so steps = -3 becomes three
// presses and releases of button 5. With 0 steps the pointer just moves to the point.
void turnWheel(AEffect* fx, xcb_connection_t* c, HostWindow& window, const EditorInput& input, int16_t x, int16_t y) {
    constexpr uint8_t kShift = 50;
    fake(c, XCB_MOTION_NOTIFY, 0, window.root(), x, y);
    // Button events go to the window under the pointer, so the motion comes first and the editor
    // gets time to take it in.
    idleFor(fx, window, 30);
    // Shift is held around all the steps, so each click carries it in its modifier state. It must
    // go up again afterwards, or it would change the inputs that follow.
    if (input.shift) fake(c, XCB_KEY_PRESS, kShift, XCB_NONE, 0, 0);
    const uint8_t button = input.steps > 0 ? 4 : 5;
    for (int i = 0; i < std::abs(input.steps); ++i) {
        fake(c, XCB_BUTTON_PRESS, button, XCB_NONE, 0, 0);
        fake(c, XCB_BUTTON_RELEASE, button, XCB_NONE, 0, 0);
        idleFor(fx, window, 20);
    }
    if (input.shift) fake(c, XCB_KEY_RELEASE, kShift, XCB_NONE, 0, 0);
    std::printf("wheel %d,%d %d%s\n", input.points.from.x, input.points.from.y, input.steps, input.shift ? " shift" : "");
}

// The host's window leaves the screen and comes back, as a window manager's desktop switch
// unmaps and maps it.
void hideHost(AEffect* fx, xcb_connection_t* c, HostWindow& window) {
    xcb_unmap_window(c, window.id());
    window.sync();
    // These 100 ms pass with the window unmapped, so the editor gets idle calls while it cannot be
    // seen. Its own windows stay mapped inside the host's and become viewable again with it.
    idleFor(fx, window, 100);
    xcb_map_window(c, window.id());
    window.sync();
    std::printf("host hidden and shown\n");
}

// Another client asks for the pointer grab, as a window manager or a screen grabber does.
void foreignGrab(AEffect* fx, HostWindow& window) {
    // X ties a grab to the client that asked, so a connection of its own is what makes this
    // another client. xcb_connect reports failure through the connection's error state, and a
    // failed connection must still be disconnected. That failure is printed and the run goes on.
    xcb_connection_t* other = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(other)) {
        xcb_disconnect(other);
        std::printf("foreign grab: no connection\n");
        return;
    }
    xcb_grab_pointer_reply_t* r = xcb_grab_pointer_reply(
        other,
        xcb_grab_pointer(other, 0, window.root(), XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE,
                         XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
        nullptr);
    // 0 is a grab that was granted, 1 one refused because another client, such as an editor in a
    // drag, has the pointer already; 255 stands for no reply.
    const uint8_t status = r ? r->status : 0xFF;
    std::free(r);
    // A granted grab is held over this idle time, so the editor runs while the pointer belongs to
    // someone else.
    idleFor(fx, window, 100);
    xcb_ungrab_pointer(other, XCB_CURRENT_TIME);
    xcb_disconnect(other);
    std::printf("foreign grab status %u\n", unsigned(status));
}

// Another client's drop; prints what the editor answered.
bool drop(AEffect* fx, HostWindow& window, const EditorInput& input, std::string& error) {
    std::vector<XdndOffer> offers;
    int16_t x = 0, y = 0;
    // The comma operator sets error and returns false in one statement; the same form is used for
    // the other failures below.
    if (!parseXdndOffers(input.text, offers)) return error = "bad drop offers " + input.text, false;
    if (!window.toRoot(input.points.from.x, input.points.from.y, x, y)) return error = "cannot place the drop", false;
    XdndDropResult r;
    // xdndDrop waits on this thread, so the editor gets its idle calls through the callback alone;
    // without it an editor that reads its X events when idle could not answer. A refused or
    // unanswered drop is still a finished step and is printed below.
    if (!xdndDrop(x, y, offers, [&] { idleFor(fx, window, 5); }, r, error)) return false;
    std::printf("drop %d,%d status %s %s finished %s %s conversions %d refused %d\n", input.points.from.x,
                input.points.from.y, !r.statusCame ? "none" : r.accepted ? "accepted" : "refused",
                r.action.empty() ? "None" : r.action.c_str(), !r.finishedCame ? "none" : r.performed ? "accepted" : "refused",
                r.performedAction.empty() ? "None" : r.performedAction.c_str(), r.conversionsServed, r.conversionsRefused);
    return true;
}

// The host's top-level speaks XDND for the editor: XdndAware on it, XdndProxy naming the
// editor's window.
void proxyXdnd(xcb_connection_t* c, HostWindow& window) {
    // Takes the first child of the host's window for the editor's, so it has to run after
    // effEditOpen; without a child nothing is announced. Only the host's window is marked here:
    // xdndDrop follows the proxy if the editor's window also names itself in its own XdndProxy.
    const std::vector<uint32_t> children = childrenOf(c, window.id());
    if (children.empty()) return;
    const uint32_t version = 5, editor = children.front();
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window.id(), atomOf(c, "XdndAware"), XCB_ATOM_ATOM, 32, 1, &version);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window.id(), atomOf(c, "XdndProxy"), XCB_ATOM_WINDOW, 32, 1, &editor);
    window.sync();
}

// Plays the inputs in order and stops with error at the first that cannot be carried out. Kinds
// other than Pointer are handled in the first branch, which settles, reports and continues by
// itself; what follows it is for clicks and drags, so a change to the reporting has to be made in
// both places.
bool inject(AEffect* fx, xcb_connection_t* c, HostWindow& window, const EditorOptions& options, std::string& error) {
    const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(c, &xcb_test_id);
    // A run without inputs needs no XTEST, so it still works for opening and screenshots on a
    // server that lacks it.
    if (!options.inputs.empty() && !(xtest && xtest->present)) {
        error = "the X server has no XTEST extension";
        return false;
    }
    // A button an earlier client left down (a window manager may hold back the release that
    // ended its run) would swallow this run's presses: the pointer starts at rest.
    if (!options.inputs.empty()) {
        if (xcb_query_pointer_reply_t* p = xcb_query_pointer_reply(c, xcb_query_pointer(c, window.root()), nullptr)) {
            // The mask has one bit for each button, from 256 for button 1: button 3 is 256 << 2 =
            // 1024. Buttons that are up get no release.
            for (uint8_t button = 1; button <= 3; ++button)
                if (p->mask & (XCB_BUTTON_MASK_1 << (button - 1))) fake(c, XCB_BUTTON_RELEASE, button, XCB_NONE, 0, 0);
            std::free(p);
        }
        window.sync();
    }
    // The count for onSettled is raised before the call, so the first input has 1; runEditor has
    // used 0 for the opened editor.
    int number = 0;
    for (const EditorInput& input : options.inputs) {
        if (input.kind != EditorInput::Pointer) {
            if (input.kind == EditorInput::Type) {
                for (char ch : input.text) tapKey(fx, c, window, keyCodeOf(ch));
                std::printf("type %s\n", input.text.c_str());
            } else if (input.kind == EditorInput::Key) {
                tapKey(fx, c, window, keyCodeOfName(input.text));
                std::printf("key %s\n", input.text.c_str());
            } else if (input.kind == EditorInput::Wheel) {
                int16_t x = 0, y = 0;
                // Worked out anew for each input, because a MoveHost before it may have moved the
                // window.
                if (!window.toRoot(input.points.from.x, input.points.from.y, x, y))
                    return error = "cannot place the pointer", false;
                turnWheel(fx, c, window, input, x, y);
            } else if (input.kind == EditorInput::Idle) {
                idleFor(fx, window, input.steps);
                std::printf("idle %d\n", input.steps);
            } else if (input.kind == EditorInput::MoveHost) {
                // The values must come in the order of the mask bits, x before y. A negative
                // coordinate keeps its bits in the cast: -10 goes out as 4294967286 and the server
                // reads it as -10 again.
                const uint32_t at[] = {uint32_t(input.points.from.x), uint32_t(input.points.from.y)};
                xcb_configure_window(c, window.id(), XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, at);
                window.sync();
                // A window manager may redirect the request and choose another place, so what is
                // printed is the point asked for.
                std::printf("host moved to %d,%d\n", input.points.from.x, input.points.from.y);
            } else if (input.kind == EditorInput::HideHost) {
                hideHost(fx, c, window);
            } else if (input.kind == EditorInput::ForeignGrab) {
                foreignGrab(fx, window);
            } else if (input.kind == EditorInput::Drop) {
                if (!drop(fx, window, input, error)) return false;
            } else if (input.kind == EditorInput::RemoveFile) {
                if (std::remove(input.text.c_str()) != 0) return error = "cannot remove " + input.text, false;
                std::printf("removed %s\n", input.text.c_str());
            } else if (input.kind == EditorInput::DestroyDialogs) {
                destroyDialogs(c, window);
                std::printf("destroy dialogs\n");
            } else if (input.kind == EditorInput::DialogScreenshot) {
                if (!dialogScreenshot(c, window, input.text))
                    return error = "cannot write the dialog's screenshot " + input.text, false;
                std::printf("screenshot of the dialog %s\n", input.text.c_str());
            } else {
                // CloseDialogs is the one kind that gets here. A new kind needs a branch of its
                // own above, or it would close the dialogs.
                closeDialogs(c, window);
                std::printf("close dialogs\n");
            }
            settle(fx, window, options.settleMs);
            if (options.onSettled) options.onSettled(++number);
            if (options.reportState) printState(c, window);
            continue;
        }
        const EditorDrag& d = input.points;
        int16_t x = 0, y = 0;
        if (input.inDialog) {
            const auto dialogs = dialogsOf(c, window.root(), window.id());
            if (dialogs.empty()) return error = "no dialog to click in", false;
            // Negative coordinates count from the dialog's right and bottom edges.
            int dx = d.from.x, dy = d.from.y;
            // In a dialog of 200 x 100, -10,-10 becomes 190,90. Each axis is treated by itself:
            // -10,20 lies 10 from the right edge and 20 from the top.
            if (dx < 0 || dy < 0) {
                xcb_get_geometry_reply_t* g =
                    xcb_get_geometry_reply(c, xcb_get_geometry(c, dialogs.front().first), nullptr);
                if (!g) return error = "cannot measure the dialog", false;
                if (dx < 0) dx += g->width;
                if (dy < 0) dy += g->height;
                std::free(g);
            }
            // The server does the conversion, so a frame the window manager put around the dialog
            // is accounted for.
            xcb_translate_coordinates_reply_t* r = xcb_translate_coordinates_reply(
                c, xcb_translate_coordinates(c, dialogs.front().first, window.root(), int16_t(dx), int16_t(dy)),
                nullptr);
            if (!r) return error = "cannot place the pointer", false;
            x = r->dst_x;
            y = r->dst_y;
            std::free(r);
        } else if (!window.toRoot(d.from.x, d.from.y, x, y)) {
            return error = "cannot place the pointer", false;
        }
        fake(c, XCB_MOTION_NOTIFY, 0, window.root(), x, y);
        // The motion and the press are kept apart, so the editor can react to the pointer's
        // arrival before the button goes down.
        idleFor(fx, window, 30);
        fake(c, XCB_BUTTON_PRESS, 1, XCB_NONE, 0, 0);
        idleFor(fx, window, 30);
        if (input.drag) {
            // Relative steps, as a mouse moves: they arrive the same whether the editor lets the
            // pointer travel or holds it hidden at the press point.
            constexpr int kSteps = 8;
            EditorPoint at = d.from;
            // Each place is worked out from the start of the drag and then turned into a distance
            // from the last one, so rounding does not add up. From x = 10 to 30 the steps reach
            // 12, 15, 17, 20, 22, 25, 27 and 30, moving by 2 and 3 in turn.
            for (int i = 1; i <= kSteps; ++i) {
                const EditorPoint p{d.from.x + (d.to.x - d.from.x) * i / kSteps,
                                    d.from.y + (d.to.y - d.from.y) * i / kSteps};
                fake(c, XCB_MOTION_NOTIFY, 1, XCB_NONE, int16_t(p.x - at.x), int16_t(p.y - at.y));
                at = p;
                idleFor(fx, window, 20);
            }
        }
        // Without the release the button stays down through the settling and the state line;
        // runEditor lets it go after effEditClose.
        if (input.release) fake(c, XCB_BUTTON_RELEASE, 1, XCB_NONE, 0, 0);
        settle(fx, window, options.settleMs);
        if (input.inDialog)
            std::printf("click dialog %d,%d\n", d.from.x, d.from.y);
        else if (!input.release)
            std::printf("hold %d,%d -> %d,%d\n", d.from.x, d.from.y, d.to.x, d.to.y);
        else if (input.drag)
            std::printf("drag %d,%d -> %d,%d\n", d.from.x, d.from.y, d.to.x, d.to.y);
        else
            std::printf("click %d,%d\n", d.from.x, d.from.y);
        if (options.onSettled) options.onSettled(++number);
        if (options.reportState) printState(c, window);
    }
    return true;
}

}  // namespace

// point is written only when the whole text was good, so a caller's default survives a bad one.
// parseEditorDrag does the same with four numbers: "1,2,3,4" goes from 1,2 to 3,4.
bool parseEditorPoint(const std::string& text, EditorPoint& point) {
    int v[2];
    if (!parseInts(text, v, 2)) return false;
    point = EditorPoint{v[0], v[1]};
    return true;
}

bool parseEditorDrag(const std::string& text, EditorDrag& drag) {
    int v[4];
    if (!parseInts(text, v, 4)) return false;
    drag = EditorDrag{{v[0], v[1]}, {v[2], v[3]}};
    return true;
}

// Lets a caller turn down input before a run, since tapKey would send code 0 for a key it does not
// know. One bad character spoils the text: "ab1" passes, "Ab1" does not. An empty text is refused
// too, while the other kinds have nothing to check here.
bool canType(const EditorInput& input) {
    if (input.kind == EditorInput::Key) return keyCodeOfName(input.text) != 0;
    if (input.kind != EditorInput::Type) return true;
    for (char ch : input.text)
        if (keyCodeOf(ch) == 0) return false;
    return !input.text.empty();
}

// The returns with an error all come before the connection is in use; from the first round on,
// failures clear ok and run down to the one xcb_disconnect at the end.
bool runEditor(AEffect* fx, const EditorOptions& options, std::string& error) {
    if (!(fx->flags & effFlagsHasEditor)) return error = "the plug-in has no editor", false;
    ERect* rect = nullptr;
    // The rectangle belongs to the plug-in, which sets the pointer to it. It is asked for before
    // opening, because the host's window is created in the editor's size.
    if (!fx->dispatcher(fx, effEditGetRect, 0, 0, &rect, 0.f) || !rect)
        return error = "the plug-in gave no editor rectangle", false;
    const int width = rect->right - rect->left;
    const int height = rect->bottom - rect->top;
    if (width <= 0 || height <= 0) return error = "the editor rectangle is empty", false;
    std::printf("editor rectangle %dx%d\n", width, height);

    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (!c || xcb_connection_has_error(c)) {
        if (c) xcb_disconnect(c);
        return error = "cannot connect to the X display", false;
    }
    bool ok = true;
    // The rounds before the last just open the editor, idle for 10 ms and close it: cycles = 3
    // gives two of those and then one with screenshots and inputs.
    for (int round = 1; ok && round <= options.cycles; ++round) {
        const bool last = round == options.cycles;
        // One window for each round. It goes out of scope at the end of the round and on a break,
        // in both cases before c is disconnected.
        HostWindow window(c, width, height, "ztvsthost editor");
        if (options.focusHost && !window.focus()) {
            error = "the host's window did not become viewable";
            ok = false;
            break;
        }
        // The parent's window id travels in the pointer argument. 0 means that the editor is not
        // open, so the break leaves out effEditClose.
        if (!fx->dispatcher(fx, effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t(window.id())), 0.f)) {
            error = "the editor did not open in the host's window";
            ok = false;
            break;
        }
        if (options.xdndProxy) proxyXdnd(c, window);
        if (last)
            settle(fx, window, options.settleMs);
        else
            idleFor(fx, window, 10);
        if (last) {
            std::printf("editor open: %d child window(s) in host window 0x%x\n", window.childCount(), window.id());
            if (options.onSettled) options.onSettled(0);
            if (options.reportState) printState(c, window);
            if (!options.screenshot.empty()) {
                if (!screenshot(window, options.screenshot, width, height)) {
                    error = "cannot write the screenshot " + options.screenshot;
                    ok = false;
                } else {
                    std::printf("screenshot %s\n", options.screenshot.c_str());
                }
            }
            // A failed first screenshot keeps the inputs from being played, but control still goes
            // on to close the editor.
            if (ok) ok = inject(fx, c, window, options, error);
            if (ok && !options.finalScreenshot.empty()) {
                if (!screenshot(window, options.finalScreenshot, width, height)) {
                    error = "cannot write the screenshot " + options.finalScreenshot;
                    ok = false;
                }
            }
        }
        // The editor's windows are children of the host's and are destroyed with it, so the editor
        // idles, and is then closed, with its windows already gone.
        if (options.destroyWindowFirst) {
            window.destroy();
            idleFor(fx, window, 20);
        }
        fx->dispatcher(fx, effEditClose, 0, 0, nullptr, 0.f);
        if (last && options.reportState) {
            std::printf("editor closed\n");
            // Unless destroyWindowFirst was set, the host's window still exists here, so the line
            // shows where the keyboard went when the editor closed.
            printState(c, window);
        }
        // With destroyWindowFirst this is the second call on the same object, so destroy() has to
        // bear being called twice.
        window.destroy();
        if (last) {
            // A button still held goes up only now, after the editor closed.
            bool held = false;
            // One input without its release is enough. The button belongs to the display, not to
            // this run, and would stay down for the clients that come after.
            for (const EditorInput& input : options.inputs) held = held || !input.release;
            if (held) fake(c, XCB_BUTTON_RELEASE, 1, XCB_NONE, 0, 0);
        }
    }
    if (ok && options.cycles > 1) std::printf("editor cycles %d\n", options.cycles);
    xcb_disconnect(c);
    return ok;
}

}  // namespace ZT::TOOLS
