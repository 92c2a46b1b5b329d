/*
 * Joins two interfaces around one form manager. Calls from the controller (ticks, painting,
 * events, size and automation changes) go down to the form manager, and requests from the frame
 * (focus, size, invalidation, overlays) go up to the controller. Both directions tolerate a
 * missing partner: without a form manager or a controller, a call does nothing or returns a
 * neutral value. The window pointer is held only between onViewOpened() and onViewClosed(), so
 * cursor and screen operations depend on that order.
 */
#include "EditorTGK_AB.h"

#include "App_TGK.h"
#include "Control_TGK.h"
#include "EditorController_AB.h"
#include "FormManager_TGK.h"
#include "Region_GP.h"
#include "WindowBase_UIA.h"

namespace ZT::AB {

EditorTGK::EditorTGK(IInstrument* instrument) : EditorUIA(instrument), TGK::WindowingFrame(nullptr, nullptr, false) {
    // With no application, or one that is not a TGK::App, the cast gives null and no resource
    // manager is set here.
    if (auto* app = dynamic_cast<TGK::App*>(UIA::Application::getApplication()))
        setResourceManager(app->getResourceManager());
}

EditorTGK::~EditorTGK() {
    if (TGK::FormManager* manager = getFormManager()) manager->resetForms();
}

void EditorTGK::onViewOpened() {
    EditorUIA::onViewOpened();
    EditorController* controller = getController();
    m_pWindow = controller ? controller->getEditorWindow() : nullptr;
}

void EditorTGK::onViewClosed() {
    EditorUIA::onViewClosed();
    // Focus and overlay are dropped while m_pWindow is still set, so a frame call made by the form
    // manager during this cleanup can still reach the window.
    if (TGK::FormManager* manager = getFormManager()) {
        manager->resetKeyFocusElement();
        manager->hideOverlayControl();
    }
    m_pWindow = nullptr;
}

void EditorTGK::onViewSizeChanged(const GP::Point& size) {
    TGK::FormManager* manager = getFormManager();
    if (!manager) return;
    try {
        // An exception from the forms stops here, so the controller that called goes on to store
        // the size and resize its back buffer.
        manager->onWindowSizeChanged(size, false);
    } catch (...) {
    }
}

GP::Point EditorTGK::getSize() const {
    const TGK::FormManager* manager = getFormManager();
    return manager ? manager->getSize() : GP::Point();
}

int EditorTGK::getAutomationParameterUnderPoint(const GP::Point& point) const {
    TGK::FormManager* manager = getFormManager();
    if (!manager) return -1;
    int id = -1;
    // The id counts only when the lookup reports a hit; otherwise the result is -1, whatever was
    // written to id.
    return manager->getAutomationControlUnderPoint(point, id) ? id : -1;
}

int32_t EditorTGK::controlAutomationState(eAutomationState state) {
    // The range test comes before the shift by one, so eAutomationTouch (3) gives 4, while an
    // out-of-range value such as 7 gives 0 and not 8.
    return state >= eAutomationRead && state <= eAutomationLatch ? int32_t(state) + 1 : 0;
}

void EditorTGK::onAutomationParameterStateChange(uint32_t index, eAutomationState state) {
    TGK::FormManager* manager = getFormManager();
    if (!manager) return;
    if (TGK::Control* control = manager->getControlWithAutomationID(int(index)))
        control->setAutomationState(int32_t(index), TGK::Control::eAutomationState(controlAutomationState(state)));
}

// Nothing a form tree throws reaches the host's call.
void EditorTGK::onGUITimer() {
    if (TGK::FormManager* manager = getFormManager()) {
        UIA::TimerEventData none;
        try {
            manager->onFrameTimer(&none);
        } catch (...) {
        }
    }
}

void EditorTGK::update(GP::Region& region) {
    // Without a form manager the region stays as it was passed in, so a controller tick finds it
    // empty and paints nothing.
    if (getFormManager()) collectUpdateRegion(region);
}

void EditorTGK::paint(UIA::Picture& picture, const GP::Region& region, ePaintMode mode) {
    TGK::FormManager* manager = getFormManager();
    if (!manager) return;
    if (mode == ePaintAll) {
        drawRegion(picture, region);  // the frame keeps a throwing form tree from the host
        return;
    }
    try {
        // The mode is converted by number, so ePaintForms and ePaintOverlay must keep the same
        // values as the form manager's draw modes.
        manager->onDraw(picture, region, TGK::FormManager::eDrawMode(mode));
    } catch (...) {
    }
}

bool EditorTGK::onViewEvent(uint32_t id, UIA::EventData* data) {
    TGK::FormManager* manager = getFormManager();
    if (!manager) return false;
    switch (id) {
    // A drag reaches the forms as an ordinary move with the same data, so they handle both in one
    // way.
    case UIA::kEventMouseDrag: return routeEvent(UIA::kEventMouseMove, data);
    // The window lost the key state: whatever held the mouse lets it go.
    case UIA::kEventResignedKey: {
        // Sent with blank event data in place of the caller's, and reported as handled whatever
        // the forms answer.
        UIA::EventData none;
        routeEvent(TGK::kEventCaptureLost, &none);
        return true;
    }
    case UIA::kEventKeyFocusReleased: manager->resetKeyFocusElement(); return true;
    default: return routeEvent(id, data);
    }
}

void EditorTGK::cancelOverlays() {
    TGK::FormManager* manager = getFormManager();
    if (manager && manager->getOverlayControlID() != 0) manager->hideOverlayControl();
}

// Also true for a window object that is present but has no implementation behind it.
bool EditorTGK::isFrameNull() const { return !m_pWindow || !m_pWindow->getImpl(); }

void EditorTGK::setFrameKeyFocus() {
    if (EditorController* controller = getController()) controller->onKeyboardFocusRequest(true);
}

bool EditorTGK::releaseFrameKeyFocus() {
    EditorController* controller = getController();
    // False tells the caller that there was no controller to pass the release to.
    if (!controller) return false;
    controller->onKeyboardFocusRequest(false);
    return true;
}

// This is the size the controller reports, whereas getSize() gives that of the form manager; the
// two can differ while a size request is pending.
GP::Point EditorTGK::getFrameSize() const {
    const EditorController* controller = getController();
    return controller ? controller->getEditorSize() : GP::Point();
}

void EditorTGK::setFrameSize(const GP::Point& size) {
    // Only a request: nothing is stored here, and the controller decides what becomes of it.
    if (EditorController* controller = getController()) controller->onEditorSizeChanged(size);
}

void EditorTGK::frameToWindow(GP::Point& point) const {
    if (const EditorController* controller = getController()) controller->translateEditorPointToWindow(point);
}

void EditorTGK::frameToScreen(GP::Point& point) const {
    // Two steps: the controller maps the point into the window, then the window maps it to the
    // screen. With no view open, the point stays in window coordinates.
    frameToWindow(point);
    if (m_pWindow) m_pWindow->toScreen(point);
}

void EditorTGK::invalidateFrame() {
    if (EditorController* controller = getController()) controller->invalidateEditor();
}

void EditorTGK::invalidateFrameRect(const GP::Rect& rect) {
    if (EditorController* controller = getController()) controller->invalidateEditorRect(rect);
}

void EditorTGK::setFrameCursor(void* cursor) {
    if (m_pWindow) m_pWindow->setCursor(cursor);
}

void EditorTGK::resetFrameCursor() {
    if (m_pWindow && m_pWindow->getImpl()) m_pWindow->resetCursor();
}

void EditorTGK::onShowOverlayControl(GP::Rect& area) {
    if (EditorController* controller = getController()) controller->onEditorShowOverlay(area);
}

void EditorTGK::onHideOverlayControl() {
    if (EditorController* controller = getController()) controller->onEditorHideOverlay();
}

}  // namespace ZT::AB
