/*
 * Creates a dialog window, centring it first when only a size is given, and runs it either in a
 * modal loop or modeless. The requests to end it meet in stopModal, which hides a modeless dialog
 * or stops the running loop. Two flags, one for each mode, tell it which applies and are cleared
 * as it acts, so repeated requests do no harm.
 */
#include "DialogImpl_LINUX.h"

#include <algorithm>

#include "CocoaWindow_LINUX.h"
#include "DisplayManager_UIA.h"
#include "Window_UIA.h"
#include "WindowSystem_LINUX.h"

namespace ZT::UIA::COCOA {

bool DialogImpl::create(const Dialog::CreateData& data, bool windowOnly) {
    if ((data.flags & 3) == WindowBase::kCreateSize) {
        Dialog::CreateData placed = data;
        GP::Rect r = data.rect;
        const int32_t w = r.right - r.left;
        const int32_t h = r.bottom - r.top;
        if ((data.flags & WindowBase::kCreateParent) && data.parent) {
            GP::Rect parent;
            data.parent->getRect(parent, true);
            // Centres on the parent: with a parent from 100 to 500 and a width of 200, left is 100
            // + 200 - 100 = 200.
            int32_t left = parent.left + (parent.right - parent.left) / 2 - w / 2;
            int32_t top = parent.top + (parent.bottom - parent.top) / 2 - h / 2;
            // Over its parent (an editor in a host's window included), moved only as far as it
            // takes to stay on the nearest display's visible area.
            const GP::Rect a = DisplayManager::getNearestDisplayFromPoint(GP::Point(left + w / 2, top + h / 2)).visible;
            if (a.right > a.left && a.bottom > a.top) {
                // The near edge is applied last, so it wins when the dialog does not fit. On an
                // area from 0 to 1000, a width of 300 at 900 moves to 700, while a width of 1200
                // starts at 0.
                left = std::max(a.left, std::min(left, a.right - w));
                top = std::max(a.top, std::min(top, a.bottom - h));
            }
            r = GP::Rect(left, top, left + w, top + h);
        } else {
            GP::Rect work;
            Window::getDesktopWorkspaceRect(work);
            const int32_t left = work.left + (work.right - work.left) / 2 - w / 2;
            const int32_t top = work.top + (work.bottom - work.top) / 2 - h / 2;
            r = GP::Rect(left, top, left + w, top + h);
        }
        placed.rect = r;
        // Ends the recursion: the added flag must change the two low bits tested above, so that
        // the second call goes on to create the window.
        placed.flags |= WindowBase::kCreatePosition;
        return create(placed, windowOnly);
    }
    if (windowOnly)
        createWindow(data, kDialog, false);
    else
        createWindowAndAttach(data, kDialog);
    if (!m_pWindow) return false;
    show(true);
    invalidate();
    setKeyFocus();
    return true;
}

bool DialogImpl::openModeless(const Dialog::CreateData& data) {
    m_bModelessOpen = create(data, false);
    return m_bModelessOpen;
}

bool DialogImpl::runModal(const Dialog::CreateData& data, bool windowOnly) {
    if (!create(data, windowOnly)) return false;
    // Set only around the loop, so a stopModal outside it never reaches the window system. A loop
    // ended by any response other than abort counts as success.
    m_bModalRunning = true;
    const int32_t response = WINSYS::windowSystem().runModal(*m_pWindow->native());
    m_bModalRunning = false;
    return response != WINSYS::kModalResponseAbort;
}

void DialogImpl::stopModal() {
    if (m_bModelessOpen) {
        // The owner destroys the window later, outside the event that ended it.
        m_bModelessOpen = false;
        show(false);
        return;
    }
    if (!m_bModalRunning) return;
    m_bModalRunning = false;
    WINSYS::windowSystem().stopModal();
}

bool DialogImpl::sendEvent(uint32_t id, EventData* data, bool toApplication) {
    // The base class runs first because the handlers fill in the answer that is read below.
    const bool handled = WindowImpl::sendEvent(id, data, toApplication);
    if (id == kEventMayClose) {
        if (static_cast<BoolEventData*>(data)->answer) stopModal();
        return handled;
    }
    if (id == kEventWindowDestroyed) {
        stopModal();
        return handled;
    }
    if (id == kEventKeyDown) {
        if (handled) return true;
        if ((static_cast<KeyEventData*>(data)->key & kKeyCodeMask) == 1) {
            BoolEventData may;
            // The owner must both handle the question and leave the answer true; otherwise the key
            // is reported as unhandled.
            if (m_owner.sendEvent(kEventMayEscapeCancel, &may) && may.answer) {
                stopModal();
                return true;
            }
        }
        return false;
    }
    return handled;
}

}  // namespace ZT::UIA::COCOA
