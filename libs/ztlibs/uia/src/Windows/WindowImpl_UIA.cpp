/*
 * Builds the defaults for position and size from getRect and setRect, so a derived class gets them
 * by overriding those two. The client flag is passed through unchanged, so reading and writing
 * refer to the same rectangle. Events and the question for the ideal size go to the owner first.
 */
#include "WindowImpl_UIA.h"

#include "Application_UIA.h"
#include "Region_GP.h"

namespace ZT::UIA::DETAIL {

bool WindowImpl::sendEvent(uint32_t id, EventData* data, bool toApplication) {
    if (m_owner.sendEvent(id, data)) return true;
    if (!toApplication) return false;
    Application* app = Application::getApplication();
    return app ? app->sendEvent(id, data) : false;
}

void WindowImpl::idealSize() {
    if (!isNormalSize()) return;
    IdealSizeEventData size;
    if (m_owner.sendEvent(kEventIdealSize, &size)) setSize(GP::Point(size.size.width, size.size.height), true);
}

bool WindowImpl::isIdealSize() {
    if (!isNormalSize()) return false;
    IdealSizeEventData size;
    // An owner that names no ideal size counts as already having it.
    if (!m_owner.sendEvent(kEventIdealSize, &size)) return true;
    return getSize(true) == GP::Point(size.size.width, size.size.height);
}

void WindowImpl::invalidateRegion(const GP::Region& region) {
    if (region.getNodeCount() > 0) {
        for (const GP::Rect& r : region) invalidateRect(r);
        return;
    }
    // A region with no rectangles and an empty box invalidates nothing.
    if (!region.getBoundingBox().isEmpty()) invalidateRect(region.getBoundingBox());
}

GP::Point WindowImpl::getPosition(bool client) {
    GP::Rect r;
    getRect(r, client);
    return GP::Point(r.left, r.top);
}

void WindowImpl::setPosition(const GP::Point& point, bool client) {
    GP::Rect r;
    getRect(r, client);
    // The size is kept: (10, 10, 110, 60) moved to (0, 0) becomes (0, 0, 100, 50).
    setRect(GP::Rect(point.x, point.y, point.x + (r.right - r.left), point.y + (r.bottom - r.top)), client);
}

GP::Point WindowImpl::getSize(bool client) {
    GP::Rect r;
    getRect(r, client);
    return GP::Point(r.right - r.left, r.bottom - r.top);
}

void WindowImpl::setSize(const GP::Point& size, bool client) {
    GP::Rect r;
    getRect(r, client);
    // The top-left corner stays in place.
    r.right = r.left + size.x;
    r.bottom = r.top + size.y;
    setRect(r, client);
}

}  // namespace ZT::UIA::DETAIL
