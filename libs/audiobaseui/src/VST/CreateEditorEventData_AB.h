#pragma once
// The application event an adapter sends to have the editor of an instance made, and its record.
#include <cstdint>

#include "EventTarget_UIA.h"

namespace ZT::AB {

class Editor;
class IInstrument;

constexpr uint32_t kEventCreateEditor = 101001;

// The application fills editor (owned by the caller from then on) and answers handled.
struct CreateEditorEventData : UIA::EventData {
    IInstrument* instrument = nullptr;
    Editor* editor = nullptr;
};

}  // namespace ZT::AB
