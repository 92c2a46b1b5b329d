#pragma once
// The portable half of a window: an event target that forwards every operation to its
// window-system implementation (DETAIL::WindowImpl) and holds no platform handle itself.
// Main thread only.
#include <cstdint>
#include <vector>

#include "EventTarget_UIA.h"
#include "Point_GP.h"
#include "Rect_GP.h"

namespace ZT::GP {
class Region;
}

namespace ZT::UIA {

class Picture;
class TextInputBase;
namespace DETAIL {
class WindowImpl;
}

// Window placement as saved and restored.
struct WindowState {
    int32_t state = 0;  // 0 hidden, 1 visible, 2 minimised
    GP::Point position;  // frame top-left, screen
    GP::Point size;      // client width and height
    int32_t reserved1 = 0;
    int32_t reserved2 = 0;
    int32_t kind = 3;  // 3 ordinary window, 4 floating window, 5 panel
    int32_t reserved3 = 0;
};

class WindowBase : public EventTarget {
public:
    enum eCreateFlags : uint32_t {
        kCreateSize = 0x1,
        kCreatePosition = 0x2,
        kCreateTitle = 0x10,
        kCreateParent = 0x40,
    };
    enum eStyle : uint32_t {
        kStyleFixedSize = 0x1,
        kStyleResizable = 0x2,
        kStyleNoTitleBar = 0x8,
        kStyleCloseButton = 0x10,
        kStyleNoCloseButton = 0x20,
        kStyleBorderless = 0x80,
        kStyleFloating = 0x100,
        kStyleNonActivating = 0x200,
        kStyleWorksWhenModal = 0x800,
        kStyleTransparent = 0x1000,
        kStyleTopmost = 0x2000,
    };

    struct CreateData {
        uint32_t flags = 0;
        uint32_t style = 0;
        GP::Rect rect;  // screen, top-left origin
        std::vector<char> title;  // NUL-terminated UTF-8
        WindowBase* parent = nullptr;

        // Copies the text with its NUL and sets the title flag.
        void setTitle(const char* text);
        const char* getTitle() const { return title.empty() ? "" : title.data(); }
    };

    WindowBase() = default;
    // Deletes a remaining implementation without destroying its platform window.
    ~WindowBase() override;
    WindowBase(const WindowBase&) = delete;
    WindowBase& operator=(const WindowBase&) = delete;

    bool onEvent(uint32_t id, EventData* data) override;
    virtual void setCursor(void* cursor);
    virtual void resetCursor();

    void destroy();
    bool isVisible() const;
    void invalidate();
    void invalidateRect(const GP::Rect& rect);
    void invalidateRegion(const GP::Region& region);
    void getRect(GP::Rect& rect, bool client) const;
    GP::Point getSize(bool client) const;
    // Nothing happens when the size is already that.
    void setSize(const GP::Point& size, bool client);
    void toScreen(GP::Point& point) const;
    void setKeyFocus();
    bool releaseKeyFocus();
    float getBackingScaleFactor() const;
    void textInputResetMarkedRange();
    // Forwards only with the offscreen-picture flag set.
    bool updateOffscreenPicture(const Picture& picture);
    // The native window that shows this window (its own, or the one its view is in).
    void* getOSHandle() const;
    // The content view when the implementation is this system's own.
    void* getNSView() const;

    // The implementation reports its end; the window stays usable as an event target.
    void onImplDestroyed() { m_pImpl = nullptr; }
    void setImpl(DETAIL::WindowImpl* impl) { m_pImpl = impl; }
    DETAIL::WindowImpl* getImpl() const { return m_pImpl; }

    // Size (0, 0) when width or height is negative or beyond the union of the displays.
    static WindowState fixupWindowState(WindowState state);

    void setDeleteWindowObject(bool on) { m_bDeleteWindowObject = on; }
    bool getDeleteWindowObject() const { return m_bDeleteWindowObject; }
    void setUseOffscreenPictureInsteadOfPaintEvent(bool on) { m_bOffscreenPicture = on; }
    bool useOffscreenPictureInsteadOfPaintEvent() const { return m_bOffscreenPicture; }
    void setHasAlphaBlending(bool on) { m_bAlphaBlending = on; }
    bool hasAlphaBlending() const { return m_bAlphaBlending; }
    void setTextInputClient(TextInputBase* client) { m_pTextInputClient = client; }
    TextInputBase* getTextInputClient() const { return m_pTextInputClient; }

protected:
    DETAIL::WindowImpl* m_pImpl = nullptr;
    bool m_bDeleteWindowObject = false;
    bool m_bOffscreenPicture = false;
    bool m_bAlphaBlending = false;
    TextInputBase* m_pTextInputClient = nullptr;
};

}  // namespace ZT::UIA
