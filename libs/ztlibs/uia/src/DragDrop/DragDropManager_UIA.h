#pragma once
// The state of the one drag of this layer in progress: the current target and effect, the
// source that wants 1304, the observers, the in-process object with its token and source
// window, and the registry of drag formats. Main thread; process-wide and unsynchronised.
#include <map>
#include <memory>
#include <set>
#include <string>

#include "ClipBoardFormat_UIA.h"
#include "DragDropDelegate_UIA.h"
#include "InternalClipBoardFormat_UIA.h"

namespace ZT::UIA {

class DragDropManager {
public:
    // A name seen before keeps its id; a new one gets the last id given plus one, counting
    // from the application's four-character signature.
    static uint32_t registerFormat(const char* name);

    static void DoDragAsync(const ClipBoardFormat& format, uint32_t effects, DragImagePtr image,
                            DragFinishedCallback finished);
    static void DoDragAsync(std::shared_ptr<DragDropData> data, uint32_t effects, WindowBase* window,
                            DragImagePtr image, DragFinishedCallback finished);
    static void DoDragAsyncWithCallback(EventTarget* source, const ClipBoardFormat& format, uint32_t effects,
                                        DragImagePtr image, DragFinishedCallback finished);
    static void DoDragAsyncWithCallback(EventTarget* source, std::shared_ptr<DragDropData> data, uint32_t effects,
                                        WindowBase* window, DragImagePtr image, DragFinishedCallback finished);

    // The view's dragging callbacks hand over here.
    static bool handleDragRequestEvent(WindowBase* window, DragDropRequestEventData* request, EventTarget* target);
    static bool handleDragReceiveEvent(DragDropReceiveEventData* drop);
    static bool handleDragLeavedEvent(DragDropLeavedEventData* leave);
    static bool handleDragFinishedEvent(uint32_t result);
    // Clearing it runs the finished callback once and releases the in-process object.
    static void setDragInProgress(bool on);
    static bool isDragInProgress() { return s_bDragInProgress; }

    // The live in-process object of a drag whose pasteboard holds exactly the live token, and
    // the window it started from; null otherwise.
    static DragDropData* findInternalData(const ExchangeData& exchange, WindowBase** sourceWindow = nullptr);

    // The default drag image: 16 x 8, transparent, a white frame without its corner pixels.
    static void makeDefaultDragImage(Picture& picture);

    // Tests: the state between drags.
    static EventTarget* getCurrentTarget() { return s_pCurrentTarget; }
    static uint32_t getCurrentEffect() { return s_iCurrentEffect; }
    static void reset();

private:
    static void finishAtOnce();
    static void refuseWhileDragging(EventTarget* source);

    static inline EventTarget* s_pCurrentTarget = nullptr;
    static inline uint32_t s_iCurrentEffect = 0;
    static inline EventTarget* s_pResultReceiver = nullptr;
    static inline std::set<EventTarget*> s_observers;
    static inline bool s_bDragInProgress = false;
    static inline std::shared_ptr<DragDropData> s_pInternalData;
    static inline WindowBase* s_pSourceWindow = nullptr;
    static inline InternalClipBoardFormat::Token s_token{};
    static inline bool s_bTokenLive = false;
    static inline DragFinishedCallback s_finished;
    static inline std::map<std::string, uint32_t> s_formats;
    static inline uint32_t s_iFormatCounter = 0;
    static inline bool s_bFormatCounterSet = false;
};

}  // namespace ZT::UIA
