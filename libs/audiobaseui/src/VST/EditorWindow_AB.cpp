/*
 * Passes the platform window's events to the controller's view calls and carries the controller's
 * requests back to the window. Creating the window starts the GUI timer and opens the view, and
 * destroying it closes the view and ends the timer. In between, ticks go to onGUITimer, while a
 * paint event just copies the back buffer to the screen. Events without a case of their own are
 * offered to both the window and the editor.
 */
#include "EditorWindow_AB.h"

#include "DeviceContext_UIA.h"
#include "EventData_UIA.h"
#include "WindowImpl_UIA.h"
#include "Picture_UIA.h"

namespace ZT::AB {

EditorWindow<UIA::Window>::EditorWindow(EditorUIA* editor) : EditorController(editor) {
    setBackBuffer(new UIA::Picture());
}

EditorWindow<UIA::Window>::~EditorWindow() {
    endGUITimer();
    if (getImpl()) destroy();
}

void EditorWindow<UIA::Window>::endGUITimer() {
    // Clearing the handle makes repeated calls harmless: the destroyed event and both destructors
    // come through here.
    if (!m_hGUITimer) return;
    killEventTimer(m_hGUITimer);
    m_hGUITimer = nullptr;
}

bool EditorWindow<UIA::Window>::onEvent(uint32_t id, UIA::EventData* data) {
    EditorUIA* editor = getEditor();
    switch (id) {
    case UIA::kEventTimer:
        // Another timer's event is left to the window class, so this case must compare handles and
        // not just the event id.
        if (m_hGUITimer && data && static_cast<UIA::TimerEventData*>(data)->timer == m_hGUITimer) {
            onGUITimer();
            return true;
        }
        return UIA::Window::onEvent(id, data);
    case UIA::kEventWindowCreated:
        UIA::Window::onEvent(id, data);
        invalidate();
        // The check keeps a repeated created event from starting a second timer whose handle would
        // overwrite the first.
        if (!m_hGUITimer) m_hGUITimer = setEventTimer(0, -10);
        onViewOpened(getSize(true), UIA::Window::getBackingScaleFactor());
        return true;
    case UIA::kEventWindowDestroyed:
        // The view is closed before the window class handles the event, so the editor hears of it
        // first.
        onViewClosed();
        endGUITimer();
        UIA::Window::onEvent(id, data);
        return true;
    case UIA::kEventPaint:
        // Nothing is drawn by the editor here. The event counts as handled even when there is no
        // back buffer or context to copy with.
        if (!useOffscreenPictureInsteadOfPaintEvent() && data && getBackBuffer())
            if (UIA::DeviceContext* dc = static_cast<UIA::PaintEventData*>(data)->context)
                dc->updateFromPicture(*getBackBuffer(), hasAlphaBlending());
        return true;
    case UIA::kEventSizeChanged:
        UIA::Window::onEvent(id, data);
        // The view takes its new size before the window is invalidated, so the paint that follows
        // shows a back buffer made for that size.
        onViewSizeChanged(getSize(true));
        invalidate();
        return true;
    case UIA::kEventSizeLimits: {
        if (!editor || !data) return false;
        auto* limits = static_cast<UIA::SizeLimitsEventData*>(data);
        GP::Point size;
        bool given = false;
        // Bit 1 marks the minimum as valid and bit 2 the maximum. An editor with just a maximum of
        // 800 by 500 yields flags 2, one with both yields 3; with neither, the record stays
        // untouched and the answer is false.
        if (editor->getMinSize(size)) {
            limits->flags |= 1;
            limits->minimum = UIA::Size32{size.x, size.y};
            given = true;
        }
        if (editor->getMaxSize(size)) {
            limits->flags |= 2;
            limits->maximum = UIA::Size32{size.x, size.y};
            given = true;
        }
        return given;
    }
    case UIA::kEventIdealSize: {
        GP::Point size;
        if (!editor || !data || !editor->getIdealSize(size)) return false;
        static_cast<UIA::IdealSizeEventData*>(data)->size = UIA::Size32{size.x, size.y};
        return true;
    }
    case UIA::kEventScaleChanged:
        if (data) onBackingScaleFactorChanged(static_cast<UIA::ScaleEventData*>(data)->scale);
        // Fetched again because the scale change may have ended the registration of the editor
        // read at the top.
        editor = getEditor();
        return editor && editor->onViewEvent(id, data);
    default: {
        const bool window = UIA::Window::onEvent(id, data);
        editor = getEditor();  // the window's handling may have ended the registration
        // Evaluated separately from the window's answer, so the editor gets the event even when
        // the window has already handled it.
        const bool handled = editor && editor->onViewEvent(id, data);
        return window || handled;
    }
    }
}

void EditorWindow<UIA::Window>::invalidateEditor() { invalidate(); }

void EditorWindow<UIA::Window>::invalidateEditorRect(const GP::Rect& rect) { invalidateRect(rect); }

void EditorWindow<UIA::Window>::invalidateEditorRegion(const GP::Region& region) { invalidateRegion(region); }

GP::Point EditorWindow<UIA::Window>::getEditorSize() const { return getSize(true); }

void EditorWindow<UIA::Window>::onEditorSizeChanged(const GP::Point& size) {
    // The controller handles the new size first, ahead of any size event that setSize raises.
    onSizeChanged(size);
    setSize(size, true);
}

void EditorWindow<UIA::Window>::onEditorShowOverlay(const GP::Rect&) {
    // Without a platform window, before opening or after closing, the request is dropped.
    if (getImpl()) getImpl()->setTrackMouseGlobal(true);
}

void EditorWindow<UIA::Window>::onEditorHideOverlay() {
    if (getImpl()) getImpl()->setTrackMouseGlobal(false);
}

void EditorWindow<UIA::Window>::onKeyboardFocusRequest(bool take) {
    if (take)
        setKeyFocus();
    else
        releaseKeyFocus();
}

}  // namespace ZT::AB
