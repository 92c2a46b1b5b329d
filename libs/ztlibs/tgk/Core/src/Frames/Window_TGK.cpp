/*
 * Connects a platform dialog with a form manager: window events go into the form tree, and the
 * frame's calls go to the window while one exists. An off-screen picture links the two. Event 2
 * lets the forms run, collects what they want repainted, draws it into the picture and invalidates
 * the same region; the paint event then copies the picture to the window. Creation and size
 * changes go through redrawAll, which draws the whole picture anew.
 */
#include "Window_TGK.h"

#include <algorithm>

#include "DeviceContext_UIA.h"
#include "FormManager_TGK.h"
#include "Init_TGK.h"

namespace ZT::TGK {

Window<UIA::Dialog>::Window(ManagerContainer* parent, FormManager* formManager, bool owns)
    : WindowingFrame(parent, formManager, owns), m_pPicture(std::make_unique<UIA::Picture>())
{
    m_pPicture->setUseLegacyAlphaCompositing(Lib::isSetUseLegacyAlphaCompositing());
}

Window<UIA::Dialog>::~Window()
{
    // The order matters: overlay and key focus are given up while this frame can still answer the
    // manager, and the picture and the window go last.
    if (FormManager* manager = getFormManager())
        manager->hideOverlayControl();
    detachFormManager();
    m_pPicture.reset();
    destroy();
}

void Window<UIA::Dialog>::setFrameKeyFocus()
{
    if (!isFrameNull())
        setKeyFocus();
}

bool Window<UIA::Dialog>::releaseFrameKeyFocus()
{
    return !isFrameNull() && releaseKeyFocus();
}

GP::Point Window<UIA::Dialog>::getFrameSize() const
{
    // Without a window the size is 0 by 0, so redrawAll then draws nothing.
    return isFrameNull() ? GP::Point() : getSize(true);
}

void Window<UIA::Dialog>::setFrameSize(const GP::Point& size)
{
    if (!isFrameNull() && getSize(true) != size)
        setSize(size, true);
}

void Window<UIA::Dialog>::frameToScreen(GP::Point& point) const
{
    if (!isFrameNull())
        toScreen(point);
}

void Window<UIA::Dialog>::invalidateFrame()
{
    if (!isFrameNull())
        invalidate();
}

void Window<UIA::Dialog>::invalidateFrameRect(const GP::Rect& rect)
{
    if (!isFrameNull())
        invalidateRect(rect);
}

void Window<UIA::Dialog>::setFrameCursor(void* cursor)
{
    if (!isFrameNull())
        setCursor(cursor);
}

void Window<UIA::Dialog>::resetFrameCursor()
{
    if (!isFrameNull())
        resetCursor();
}

void Window<UIA::Dialog>::redrawAll()
{
    GP::Region dropped;
    // The collected region is not used, since everything is drawn again below.
    collectUpdateRegion(dropped);
    const GP::Point size = getFrameSize();
    // A window of 300 by 200 over a picture of 300 by 180 resizes the picture, then draws the
    // rectangle 0, 0, 300, 200. Negative sizes count as 0, and a failed resize ends the redraw.
    if (size.x != m_pPicture->getWidth() || size.y != m_pPicture->getHeight())
        if (!m_pPicture->setSize(std::max(size.x, 0), std::max(size.y, 0), false))
            return;
    if (size.x >= 1 && size.y >= 1)
        drawRegion(*m_pPicture, GP::Region(GP::Rect(0, 0, size.x, size.y)));
}

bool Window<UIA::Dialog>::onEvent(uint32_t id, UIA::EventData* data)
{
    // The dialog sees an event before the forms do, except for the destroy event, which it gets
    // below once focus and timer are gone. Its answer counts in the default case alone.
    const bool window = id != UIA::kEventWindowDestroyed && UIA::Dialog::onEvent(id, data);
    FormManager* manager = getFormManager();
    switch (id) {
    case 2: {
        // The forms handle the tick first, so that what they change in it is part of the region
        // collected next.
        routeEvent(2, data);
        GP::Region region;
        collectUpdateRegion(region);
        if (!region.isEmpty()) {
            drawRegion(*m_pPicture, region);
            if (!isFrameNull())
                invalidateRegion(region);
        }
        return true;
    }
    case UIA::kEventMouseDrag:
        // The forms know a drag as a plain mouse move; the dialog has already had it under its own
        // id.
        return routeEvent(UIA::kEventMouseMove, data);
    case UIA::kEventWindowCreated:
        invalidateFrame();
        // A timer that is still running is kept, so a repeated creation event cannot lose its
        // handle.
        if (m_hTimer == nullptr)
            m_hTimer = setEventTimer(0, -10);
        routeEvent(id, data);
        redrawAll();
        return true;
    case UIA::kEventWindowDestroyed:
        if (manager != nullptr)
            manager->resetKeyFocusElement();
        killEventTimer(m_hTimer);
        // The null handle lets a window created later start a new timer.
        m_hTimer = nullptr;
        UIA::Dialog::onEvent(id, data);
        routeEvent(id, data);
        return true;
    case UIA::kEventPaint: {
        auto* paint = static_cast<UIA::PaintEventData*>(data);
        if (paint != nullptr && paint->context != nullptr && manager != nullptr) {
            // No update region may be collected half-way through the copy.
            manager->setPaintGuard(true);
            paint->context->updateFromPicture(*m_pPicture, false);
            manager->setPaintGuard(false);
        }
        return true;
    }
    case UIA::kEventSizeChanged:
        routeEvent(id, data);
        redrawAll();
        invalidateFrame();
        return true;
    default:
        return routeEvent(id, data) || window;
    }
}

}  // namespace ZT::TGK
