#pragma once
// The content view's dragging callbacks: as destination (entered, updated, exited, perform)
// it hands drags to the drag-and-drop manager; as source it answers the offered operations and
// reports the end of its drag. Main thread.
#include "Pasteboard_LINUX.h"

namespace ZT::UIA::COCOA {

class ZTCocoaView;

class ViewDragging {
public:
    static uint32_t draggingEntered(ZTCocoaView* view, const WINSYS::DraggingInfo& info);
    static uint32_t draggingUpdated(ZTCocoaView* view, const WINSYS::DraggingInfo& info);
    static void draggingExited(ZTCocoaView* view, const WINSYS::DraggingInfo& info);
    static bool performDragOperation(ZTCocoaView* view, const WINSYS::DraggingInfo& info);

    // draggingSession:sourceOperationMaskForDraggingContext:
    static uint32_t sourceOperationMask();
    // ignoreModifierKeysForDraggingSession:
    static bool ignoreModifierKeys();
    // draggingSession:endedAtPoint:operation:
    static void draggingEnded(uint32_t operation);

    // The drag source of this layer's drags, and the destinations of its views.
    static WINSYS::IDragSource& source();
    static WINSYS::DragDestinationResolver resolver();
    // The drop result of a platform operation.
    static uint32_t resultOf(uint32_t operation);
};

}  // namespace ZT::UIA::COCOA
