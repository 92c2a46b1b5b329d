#pragma once
// Windows under the headless backend: a window that records the events it gets, and helpers
// that find the backend's record of a layer window.
#include <algorithm>
#include <functional>
#include <vector>

#include "CocoaView_LINUX.h"
#include "CocoaWindow_LINUX.h"
#include "Dialog_UIA.h"
#include "EventData_UIA.h"
#include "HeadlessWindowSystem_LINUX.h"
#include "Init_UIA.h"
#include "Keys_UIA.h"
#include "UiaTestSupport.h"
#include "WindowImpl_LINUX.h"
#include "Window_UIA.h"

namespace ZT::UIA::TEST {

// Everything a window was sent, with the records that tests look at.
struct EventLog {
    std::vector<uint32_t> ids;
    std::vector<MouseButtonEventData> buttons;
    std::vector<MouseWheelEventData> wheels;
    std::vector<KeyDownEventData> keyDowns;
    std::vector<KeyEventData> keyUps;
    std::vector<std::string> texts;
    std::vector<MarkedTextEventData> marked;
    std::vector<KeyCommandEventData> commands;
    std::function<bool(uint32_t, EventData*)> handler;  // answers; unhandled when empty

    bool record(uint32_t id, EventData* data) {
        ids.push_back(id);
        switch (id) {
        case kEventMouseButton: buttons.push_back(*static_cast<MouseButtonEventData*>(data)); break;
        case kEventMouseWheel: wheels.push_back(*static_cast<MouseWheelEventData*>(data)); break;
        case kEventKeyDown: keyDowns.push_back(*static_cast<KeyDownEventData*>(data)); break;
        case kEventKeyUp: keyUps.push_back(*static_cast<KeyEventData*>(data)); break;
        case kEventText: texts.push_back(static_cast<TextEventData*>(data)->text); break;
        case kEventMarkedText: marked.push_back(*static_cast<MarkedTextEventData*>(data)); break;
        case kEventKeyCommand: commands.push_back(*static_cast<KeyCommandEventData*>(data)); break;
        default: break;
        }
        return handler ? handler(id, data) : false;
    }
    size_t count(uint32_t id) const { return size_t(std::count(ids.begin(), ids.end(), id)); }
};

class RecordingWindow : public Window {
public:
    bool onEvent(uint32_t id, EventData* data) override { return log.record(id, data) || Window::onEvent(id, data); }
    EventLog log;
};

class RecordingDialog : public Dialog {
public:
    bool onEvent(uint32_t id, EventData* data) override { return log.record(id, data) || Dialog::onEvent(id, data); }
    EventLog log;
};

class WindowTest : public HeadlessLoopTest {
protected:
    // Key tables of the current layout (the part of the library's start-up windows need).
    void SetUp() override { DETAIL::Keys::init(); }
    void TearDown() override { DETAIL::Keys::deInit(); }

    // A top-level window of the layer with a content view.
    COCOA::WindowImpl* open(WindowBase& w, uint32_t windowClass = 0, uint32_t style = 0, uint32_t flags = 0,
                            GP::Rect rect = {}) {
        auto* impl = new COCOA::WindowImpl(w);
        w.setImpl(impl);
        WindowBase::CreateData data;
        data.flags = flags;
        data.style = style;
        data.rect = rect;
        impl->createWindowAndAttach(data, COCOA::WindowImplBase::eWindowClass(windowClass));
        return impl;
    }

    WINSYS::HeadlessWindow* headless(const WindowBase& w) {
        auto* window = static_cast<COCOA::ZTCocoaWindow*>(w.getOSHandle());
        if (window && window->native()) return m_ws.findWindow(window->native()->nativeId());
        return nullptr;
    }
};

}  // namespace ZT::UIA::TEST
