#pragma once
// One X window of the X11 backend: its hints, its back buffer and its dirty area.
#include <string>

#include "NativeWindow_LINUX.h"
#include "WindowSurface_LINUX.h"

namespace ZT::WINSYS {

class X11WindowSystem;

class X11Window : public NativeWindow {
public:
    X11Window(X11WindowSystem& ws, const NativeWindowDesc& desc, NativeWindowClient* client);
    ~X11Window() override;

    bool isValid() const { return m_iWindow != 0; }

    uint64_t nativeId() const override { return m_iWindow; }
    void setClient(NativeWindowClient* client) override { m_pClient = client; }
    void setTitle(const std::string& title) override;
    void setDocumentEdited(bool edited) override { m_bEdited = edited; }
    void show(bool visible) override;
    bool isVisible() const override { return m_bMapped; }
    void orderFront() override;
    void miniaturize() override;
    void deminiaturize() override;
    bool isMiniaturized() const override { return m_bMiniaturized; }
    void zoom() override { m_bZoomed = !m_bZoomed; }
    bool isZoomed() const override { return m_bZoomed; }
    SurfaceRect contentRect() const override { return m_content; }
    FrameInsets frameInsets() const override;
    void setContentRect(const SurfaceRect& rect) override;
    void contentOrigin(int32_t& x, int32_t& y) const override;
    void invalidate(const SurfaceRect& rect) override;
    void invalidateAll() override;
    void update() override { paintIfNeeded(); }
    void makeKey() override;
    void resignKey() override;
    uint64_t topLevelId() const override;
    bool grabPointer(bool on) override;
    void setCursor(uint64_t cursor) override;
    bool hasAlpha() const override { return m_iDepth == 32; }
    void reparent(NativeWindow* parent, int32_t x, int32_t y) override;
    void close() override;

    // The back buffer: what the window shows.
    const SurfaceBuffer& backBuffer() const { return m_buffer; }

private:
    friend class X11WindowSystem;
    // MapNotify: repaint, and take the focus asked for before the window was viewable.
    void onMapped();
    // The focus asked for before, once the window is viewable (on its map or its first expose,
    // whichever finds it so).
    void takeFocusWhenViewable();
    // An ungrab that grabPointer(false) did not ask for.
    void onGrabEnded();
    // Presses and releases seen in this window: which of the buttons 1 to 3 are held.
    void noteButton(uint8_t button, bool press);
    bool isButtonHeld() const { return m_iButtonsHeld != 0; }
    // The pointer stopped coming here while a button was held (another client's grab, the
    // window unmapped or destroyed): whatever holds the mouse lets it go.
    void onPressLost();
    bool isViewable() const;
    void setHints();
    void setSizeHints();
    void paintIfNeeded();
    void putImage(const SurfaceRect& r);
    void onConfigure(int32_t x, int32_t y, int32_t width, int32_t height);
    void onDestroyedUnderneath();
    void onCloseRequest();
    void applyCursor();
    void setPointerHidden(bool hidden);
    void resizeBuffer();
    void forget();

    X11WindowSystem* m_pWs;
    NativeWindowClient* m_pClient;
    NativeWindowDesc m_desc;
    uint32_t m_iWindow = 0;
    uint32_t m_iParent = 0;  // the root or a foreign window
    uint32_t m_iGC = 0;
    uint32_t m_iColormap = 0;
    uint8_t m_iDepth = 24;
    SurfaceRect m_content;
    SurfaceRect m_dirty;
    SurfaceBuffer m_buffer;
    uint64_t m_iCursor = 0;  // 0: the backend's current cursor
    uint32_t m_iHiddenCursor = 0;
    uint32_t m_iFocusBefore = 0;  // the window that had the input focus before makeKey
    bool m_bFocusOnMap = false;   // makeKey came before the window was viewable
    bool m_bGrabbing = false;     // holds the pointer grab of grabPointer
    uint8_t m_iButtonsHeld = 0;   // bit n-1: button n pressed here and not yet released
    bool m_bMapped = false;
    bool m_bMiniaturized = false;
    bool m_bZoomed = false;
    bool m_bEdited = false;
    bool m_bClosed = false;
};

}  // namespace ZT::WINSYS
