/*
 * Passes window operations on to the implementation that setImpl attaches and onImplDestroyed
 * detaches. While none is attached, the guarded calls do nothing or return false, null or a
 * default value. The window deletes an implementation that is still attached when it is destroyed
 * itself, so one that ends earlier has to be detached first.
 */
#include "WindowBase_UIA.h"

#include <cstring>

#include "DisplayManager_UIA.h"
#include "WindowImpl_UIA.h"

namespace ZT::UIA {

void WindowBase::CreateData::setTitle(const char* text) {
    const char* t = text ? text : "";
    // The extra byte is the NUL: a three-letter title stores 4 bytes, and null text stores just
    // the NUL.
    title.assign(t, t + std::strlen(t) + 1);
    flags |= kCreateTitle;
}

WindowBase::~WindowBase() {
    delete m_pImpl;
    m_pImpl = nullptr;
}

bool WindowBase::onEvent(uint32_t id, EventData* data) { return EventTarget::onEvent(id, data); }

void WindowBase::setCursor(void* cursor) {
    if (m_pImpl) m_pImpl->setCursor(cursor);
}
void WindowBase::resetCursor() {
    if (m_pImpl) m_pImpl->resetCursor();
}
void WindowBase::destroy() {
    if (m_pImpl) m_pImpl->destroy();
}
bool WindowBase::isVisible() const { return m_pImpl ? m_pImpl->isVisible() : false; }
void WindowBase::invalidate() {
    if (m_pImpl) m_pImpl->invalidate();
}
void WindowBase::invalidateRect(const GP::Rect& rect) {
    if (m_pImpl) m_pImpl->invalidateRect(rect);
}
void WindowBase::invalidateRegion(const GP::Region& region) {
    if (m_pImpl) m_pImpl->invalidateRegion(region);
}
void WindowBase::getRect(GP::Rect& rect, bool client) const {
    // Reset first, so the caller gets a default rectangle when there is no implementation.
    rect = GP::Rect();
    if (m_pImpl) m_pImpl->getRect(rect, client);
}
GP::Point WindowBase::getSize(bool client) const { return m_pImpl ? m_pImpl->getSize(client) : GP::Point(); }
void WindowBase::setSize(const GP::Point& size, bool client) {
    // The current size is read with the same client flag, so like is compared with like.
    if (!m_pImpl || getSize(client) == size) return;
    m_pImpl->setSize(size, client);
}
void WindowBase::toScreen(GP::Point& point) const {
    if (m_pImpl) m_pImpl->toScreen(point);
}
void WindowBase::setKeyFocus() {
    if (m_pImpl) m_pImpl->setKeyFocus();
}
bool WindowBase::releaseKeyFocus() { return m_pImpl ? m_pImpl->releaseKeyFocus() : false; }
float WindowBase::getBackingScaleFactor() const { return m_pImpl->getBackingScaleFactor(); }
void WindowBase::textInputResetMarkedRange() { m_pImpl->textInputResetMarkedRange(); }
bool WindowBase::updateOffscreenPicture(const Picture& picture) {
    return m_bOffscreenPicture && m_pImpl ? m_pImpl->updateOffscreenPicture(picture) : false;
}
void* WindowBase::getOSHandle() const { return m_pImpl ? m_pImpl->getNativeWindowHandle() : nullptr; }
void* WindowBase::getNSView() const { return m_pImpl && m_pImpl->isCocoa() ? m_pImpl->getViewHandle() : nullptr; }

WindowState WindowBase::fixupWindowState(WindowState state) {
    const GP::Rect& b = DisplayManager::getDisplayBounds();
    // The bounds need not start at 0, so their differences count: from -1920 to 1920, a width of
    // 3840 is kept, while 3841 resets both width and height.
    if (state.size.x < 0 || state.size.y < 0 || state.size.x > b.right - b.left || state.size.y > b.bottom - b.top)
        state.size = GP::Point(0, 0);
    return state;
}

}  // namespace ZT::UIA
