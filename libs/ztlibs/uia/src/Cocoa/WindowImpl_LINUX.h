#pragma once
// A top-level window of the layer: a window or panel, with a content view or with a delegate
// object of its own.
#include "WindowImplBase_LINUX.h"

namespace ZT::UIA::COCOA {

class ZTCocoaWindowDelegateClass;

class WindowImpl : public WindowImplBase {
public:
    using WindowImplBase::WindowImplBase;
    ~WindowImpl() override;

    // Creates the window described by data (class eWindowClass), with a content view when
    // createView; sends 1000000 when done. Nothing happens when creation fails.
    void createWindow(const WindowBase::CreateData& data, eWindowClass windowClass, bool createView);
    virtual void createWindowAndAttach(const WindowBase::CreateData& data, eWindowClass windowClass)
    {
        createWindow(data, windowClass, true);
    }
    void destroy() override;
    // The window forgets its delegate object without releasing it.
    void detachDelegate();

protected:
    ZTCocoaWindowDelegateClass* m_pDelegate = nullptr;  // owned
};

}  // namespace ZT::UIA::COCOA
