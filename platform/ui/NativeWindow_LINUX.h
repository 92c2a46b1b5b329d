#pragma once
// Windows of the window system, as the platform UI layer sees them.
//
// A backend creates a NativeWindow for a description and reports everything that happens to it
// to one NativeWindowClient (the UI layer's window object): input as PlatformEvent records,
// paints with the surface to fill, and the window-manager callbacks (close request, resize,
// focus). Everything here runs on the main thread, inside the backend's loop.
//
// Coordinates are integers in screen pixels with the origin at the top-left corner of the
// primary display, y downwards. Event locations are in the window's content, y downwards.
#include <cstdint>
#include <memory>
#include <string>

#include "WindowSurface_LINUX.h"

namespace ZT::WINSYS {

// Modifier flags of platform events, in the bit positions that the layer converts from.
// Linux keys map as: Control -> Command, Alt -> Option, Super -> Control, Shift, Caps Lock.
enum ePlatformModifier : uint32_t {
    kPlatformCapsLock = 1u << 16,
    kPlatformShift = 1u << 17,
    kPlatformControl = 1u << 18,
    kPlatformOption = 1u << 19,
    kPlatformCommand = 1u << 20,
};

enum class ePlatformEvent : uint32_t {
    LeftMouseDown,
    LeftMouseUp,
    RightMouseDown,
    RightMouseUp,
    OtherMouseDown,
    OtherMouseUp,
    MouseMoved,
    LeftMouseDragged,
    RightMouseDragged,
    OtherMouseDragged,
    MouseEntered,
    MouseExited,
    ScrollWheel,
    KeyDown,
    KeyUp,
    FlagsChanged,
};

// Function-key characters of key events (what a key without text reports as its character).
enum eFunctionKeyChar : char32_t {
    kCharUp = 0xF700,
    kCharDown = 0xF701,
    kCharLeft = 0xF702,
    kCharRight = 0xF703,
    kCharF1 = 0xF704,  // F1..F35 follow
    kCharInsert = 0xF727,
    kCharDelete = 0xF728,
    kCharHome = 0xF729,
    kCharEnd = 0xF72B,
    kCharPageUp = 0xF72C,
    kCharPageDown = 0xF72D,
    kCharClear = 0xF739,
};

// One input event. Only the fields of its type are meaningful.
struct PlatformEvent {
    ePlatformEvent type = ePlatformEvent::MouseMoved;
    double x = 0.0;  // content coordinates
    double y = 0.0;
    int32_t buttonNumber = 0;  // 0 left, 1 right, 2 middle, 3 and up further buttons
    int32_t clickCount = 0;    // 1 for a single press, 2 for the second of a double click ...
    uint32_t modifierFlags = 0;  // ePlatformModifier bits
    uint32_t keyCode = 0;        // X key code: evdev code + 8, a key position
    bool isRepeat = false;       // key auto-repeat
    std::u32string characters;                  // text the key types with its modifiers
    std::u32string charactersIgnoringModifiers;  // the key's character with Shift only
    double deltaX = 0.0;  // wheel lines, or points with the precise flag
    double deltaY = 0.0;
    bool hasPreciseScrollingDeltas = false;
};

// A window kind decides stacking and decorations of a top-level window.
enum class eNativeWindowKind : uint32_t { Window, Panel, Dialog, OverlayPanel, Child };

struct NativeWindowDesc {
    eNativeWindowKind kind = eNativeWindowKind::Window;
    SurfaceRect contentRect{100, 100, 500, 400};  // screen; for a child, in its parent
    bool titled = true;
    bool closable = true;
    bool miniaturizable = true;
    bool resizable = true;
    bool nonActivating = false;
    bool utility = false;         // panel look (no task-bar entry)
    bool worksWhenModal = false;  // receives input while a modal loop runs
    bool transparent = false;     // wants an alpha channel
    int32_t level = 0;            // 0 normal, 3 floating, 101 modal panel, 1000 topmost
    std::string title;
    uint64_t transientFor = 0;   // native id of the window this one belongs to (0 none)
    uint64_t foreignParent = 0;  // Child: native id of the host's window
};

struct FrameInsets {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// What a backend reports to the owner of a window. Main thread.
class NativeWindowClient {
public:
    virtual ~NativeWindowClient() = default;
    virtual void onPlatformEvent(const PlatformEvent& event) = 0;
    // The dirty area (content coordinates) is being painted; the surface's clip is that area.
    virtual void onPaint(WindowSurface& surface) = 0;
    // The user asks to close the window (close button, WM_DELETE_WINDOW). True lets it close,
    // after which onWillClose follows and the window is gone.
    virtual bool onShouldClose() = 0;
    virtual void onWillClose() = 0;
    // The window system destroyed the window underneath (a foreign parent went away).
    virtual void onNativeDestroyed() = 0;
    // An interactive resize proposes a content size; the answer is the size to use.
    virtual void onWillResize(int32_t& width, int32_t& height) = 0;
    virtual void onResized() = 0;
    virtual void onMoved() = 0;
    virtual void onKeyChanged(bool isKey) = 0;
    // The pointer grab of grabPointer ended without being given back (the window stopped being
    // viewable, or the server ended it).
    virtual void onPointerGrabLost() {}
    virtual void onMainChanged(bool isMain) = 0;
};

class NativeWindow {
public:
    virtual ~NativeWindow() = default;

