#pragma once
// The platform window an editor is shown in, and at the same time the editor's controller: it
// turns the window's events into the controller's view calls, ticks the editor on a GUI timer
// and shows the controller's back buffer. Main thread only.
#include "EditorController_AB.h"
#include "EventTarget_UIA.h"
#include "Window_UIA.h"

namespace ZT::AB {

template <class TWindow>
class EditorWindow;

template <>
class EditorWindow<UIA::Window> : public UIA::Window, public EditorController {
public:
    // The window gets a new back buffer.
    explicit EditorWindow(EditorUIA* editor);
    // Ends a remaining GUI timer; a remaining platform window is destroyed.
    ~EditorWindow() override;

    bool onEvent(uint32_t id, UIA::EventData* data) override;

    UIA::WindowBase* getEditorWindow() override { return this; }
    void invalidateEditor() override;
    void invalidateEditorRect(const GP::Rect& rect) override;
    void invalidateEditorRegion(const GP::Region& region) override;
    GP::Point getEditorSize() const override;
    // Resizes the window without asking the host.
    void onEditorSizeChanged(const GP::Point& size) override;
    void onKeyboardFocusRequest(bool take) override;
    // A popup menu over the editor sees every press, the host's windows included, while open.
    void onEditorShowOverlay(const GP::Rect& area) override;
    void onEditorHideOverlay() override;

protected:
    void endGUITimer();

    UIA::HEventTimer m_hGUITimer = nullptr;
};

}  // namespace ZT::AB
