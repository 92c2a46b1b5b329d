#pragma once
// The algorithms of the content view (ZTCocoaView): mouse buttons, key conversion, key down
// and up, shortcuts and text commands. Main thread only.
#include <cstdint>
#include <string>

#include "EventData_UIA.h"
#include "NativeWindow_LINUX.h"

namespace ZT::UIA::COCOA {

class ZTCocoaView;
class WindowImplBase;

class View {
public:
    // The view, event and location of the most recent mouse event, and what a drag source
    // allows (filled when a drag starts).
    struct DragViewData {
        ZTCocoaView* view = nullptr;
        WINSYS::PlatformEvent event;
        Point32 location;
        uint32_t allowedOperations = 0;
        uint32_t allowedOperationCount = 0;
    };

    // A new view for the implementation; the caller owns it.
    static ZTCocoaView* createWithImplAndSize(WindowImplBase* impl, int32_t width, int32_t height);
    static void detachImpl(ZTCocoaView* view);
    static bool getDragViewData(DragViewData*& data);

    // Sends 1000 for a press or release; double clicks and Control+click as the layer has them.
    static bool handleMouseButtonEventWithPosition(ZTCocoaView* view, const WINSYS::PlatformEvent& e,
                                                   Point32 point, uint32_t button, uint32_t state);
    // The layer's key code of a key event, with its scan code and whether it types no text.
    static uint32_t convertKeyEventToUIA(const WINSYS::PlatformEvent& e, uint32_t* scan, bool& nonText);
    static bool handleKeyDown(ZTCocoaView* view, const WINSYS::PlatformEvent& e);
    static bool handleKeyUp(ZTCocoaView* view, const WINSYS::PlatformEvent& e);
    static bool handleKeyShortcut(ZTCocoaView* view);
    // The text command of a selector name; false when the table has none.
    static bool lookupCommand(const std::string& selector, KeyCommandEventData& command);
    // Location of an event in the view, truncated toward zero.
    static Point32 location(const WINSYS::PlatformEvent& e);

    static DragViewData s_theDragViewData;
    // Set by the drag-and-drop manager while a drag of this layer runs.
    static inline bool s_bDragInProgress = false;
};

}  // namespace ZT::UIA::COCOA
