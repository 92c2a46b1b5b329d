#pragma once
// Types of drag and drop: effects and results, the drag image, the objects an in-process drag
// carries, and the records of events 1300 (drag over), 1301 (drop), 1303 (leave) and 1304
// (finished). Main thread.
#include <cstdint>
#include <memory>
#include <vector>

#include "EventData_UIA.h"
#include "Picture_UIA.h"
#include "Point_GP.h"
#include "Rect_GP.h"

namespace ZT::UIA {

class ClipBoardFormat;
class ClipBoardFormatHandle;
class ExchangeData;

struct DragDropSupport {
    enum DropEffect : uint32_t {
        kDropEffectNone = 0,
        kDropEffectCopy = 1,
        kDropEffectMove = 2,
        kDropEffectLink = 4,
        kDropEffectObserved = 0x80000000u,  // on a drag-over record: only observers answered
    };
    enum DropResult : uint32_t {
        kDropResultOther = 0,
        kDropResultCopy = 1,
        kDropResultMove = 2,
        kDropResultLink = 4,
        kDropResultGeneric = 8,
        kDropResultNone = 0x40,  // ended without a drop
        kDropResultDelete = 0x80,
    };
    struct DragImage {
        Picture picture;
        GP::Point hotSpot;  // picture coordinates
    };
};

using DragDropFormat = uint32_t;

// Base of the objects an in-process drag carries.
class DragDropData {
public:
    explicit DragDropData(DragDropFormat format) : m_format(format) {}
    virtual ~DragDropData() = default;
    DragDropFormat getFormat() const { return m_format; }

private:
    DragDropFormat m_format;
};

struct DragEventData : EventData {
    Point32 point;  // view coordinates
    uint32_t modifiers = 0;  // the keys held now
    ExchangeData* pasteboard = nullptr;

    // Through the installed drag-and-drop delegate.
    bool getFormat(ClipBoardFormat& format) const;
    bool containsFormat(const ClipBoardFormatHandle& handle) const;
};

struct DragDropRequestEventData : DragEventData {
    uint32_t effect = 0;          // the target's answer
    uint32_t offeredEffects = 0;  // DropEffect bits the source allows
    std::vector<EventTarget*> observers;
    EventTarget* dropTarget = nullptr;
    GP::Rect highlightRect;  // window coordinates; a target may mark where the drop would go

    // The effect a target takes from effects (see DragDropManager); stores it as drop target.
    void setDropEffect(EventTarget* target, uint32_t effects);
    // The target watches the drag: listed once, and the effect gets the observed mark.
    void addObserver(EventTarget* target);
};

struct DragDropReceiveEventData : DragEventData {
    uint32_t effect = 0;  // agreed on the last drag-over
};

struct DragDropLeavedEventData : EventData {};

struct DragDropFinishedEventData : EventData {
    uint32_t result = 0;  // DropResult
};

}  // namespace ZT::UIA
