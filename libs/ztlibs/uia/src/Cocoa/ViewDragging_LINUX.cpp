/*
 * Connects platform drags with the drag-and-drop manager in both directions. For a drag over a
 * view, the resolver finds a destination object, which forwards to the static ViewDragging
 * methods; these wrap the pasteboard, send an event to the manager and translate the resulting
 * effect back into a platform operation. For a drag started here, a single source object answers
 * from View::s_theDragViewData and reports the result at the end.
 */
#include "ViewDragging_LINUX.h"

#include <map>
#include <memory>

#include "CocoaView_LINUX.h"
#include "CocoaWindow_LINUX.h"
#include "DragDropManager_UIA.h"
#include "ExchangeData_UIA.h"
#include "InputState_UIA.h"
#include "InternalClipBoardFormat_UIA.h"
#include "View_LINUX.h"
#include "WindowImplBase_LINUX.h"

namespace ZT::UIA::COCOA {

namespace {

// Translates copy, move and link one bit at a time; other operations in the mask are dropped, so a
// source offering none of the three yields 0.
uint32_t effectsOf(uint32_t mask) {
    uint32_t effects = 0;
    if (mask & WINSYS::kDragOperationCopy) effects |= DragDropSupport::kDropEffectCopy;
    if (mask & WINSYS::kDragOperationMove) effects |= DragDropSupport::kDropEffectMove;
    if (mask & WINSYS::kDragOperationLink) effects |= DragDropSupport::kDropEffectLink;
    return effects;
}

uint32_t operationOf(uint32_t effect) {
    // The top bit is ignored and the rest must be exactly one effect. Copy and move together match
    // no case and give no operation.
    switch (effect & 0x7FFFFFFFu) {
    case DragDropSupport::kDropEffectCopy: return WINSYS::kDragOperationCopy;
    case DragDropSupport::kDropEffectMove: return WINSYS::kDragOperationMove;
    case DragDropSupport::kDropEffectLink: return WINSYS::kDragOperationLink;
    default: return WINSYS::kDragOperationNone;
    }
}

void fill(DragEventData& d, const WINSYS::DraggingInfo& info) {
    d.point.x = int32_t(info.x);
    d.point.y = int32_t(info.y);
    d.modifiers = InputState::convertModifiers(info.modifierFlags);
}

uint32_t request(ZTCocoaView* view, const WINSYS::DraggingInfo& info) {
    if (!view || !view->pImpl) return WINSYS::kDragOperationNone;
    // The exchange object lives on the stack and the event only points to it, so handlers must not
    // keep that pointer after the call.
    ExchangeData exchange(ExchangeData::IOContext{info.pasteboard});
    DragDropRequestEventData req;
    fill(req, info);
    req.pasteboard = &exchange;
    req.offeredEffects = effectsOf(info.sourceOperationMask);
    WindowBase* window = &view->pImpl->getOwner();
    if (!DragDropManager::handleDragRequestEvent(window, &req, window)) return WINSYS::kDragOperationNone;
    // The answer is the manager's current effect, read after the request was handled, not a field
    // of the event.
    return operationOf(DragDropManager::getCurrentEffect());
}

class Source : public WINSYS::IDragSource {
public:
    uint32_t sourceOperationMask() override { return ViewDragging::sourceOperationMask(); }
    bool ignoreModifierKeys() override { return ViewDragging::ignoreModifierKeys(); }
    void draggingEnded(int32_t, int32_t, uint32_t operation) override { ViewDragging::draggingEnded(operation); }
};

class Destination : public WINSYS::IDragDestination {
public:
    explicit Destination(ZTCocoaView* view) : m_pView(view) {}
    // What the view registers for: UTF-8 text, file URLs and this module's own drags.
    std::vector<std::string> registeredTypes() const override {
        return {WINSYS::kPasteboardTypeUTF8Text, WINSYS::kPasteboardTypeFileURL,
                InternalClipBoardFormat::FormatHandle().getType()};
    }
    uint32_t draggingEntered(const WINSYS::DraggingInfo& i) override { return ViewDragging::draggingEntered(m_pView, i); }
    uint32_t draggingUpdated(const WINSYS::DraggingInfo& i) override { return ViewDragging::draggingUpdated(m_pView, i); }
    void draggingExited(const WINSYS::DraggingInfo& i) override { ViewDragging::draggingExited(m_pView, i); }
    bool performDragOperation(const WINSYS::DraggingInfo& i) override {
        return ViewDragging::performDragOperation(m_pView, i);
    }

private:
    // Not owned. The view's pImpl is read on each call, so a view that has lost its implementation
    // refuses drags instead of reaching a stale one.
    ZTCocoaView* m_pView;
};

}  // namespace

uint32_t ViewDragging::draggingEntered(ZTCocoaView* view, const WINSYS::DraggingInfo& info) { return request(view, info); }
uint32_t ViewDragging::draggingUpdated(ZTCocoaView* view, const WINSYS::DraggingInfo& info) { return request(view, info); }

void ViewDragging::draggingExited(ZTCocoaView* view, const WINSYS::DraggingInfo&) {
    if (!view || !view->pImpl) return;
    DragDropLeavedEventData leave;
    // The event is sent without a window or point, so the manager has to know by itself which
    // target is being left.
    DragDropManager::handleDragLeavedEvent(&leave);
}

bool ViewDragging::performDragOperation(ZTCocoaView* view, const WINSYS::DraggingInfo& info) {
    if (!view || !view->pImpl) return false;
    ExchangeData exchange(ExchangeData::IOContext{info.pasteboard});
    DragDropReceiveEventData drop;
    fill(drop, info);
    drop.pasteboard = &exchange;
    // Performed only when the target took the data: the source hears a refusal otherwise.
    const bool taken = DragDropManager::handleDragReceiveEvent(&drop);
    return taken && operationOf(drop.effect) != WINSYS::kDragOperationNone;
}

uint32_t ViewDragging::sourceOperationMask() { return View::s_theDragViewData.allowedOperations; }

// With fewer than two allowed operations, modifier keys have nothing to choose between.
bool ViewDragging::ignoreModifierKeys() { return View::s_theDragViewData.allowedOperationCount < 2; }

uint32_t ViewDragging::resultOf(uint32_t operation) {
    // Matches whole values, not bits, so a mask combining several operations falls through to
    // kDropResultOther.
    switch (operation) {
    case WINSYS::kDragOperationNone: return DragDropSupport::kDropResultNone;
    case WINSYS::kDragOperationCopy: return DragDropSupport::kDropResultCopy;
    case WINSYS::kDragOperationLink: return DragDropSupport::kDropResultLink;
    case WINSYS::kDragOperationGeneric: return DragDropSupport::kDropResultGeneric;
    case WINSYS::kDragOperationMove: return DragDropSupport::kDropResultMove;
    case WINSYS::kDragOperationDelete: return DragDropSupport::kDropResultDelete;
    default: return DragDropSupport::kDropResultOther;
    }
}

void ViewDragging::draggingEnded(uint32_t operation) {
    // The finished event goes out before the flag is cleared, so its handlers still run with the
    // drag marked as in progress.
    DragDropManager::handleDragFinishedEvent(resultOf(operation));
    DragDropManager::setDragInProgress(false);
}

WINSYS::IDragSource& ViewDragging::source() {
    static Source s_source;
    return s_source;
}

WINSYS::DragDestinationResolver ViewDragging::resolver() {
    return [](WINSYS::NativeWindowClient* client) -> WINSYS::IDragDestination* {
        // One destination per view address; it asks the view for its implementation each time.
        static std::map<ZTCocoaView*, std::unique_ptr<Destination>> s_destinations;
        // The client may be a view itself or a window, which stands for its content view. Null
        // tells the caller that there is no destination, as for a window without a content view.
        ZTCocoaView* view = dynamic_cast<ZTCocoaView*>(client);
        if (!view) {
            if (auto* window = dynamic_cast<ZTCocoaWindow*>(client)) view = window->contentView();
        }
        if (!view) return nullptr;
        auto& d = s_destinations[view];
        if (!d) d = std::make_unique<Destination>(view);
        return d.get();
    };
}

}  // namespace ZT::UIA::COCOA
