#pragma once
// Event records. Fields and their order are fixed; query records carry an answer preset by the
// sender that the handler overwrites.
#include "EventIds_UIA.h"
#include "EventTarget_UIA.h"

#include <cstdint>
#include <string>

namespace ZT::UIA {

class HMenu;
class DeviceContext;

struct Point32 {
    int32_t x = 0;
    int32_t y = 0;
};
struct Size32 {
    int32_t width = 0;
    int32_t height = 0;
};

struct TimerEventData : EventData {
    HEventTimer timer = nullptr;  // the subscription that fired
    int32_t interval = 0;         // ms, a multiple of the master period
};

struct MouseEventData : EventData {
    Point32 point;  // window content coordinates, y down
    uint32_t modifiers = 0;
};
struct MouseButtonEventData : MouseEventData {
    eMouseButton button = kMouseLeft;
    eMouseButtonState state = kMouseDown;
};
struct MouseMoveEventData : MouseEventData {
    double dx = 0.0;
    double dy = 0.0;
};
struct MouseWheelEventData : MouseEventData {
    int32_t delta = 0;  // 1000 per wheel step
    uint32_t axis = 0;  // 0 horizontal, 1 vertical
    static constexpr int32_t getDeltaUnit() { return 1000; }
};

struct KeyEventData : EventData {
    uint32_t key = 0;  // key code in the low 17 bits, modifier bits above
    uint32_t scanCode = 0;
};
struct KeyDownEventData : KeyEventData {
    bool firstPress = true;  // false for an auto-repeat
};
struct ModifierEventData : EventData {
    uint32_t modifiers = 0;
    uint32_t keyCode = 0;
};
struct TextEventData : EventData {
    std::string text;  // UTF-8
};
struct MarkedTextEventData : EventData {
    std::string text;
    uint64_t caret = 0;
};
struct KeyCommandEventData : EventData {
    uint32_t command = 0;
    uint32_t extendSelection = 0;
};

struct CommandEventData : EventData {
    int32_t command = 0;
    HMenu* menu = nullptr;  // filled for 1201 and 1202
};

struct BoolEventData : EventData {
    bool answer = true;
};

struct PaintEventData : EventData {
    DeviceContext* context = nullptr;
};
struct SizeEventData : EventData {
    int32_t unused = 0;
};
struct SizeLimitsEventData : EventData {
    uint32_t flags = 0;  // bit 0 minimum valid, bit 1 maximum valid
    Size32 minimum;
    Size32 maximum;
};
struct IdealSizeEventData : EventData {
    Size32 size;
};
struct ScaleEventData : EventData {
    float scale = 1.0f;
};

}  // namespace ZT::UIA
