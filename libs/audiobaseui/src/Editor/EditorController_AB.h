#pragma once
// The controller half of a plug-in editor, owned by the host adapter: keeps the back buffer the
// editor draws into, the view size and the backing scale, drives the periodic redraw and answers
// the editor's requests (size, invalidation, focus, overlays) by talking to the host's window.
// Registers itself with its editor for its lifetime. Main thread only.
#include "EditorUIA_AB.h"
#include "Point_GP.h"
#include "Rect_GP.h"

namespace ZT::GP {
class Region;
}
namespace ZT::UIA {
class Picture;
class WindowBase;
}  // namespace ZT::UIA

namespace ZT::AB {

class EditorController {
public:
    explicit EditorController(EditorUIA* editor);
    EditorController(const EditorController&) = delete;
    EditorController& operator=(const EditorController&) = delete;
    // Deregisters from a remaining editor and deletes the back buffer.
    virtual ~EditorController();

    // From the controller's window: created with that size and scale, closed, resized, ticked.
    virtual void onViewOpened(const GP::Point& size, float scale);
    virtual void onViewClosed();
    virtual void onViewSizeChanged(const GP::Point& size);
    virtual void onGUITimer();

    virtual UIA::WindowBase* getEditorWindow() = 0;
    virtual void translateEditorPointToWindow(GP::Point&) const {}
    virtual void invalidateEditor() = 0;
    virtual void invalidateEditorRect(const GP::Rect& rect) = 0;
    virtual void invalidateEditorRegion(const GP::Region& region) = 0;
    virtual GP::Point getEditorSize() const = 0;
    // The editor asks for another size.
    virtual void onEditorSizeChanged(const GP::Point& size) = 0;
    virtual void onEditorShowOverlay(const GP::Rect&) {}
    virtual void onEditorHideOverlay() {}
    virtual void onKeyboardFocusRequest(bool take) = 0;

    // The view has that size now (the editor asked for it): not told back to the editor.
    void onSizeChanged(const GP::Point& size);
    void onBackingScaleFactorChanged(float scale);
    // Repaints the whole view into the back buffer and shows it.
    void performFullRedraw();

    EditorUIA* getEditor() const { return m_pEditor; }
    UIA::Picture* getBackBuffer() const { return m_pBackBuffer; }
    const GP::Point& getViewSize() const { return m_viewSize; }
    float getBackingScaleFactor() const { return m_fScale; }

    // The back buffer's pixel size for a view size and scale: each side rounded to the nearest
    // integer, halves away from zero.
    static GP::Point backBufferSize(const GP::Point& size, float scale);

protected:
    // A derived controller gives the back buffer (owned from then on).
    void setBackBuffer(UIA::Picture* picture);
    // Detaches the editor before a derived controller deletes it.
    void releaseEditor();

private:
    void resizeBackBuffer();
    // Copies the back buffer into the window's offscreen picture when the window draws from one.
    void updateOffscreen();

    EditorUIA* m_pEditor = nullptr;
    UIA::Picture* m_pBackBuffer = nullptr;
    GP::Point m_viewSize;
    float m_fScale = 1.0f;
};

}  // namespace ZT::AB
