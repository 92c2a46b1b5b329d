/*
 * Creates a top-level window from the owner's style flags and ties it to this implementation.
 * createWindow turns the flags into a style mask, a level and a native description, builds the
 * matching window class, places it, and then connects either a content view or a separate delegate
 * object. The created event comes last, when everything is attached. The window holds a plain
 * pointer to its delegate, so the destructor and destroy remove it there before they free the
 * object.
 */
#include "WindowImpl_LINUX.h"

#include "CocoaView_LINUX.h"
#include "CocoaWindowDelegate_LINUX.h"
#include "View_LINUX.h"

namespace ZT::UIA::COCOA {

WindowImpl::~WindowImpl() {
    // Applies when the object is deleted without destroy, which would have left m_pDelegate null.
    // The base destructor runs afterwards and closes the window, so the window must already have
    // forgotten the delegate.
    if (m_pDelegate) {
        if (m_pWindow) m_pWindow->setDelegate(nullptr);
        delete m_pDelegate;
    }
}

void WindowImpl::createWindow(const WindowBase::CreateData& data, eWindowClass windowClass, bool createView) {
    const uint32_t S = data.style;
    // The rectangle counts only if its flag is set, and its extent is the content size: 50, 60,
    // 690, 540 gives 640 by 480. The position flag is tested separately below.
    const int32_t width = (data.flags & WindowBase::kCreateSize) ? data.rect.right - data.rect.left : 400;
    const int32_t height = (data.flags & WindowBase::kCreateSize) ? data.rect.bottom - data.rect.top : 300;

    uint32_t mask;
    if (windowClass == kDialog) {
        // Dialogs start with little and gain a close button or resizing only on request, while the
        // ordinary windows below start with everything and lose parts.
        mask = (S & (WindowBase::kStyleNoTitleBar | WindowBase::kStyleBorderless))
                   ? uint32_t(kStyleMaskBorderless)
                   : uint32_t(kStyleMaskTitled) | ((S & WindowBase::kStyleCloseButton) ? uint32_t(kStyleMaskClosable) : 0u);
        if (S & WindowBase::kStyleResizable) mask |= kStyleMaskResizable;
    } else if (S & WindowBase::kStyleBorderless) {
        mask = kStyleMaskBorderless;
    } else {
        // A fixed size drops one bit of the mask, but the resizable style wins when both are
        // given.
        mask = ((S & WindowBase::kStyleFixedSize) && !(S & WindowBase::kStyleResizable)) ? 0x7u : 0xFu;
        if (S & WindowBase::kStyleNoTitleBar) mask &= ~kStyleMaskTitled;
        if (S & WindowBase::kStyleNoCloseButton) mask &= ~kStyleMaskClosable;
        if (S & WindowBase::kStyleNonActivating) mask |= kStyleMaskNonactivatingPanel;
    }
    // Only ever switched on here; onViewDestroyed reads it to decide whether the owner is deleted
    // too.
    if (m_owner.getDeleteWindowObject()) m_bDeleteWindowObject = true;
    if (windowClass == kOverlayPanel || windowClass == kPanel) mask |= kStyleMaskUtility;

    int32_t level = 0;
    // Works-when-modal raises the level only of panels and floating windows: such a panel gets 101
    // instead of 3. Topmost overrides either with 1000, and a plain window stays at 0.
    if (windowClass == kPanel || windowClass == kOverlayPanel || (S & WindowBase::kStyleFloating))
        level = (S & WindowBase::kStyleWorksWhenModal) ? 101 : 3;
    if (S & WindowBase::kStyleTopmost) level = 1000;

    WINSYS::NativeWindowDesc desc;
    desc.kind = windowClass == kPanel          ? WINSYS::eNativeWindowKind::Panel
                : windowClass == kDialog       ? WINSYS::eNativeWindowKind::Dialog
                : windowClass == kOverlayPanel ? WINSYS::eNativeWindowKind::OverlayPanel
                                               : WINSYS::eNativeWindowKind::Window;
    desc.contentRect = {0, 0, width, height};
    desc.titled = (mask & kStyleMaskTitled) != 0;
    desc.closable = (mask & kStyleMaskClosable) != 0;
    desc.miniaturizable = (mask & kStyleMaskMiniaturizable) != 0;
    desc.resizable = (mask & kStyleMaskResizable) != 0;
    desc.nonActivating = (mask & kStyleMaskNonactivatingPanel) != 0;
    desc.utility = (mask & kStyleMaskUtility) != 0;
    // Narrower than the level rule above: an overlay panel can get level 101 without this
    // property.
    desc.worksWhenModal = windowClass == kPanel && (S & WindowBase::kStyleWorksWhenModal);
    desc.transparent = (S & WindowBase::kStyleTransparent) != 0;
    desc.level = level;
    if (data.flags & WindowBase::kCreateTitle) desc.title = data.getTitle();
    if ((data.flags & WindowBase::kCreateParent) && data.parent) {
        // A parent with a window of its own is used directly; the other branch is for a parent
        // that is only a child view.
        if (auto* parentWindow = static_cast<ZTCocoaWindow*>(data.parent->getOSHandle())) {
            if (parentWindow->native()) desc.transientFor = parentWindow->native()->nativeId();
        } else if (auto* view = static_cast<ZTCocoaView*>(data.parent->getNSView()); view && view->childNative()) {
            // A child in a host's window: the window belongs to the host's top-level window.
            desc.transientFor = view->childNative()->topLevelId();
        }
    }

    ZTCocoaWindow* window = nullptr;
    if (windowClass == kOverlayPanel)
        window = new ZTOverlayPanel(desc, mask);
    else if (windowClass == kPanel)
        window = new ZTCocoaPanel(desc, mask);
    else
        window = new ZTCocoaWindow(desc, mask);
    if (!window->isCreated()) {
        // The failed window is deleted right here, so it must not release itself as well. Nothing
        // has been attached and no event is sent, so getWindow still returns null after a failure.
        window->setReleasedWhenClosed(false);
        delete window;
        return;
    }
    // From here on closing the window also frees it, which is why the base class calls close and
    // never deletes it.
    window->setReleasedWhenClosed(true);

    const int32_t left = (data.flags & WindowBase::kCreatePosition) ? data.rect.left : 100;
    const int32_t top = (data.flags & WindowBase::kCreatePosition) ? data.rect.top : 100;
    // Places the outer frame, although the size above was for the content. No delegate is set yet,
    // so this move is not reported to one.
    window->setFrameTopLeftPoint(left, top);

    // A transparent window blends only when the window system gave it an alpha channel.
    if (desc.transparent && window->native()->hasAlpha()) {
        window->setOpaque(false);
        m_owner.setHasAlphaBlending(true);
    }

    if (createView) {
        ZTCocoaView* view = View::createWithImplAndSize(this, width, height);
        // Attached before the window learns of the view, so a callback during the next two calls
        // finds both pointers set.
        attach(view, window);
        window->setContentView(view);
        window->setDelegate(view);
    } else {
        // Without a content view m_pView stays null, so base class methods that need a view have
        // no effect.
        m_pDelegate = new ZTCocoaWindowDelegateClass;
        m_pDelegate->pImpl = this;
        window->setDelegate(m_pDelegate);
        attachWindow(window);
    }
    EventData none;
    sendEvent(kEventWindowCreated, &none, false);
}

void WindowImpl::destroy() {
    // The delegate has to go first, because the base destroy ends by deleting this object.
    // Clearing the pointer keeps the destructor from freeing it a second time.
    if (m_pDelegate) {
        if (m_pWindow) m_pWindow->setDelegate(nullptr);
        delete m_pDelegate;
        m_pDelegate = nullptr;
    }
    WindowImplBase::destroy();
}

// Ownership passes to the caller: with the pointer cleared, neither destroy nor the destructor
// will free the delegate.
void WindowImpl::detachDelegate() {
    if (m_pWindow) m_pWindow->setDelegate(nullptr);
    m_pDelegate = nullptr;
}

}  // namespace ZT::UIA::COCOA
