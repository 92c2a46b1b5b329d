#pragma once
// Event numbers of the platform UI layer. 100001 and up belong to the widget toolkit and the
// plug-in shell's application events.
#include <cstdint>

namespace ZT::UIA {

enum eEventId : uint32_t {
    kEventTimer = 2,

    kEventMouseButton = 1000,
    kEventMouseDrag = 1001,
    kEventMouseMove = 1002,
    kEventMouseWheel = 1003,
    kEventMouseEnter = 1004,
    kEventMouseLeave = 1005,
    kEventMouseRelative = 1006,

    kEventKeyDown = 1100,
    kEventKeyUp = 1101,
    kEventText = 1102,
    kEventModifiers = 1103,
    kEventMarkedText = 1104,
    kEventKeyCommand = 1105,

    kEventCommand = 1200,
    kEventCommandEnable = 1201,
    kEventMenuOpen = 1202,

    kEventDragOver = 1300,
    kEventDrop = 1301,
    kEventDragGetData = 1302,
    kEventDragLeave = 1303,
    kEventDragFinished = 1304,

    kEventMayQuit = 10002,
    kEventDisplaysChanged = 10005,

    kEventWindowCreated = 1000000,
    kEventWindowDestroyed = 1000001,
    kEventPaint = 1000002,
    kEventSizeChanged = 1000003,
    kEventOriginMoved = 1000004,
    kEventBecameMain = 1000005,
    kEventResignedMain = 1000006,
    kEventResignedKey = 1000007,
    kEventBecameKey = 1000008,
    kEventKeyFocusReleased = 1000009,
    kEventSizeLimits = 1000010,
    kEventIdealSize = 1000011,
    kEventMayClose = 1000012,
    kEventMayEscapeCancel = 1000014,
    kEventScaleChanged = 1000015,
};

// Reserved ranges.
constexpr uint32_t kEventRangeCommandFirst = 1200;
constexpr uint32_t kEventRangeCommandLast = 1299;
constexpr uint32_t kEventRangeWindowFirst = 1000000;
constexpr uint32_t kEventRangeWindowLast = 1000999;

// The 'quit' command of event 1200.
constexpr int32_t kCommandQuit = 0x71756974;

// Modifier bits of mouse and key records, and the high bits of a key code.
enum eModifier : uint32_t {
    kModCapsLock = 0x02000000,
    kModShift = 0x10000000,
    kModCommand = 0x20000000,
    kModControl = 0x40000000,
    kModOption = 0x80000000,
};
constexpr uint32_t kKeyCodeMask = 0x1FFFF;

enum eMouseButton : uint32_t { kMouseLeft = 1, kMouseRight = 2, kMouseMiddle = 4 };
enum eMouseButtonState : uint32_t { kMouseDown = 1, kMouseUp = 2, kMouseDoubleClick = 3 };

}  // namespace ZT::UIA
