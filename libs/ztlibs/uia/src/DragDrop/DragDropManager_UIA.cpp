/*
 * Runs one drag at a time, from its start to the last notification. A start turns the data into
 * pasteboard items, hands them to the window system and raises the progress flags. While the
 * pointer moves, handleDragRequestEvent chooses the current target and effect, which
 * handleDragReceiveEvent or handleDragLeavedEvent then uses up. The source hears through
 * handleDragFinishedEvent, and setDragInProgress(false) releases the dragged object and runs the
 * finished callback. All of this shares static state, so handlers that send events usually take
 * what they need out of it first.
 */
#include "DragDropManager_UIA.h"

#include <random>

#include "Application_GP.h"
#include "CocoaView_LINUX.h"
#include "CocoaWindow_LINUX.h"
#include "ExchangeData_UIA.h"
#include "View_LINUX.h"
#include "ViewDragging_LINUX.h"
#include "WindowBase_UIA.h"

namespace ZT::UIA {

namespace {

InternalClipBoardFormat::Token makeToken() {
    std::random_device rd;
    InternalClipBoardFormat::Token t;
    // Each draw fills four bytes, lowest first: 0x11223344 is stored as 44 33 22 11. The token's
    // size must therefore be a multiple of four.
    for (size_t i = 0; i < t.size(); i += 4) {
        const uint32_t v = rd();
        for (size_t k = 0; k < 4; ++k) t[i + k] = uint8_t(v >> (8 * k));
    }
    return t;
}

// The platform window a window shows in: its own, or the host's window its view is in.
const void* platformWindowOf(const WindowBase* w) {
    if (!w) return nullptr;
    if (void* os = w->getOSHandle()) return os;
    return w->getNSView();
}

// Counts the operations as well as combining them, so copy with move gives both bits and a count
// of 2. Effect bits other than these three are ignored.
uint32_t platformOperationsOf(uint32_t effects, uint32_t& count) {
    uint32_t ops = 0;
    count = 0;
    if (effects & DragDropSupport::kDropEffectCopy) ops |= WINSYS::kDragOperationCopy, ++count;
    if (effects & DragDropSupport::kDropEffectMove) ops |= WINSYS::kDragOperationMove, ++count;
    if (effects & DragDropSupport::kDropEffectLink) ops |= WINSYS::kDragOperationLink, ++count;
    return ops;
}

}  // namespace

// The same name keeps its number until reset. Numbering starts just above the application's
// signature: with a signature of 100, the first two names get 101 and 102. A null name shares the
// entry of the empty one.
uint32_t DragDropManager::registerFormat(const char* name) {
    const std::string key = name ? name : "";
    if (auto it = s_formats.find(key); it != s_formats.end()) return it->second;
    if (!s_bFormatCounterSet) {
        s_iFormatCounter = GP::Application::getSignature();
        s_bFormatCounterSet = true;
    }
    s_formats[key] = ++s_iFormatCounter;
    return s_iFormatCounter;
}

// Drops everything without sending events or running the finished callback. Format numbers are
// forgotten too, so numbers handed out earlier must not be compared with later ones.
void DragDropManager::reset() {
    s_pCurrentTarget = nullptr;
    s_iCurrentEffect = 0;
    s_pResultReceiver = nullptr;
    s_observers.clear();
    s_bDragInProgress = false;
    COCOA::View::s_bDragInProgress = false;
    s_pInternalData.reset();
    s_pSourceWindow = nullptr;
    s_bTokenLive = false;
    s_finished = nullptr;
    s_formats.clear();
    s_bFormatCounterSet = false;
}

// Draws a white outline on a transparent 16 by 8 picture. The runs stop short of the ends, columns
// 1 to 14 and rows 1 to 6, which leaves the four corner pixels clear.
void DragDropManager::makeDefaultDragImage(Picture& picture) {
    picture.setSize(16, 8, false);
    picture.setAlphaChannel(true);
    uint32_t* px = picture.getData();
    for (int i = 0; i < 16 * 8; ++i) px[i] = 0;
    for (int x = 1; x <= 14; ++x) px[x] = px[7 * 16 + x] = 0xFFFFFFFF;
    for (int y = 1; y <= 6; ++y) px[y * 16] = px[y * 16 + 15] = 0xFFFFFFFF;
}

void DragDropManager::DoDragAsync(const ClipBoardFormat& format, uint32_t effects, DragImagePtr image,
                                  DragFinishedCallback finished) {
    DoDragAsyncWithCallback(nullptr, format, effects, std::move(image), std::move(finished));
}

void DragDropManager::DoDragAsync(std::shared_ptr<DragDropData> data, uint32_t effects, WindowBase* window,
                                  DragImagePtr image, DragFinishedCallback finished) {
    DoDragAsyncWithCallback(nullptr, std::move(data), effects, window, std::move(image), std::move(finished));
}

// Only a token travels on the pasteboard; the object stays here and findInternalData matches the
// two. The progress check must come before the members are replaced, or a second request would
// take the object away from the running drag.
void DragDropManager::DoDragAsyncWithCallback(EventTarget* source, std::shared_ptr<DragDropData> data,
                                              uint32_t effects, WindowBase* window, DragImagePtr image,
                                              DragFinishedCallback finished) {
    // One drag at a time: a running drag keeps its object and token.
    if (s_bDragInProgress) {
        refuseWhileDragging(source);
        return;
    }
    s_pInternalData = std::move(data);
    s_pSourceWindow = window;
    // A fresh token for each drag keeps a pasteboard left over from an earlier one from matching
    // the new object.
    s_token = makeToken();
    s_bTokenLive = true;
    InternalClipBoardFormat format;
    format.setToken(s_token);
    DoDragAsyncWithCallback(source, format, effects, std::move(image), std::move(finished));
}

void DragDropManager::refuseWhileDragging(EventTarget* source) {
    // The running drag keeps its receiver, observers and callback; only the new source hears.
    DragDropFinishedEventData finished;
    finished.result = 0;
    if (source) source->sendEvent(kEventDragFinished, &finished);
}

// Ends a drag that could not start, reporting result 0 to the source and then to the observers.
// Both are taken out of the shared state first, so a handler may start another drag without its
// receiver being cleared here.
void DragDropManager::finishAtOnce() {
    DragDropFinishedEventData finished;
    finished.result = 0;
    const std::set<EventTarget*> observers = std::move(s_observers);
    // A moved-from set has no guaranteed content, hence the explicit clear.
    s_observers.clear();
    EventTarget* receiver = s_pResultReceiver;
    s_pResultReceiver = nullptr;
    if (receiver) receiver->sendEvent(kEventDragFinished, &finished);
    for (EventTarget* o : observers) o->sendObserverEvent(kEventDragFinished, &finished);
}

void DragDropManager::DoDragAsyncWithCallback(EventTarget* source, const ClipBoardFormat& format, uint32_t effects,
                                              DragImagePtr image, DragFinishedCallback finished) {
    // Checked here as well because text and file drags enter directly, without passing through the
    // object overload.
    if (s_bDragInProgress) {
        refuseWhileDragging(source);
        return;
    }
    s_pResultReceiver = source;
    s_finished = std::move(finished);
    // Handles are compared by address. The internal format must skip this branch, since the object
    // overload has just stored the token and object that it would clear.
    if (&format.getHandle() != &InternalClipBoardFormat::FormatHandle()) {
        // A drag of text or files carries no object: an earlier object's token dies here.
        s_bTokenLive = false;
        s_pInternalData.reset();
        s_pSourceWindow = nullptr;
    }

    ExchangeData exchange(format, false);
    if (exchange.getDraggingItems().empty()) {
        finishAtOnce();
        return;
    }
    COCOA::View::DragViewData* dv = nullptr;
    COCOA::View::getDragViewData(dv);
    COCOA::ZTCocoaView* view = dv ? dv->view : nullptr;
    WINSYS::NativeWindow* native = nullptr;
    // The view's child native window is preferred over that of its enclosing window. Without
    // either there is nothing to drag from, and the attempt ends with result 0.
    if (view && view->pImpl) native = view->childNative() ? view->childNative() : (view->window() ? view->window()->native() : nullptr);
    if (!native) {
        finishAtOnce();
        return;
    }
    dv->allowedOperations = platformOperationsOf(effects, dv->allowedOperationCount);

    WINSYS::DragRequest request;
    request.sourceWindow = native;
    request.x = dv->event.x;
    request.y = dv->event.y;
    request.items = exchange.getDraggingItems();
    Picture defaultPicture;
    const Picture* picture = nullptr;
    GP::Point hot(0, 0);
    if (image && image->picture.getWidth() > 0) {
        picture = &image->picture;
        hot = image->hotSpot;
    } else {
        makeDefaultDragImage(defaultPicture);
        picture = &defaultPicture;
    }
    request.image.width = picture->getWidth();
    request.image.height = picture->getHeight();
    // The pixels are copied into the request, so the default picture may go out of scope when this
    // returns.
    request.image.pixels.assign(picture->getData(), picture->getData() + size_t(request.image.width) * request.image.height);
    request.imageX = -hot.x;
    request.imageY = hot.y;
    request.source = &COCOA::ViewDragging::source();

    // The flags go up before beginDrag because findInternalData answers only during a drag. If the
    // start is refused they come down before finishAtOnce, so its handlers see no drag running.
    s_bDragInProgress = true;
    COCOA::View::s_bDragInProgress = true;
    WINSYS::pasteboardSystem().setDestinationResolver(COCOA::ViewDragging::resolver());
    if (!WINSYS::pasteboardSystem().beginDrag(std::move(request))) {
        s_bDragInProgress = false;
        COCOA::View::s_bDragInProgress = false;
        finishAtOnce();
    }
}

// Asks the target under the pointer afresh on each request and remembers its answer for the drop.
// The return value is the target's own; it can be true with no current target stored, and a drop
// then does nothing.
bool DragDropManager::handleDragRequestEvent(WindowBase* window, DragDropRequestEventData* request,
                                             EventTarget* target) {
    EventTarget* previous = s_pCurrentTarget;
    s_pCurrentTarget = nullptr;
    s_iCurrentEffect = 0;
    bool accepted = false;
    bool refused = false;
    if (request->pasteboard) {
        WindowBase* sourceWindow = nullptr;
        // An object dragged by this module may only land in the platform window it came from.
        // Pasteboards with no matching object, such as text or files, skip this test.
        if (findInternalData(*request->pasteboard, &sourceWindow) && sourceWindow &&
            platformWindowOf(sourceWindow) != platformWindowOf(window))
            refused = true;
    }
    if (!refused) {
        accepted = target && target->sendEvent(kEventDragOver, request);
        // Goes over a copy, since a handler may change s_observers. The set holds observers from
        // earlier requests; those added by this one join at the end and first hear the next
        // request.
        for (EventTarget* o : std::set<EventTarget*>(s_observers)) o->sendObserverEvent(kEventDragOver, request);
        if (accepted) {
            if (request->dropTarget) {
                s_iCurrentEffect = request->effect & ~uint32_t(DragDropSupport::kDropEffectObserved);
                s_pCurrentTarget = request->dropTarget;
            } else if (request->effect == DragDropSupport::kDropEffectObserved && !request->observers.empty()) {
                // With observers but no drop target, the first observer stands in as current
                // target with effect 0. It gets the leave event later, but handleDragReceiveEvent
                // sends it no drop.
                s_pCurrentTarget = request->observers.front();
                s_iCurrentEffect = 0;
            }
        }
    }
    // The former target hears the leave only after the new one has answered. It gets none if it
    // was chosen again, and does get one when the request was refused.
    if (previous && previous != s_pCurrentTarget) {
        DragDropLeavedEventData leave;
        previous->sendEvent(kEventDragLeave, &leave);
    }
    if (!refused) s_observers.insert(request->observers.begin(), request->observers.end());
    return accepted;
}

// Delivers the drop with the effect stored by the last request, then sends a leave to the target
// and observers even if the effect was 0. Only the target's answer to the drop is returned.
bool DragDropManager::handleDragReceiveEvent(DragDropReceiveEventData* drop) {
    EventTarget* target = s_pCurrentTarget;
    s_pCurrentTarget = nullptr;
    if (!target) return false;
    drop->effect = s_iCurrentEffect;
    bool result = false;
    // The copy keeps the same observers for both the drop and the leave, whatever the handlers do
    // to the set.
    const std::set<EventTarget*> observers = s_observers;
    if (drop->effect != 0) {
        result = target->sendEvent(kEventDrop, drop);
        for (EventTarget* o : observers) o->sendObserverEvent(kEventDrop, drop);
    }
    DragDropLeavedEventData leave;
    target->sendEvent(kEventDragLeave, &leave);
    for (EventTarget* o : observers) o->sendObserverEvent(kEventDragLeave, &leave);
    s_iCurrentEffect = 0;
    s_observers.clear();
    return result;
}

// Forgets the target and observers before telling them, so a handler that causes a new request
// does not find the old ones. The result is the former target's, or false without one.
bool DragDropManager::handleDragLeavedEvent(DragDropLeavedEventData* leave) {
    EventTarget* former = s_pCurrentTarget;
    s_pCurrentTarget = nullptr;
    s_iCurrentEffect = 0;
    const std::set<EventTarget*> observers = std::move(s_observers);
    s_observers.clear();
    bool result = false;
    if (former) result = former->sendEvent(kEventDragLeave, leave);
    for (EventTarget* o : observers) o->sendObserverEvent(kEventDragLeave, leave);
    return result;
}

// Clears the receiver before sending, so a second call does not reach the same source again.
// Observers are told as well, but only the source's answer is returned.
bool DragDropManager::handleDragFinishedEvent(uint32_t result) {
    DragDropFinishedEventData finished;
    finished.result = result;
    EventTarget* receiver = s_pResultReceiver;
    s_pResultReceiver = nullptr;
    const std::set<EventTarget*> observers = std::move(s_observers);
    s_observers.clear();
    bool handled = false;
    if (receiver) handled = receiver->sendEvent(kEventDragFinished, &finished);
    for (EventTarget* o : observers) o->sendObserverEvent(kEventDragFinished, &finished);
    return handled;
}

// Keeps the view's copy of the flag equal to this one. Switching off also ends the life of the
// token and object, so pointers from findInternalData are invalid unless someone else shares the
// object.
void DragDropManager::setDragInProgress(bool on) {
    s_bDragInProgress = on;
    COCOA::View::s_bDragInProgress = on;
    if (on) return;
    // The callback is taken out first and run last, when the state is already clean. It can
    // therefore start a new drag, whose own callback and object are not wiped afterwards.
    DragFinishedCallback fn = std::move(s_finished);
    s_finished = nullptr;
    s_bTokenLive = false;
    s_pInternalData.reset();
    s_pSourceWindow = nullptr;
    if (fn) fn();
}

// Answers only while a drag with an object runs and the pasteboard carries its token. sourceWindow
// is written on success alone, so the caller must give it a starting value.
DragDropData* DragDropManager::findInternalData(const ExchangeData& exchange, WindowBase** sourceWindow) {
    if (!s_bTokenLive || !s_bDragInProgress || !s_pInternalData) return nullptr;
    InternalClipBoardFormat format;
    if (!exchange.getFormat(format) || !format.hasToken() || format.getToken() != s_token) return nullptr;
    if (sourceWindow) *sourceWindow = s_pSourceWindow;
    return s_pInternalData.get();
}

}  // namespace ZT::UIA
