#include "ChildWindowImpl_LINUX.h"

#include "CocoaView_LINUX.h"
#include "View_LINUX.h"

namespace ZT::UIA::COCOA {

ChildWindowImpl::~ChildWindowImpl() {
    // The host's window would release the view; here the view goes with its implementation.
    if (m_pView && !m_bKeepView) {
        ZTCocoaView* view = m_pView;
        View::detachImpl(view);
        detach();
        delete view;
    }
}

bool ChildWindowImpl::createAsChildOfView(NSObjectRef parentView, const GP::Point& size) {
    ZTCocoaView* view = View::createWithImplAndSize(this, size.x, size.y);
    if (!view->addToHostWindow(parentView.id)) {
        View::detachImpl(view);
        delete view;
        return false;
    }
    attach(view);
    m_bKeepView = false;
    EventData none;
    sendEvent(kEventWindowCreated, &none, false);
    if (!m_pView) return true;  // destroyed while handling creation
    show(true);
    invalidate();
    return true;
}

void ChildWindowImpl::destroy() {
    if (!m_bKeepView && m_pView) {
        ZTCocoaView* view = m_pView;
        detach();
        View::detachImpl(view);
        view->removeFromSuperview();
        delete view;  // its last owner was its superview
    }
    WindowImplBase::destroy();
}

}  // namespace ZT::UIA::COCOA
