#pragma once
// A view inside a window of another program: the plug-in editor in the host's window, which
// a Linux host hands over as its X window id.
#include "WindowImplBase_LINUX.h"

namespace ZT::UIA::COCOA {

// A host's view: the native id of its window.
struct NSObjectRef {
    uint64_t id = 0;
};

class ChildWindowImpl : public WindowImplBase {
public:
    using WindowImplBase::WindowImplBase;
    ~ChildWindowImpl() override;

    // Makes the view in the host's window, shows and invalidates it, sends 1000000. False
    // when the view cannot be made.
    bool createAsChildOfView(NSObjectRef parentView, const GP::Point& size);
    void destroy() override;
    void setKeepView(bool keep) { m_bKeepView = keep; }

private:
    bool m_bKeepView = true;
};

}  // namespace ZT::UIA::COCOA