    // The window system's id (an X window id; a serial number headless).
    virtual uint64_t nativeId() const = 0;
    virtual void setClient(NativeWindowClient* client) = 0;  // null: report nothing more

    virtual void setTitle(const std::string& title) = 0;
    virtual void setDocumentEdited(bool edited) = 0;
    virtual void show(bool visible) = 0;  // map or unmap; a child too
    virtual bool isVisible() const = 0;
    virtual void orderFront() = 0;
    virtual void miniaturize() = 0;
    virtual void deminiaturize() = 0;
    virtual bool isMiniaturized() const = 0;
    virtual void zoom() = 0;
    virtual bool isZoomed() const = 0;

    // Content rectangle in screen coordinates (a child's in its parent's content), and the
    // frame's insets around it (all zero for children and borderless windows).
    virtual SurfaceRect contentRect() const = 0;
    virtual FrameInsets frameInsets() const = 0;
    // Moves and sizes the content; a child keeps its parent.
    virtual void setContentRect(const SurfaceRect& rect) = 0;
    // Content top-left corner in screen coordinates (children included).
    virtual void contentOrigin(int32_t& x, int32_t& y) const = 0;

    // Repaint requests in content coordinates, painted later by the loop (or by update).
    virtual void invalidate(const SurfaceRect& rect) = 0;
    virtual void invalidateAll() = 0;
    virtual void update() = 0;  // paints what is dirty now

    virtual void makeKey() = 0;         // input focus
    // Gives the input focus back to the window that had it before makeKey (a host's window that
    // a child typed in for a while); nothing when this window does not hold it.
    virtual void resignKey() {}
    // The top-level window this one lies in (for a child, the host's window that holds it): what
    // a dialog opened over it belongs to.
    virtual uint64_t topLevelId() const { return nativeId(); }
    // Takes every press of the pointing device while it lasts, wherever the pointer is (a popup
    // menu closes on a press in another program's window that way): a press outside arrives in
    // this window's coordinates. False when the window system cannot grab.
    virtual bool grabPointer(bool on) { return !on; }
    virtual void setCursor(uint64_t cursor) = 0;  // a handle of the window system; 0 arrow
    virtual bool hasAlpha() const = 0;  // transparent and given an alpha channel

    // Moves the window into another parent (a child into another window's content).
    virtual void reparent(NativeWindow* parent, int32_t x, int32_t y) = 0;

    // Destroys the platform window; no callback follows.
    virtual void close() = 0;
};

}  // namespace ZT::WINSYS
