#pragma once
// Application events of the Audio Unit build and their records: creating and destroying a
// plug-in instance, and creating an instance's editor.
#include <cstdint>

#include "AUComponent_COREAUDIO.h"
#include "EventTarget_UIA.h"

namespace ZT::AB {
class IInstrument;
class EditorUIA;
}  // namespace ZT::AB

namespace ZT::AU {

enum eAppEvent : uint32_t {
    kEventCreateEditor = 101001,
    kEventCreateInstance = 110001,
    kEventDestroyInstance = 110002,
};

// kEventCreateInstance: the instance comes back as its Audio Unit base, which is also the start
// of the object.
struct InstanceCreateData : ZT::UIA::EventData {
    void* instance = nullptr;
    AudioComponentInstance componentInstance = nullptr;
    uint32_t type = 0;
    uint32_t subtype = 0;
    bool constructInPlace = false;
    void* storage = nullptr;
};

// kEventDestroyInstance: delete set, the object is destroyed and freed; clear, destroyed in
// place (its storage belongs to the caller).
struct InstanceDestroyData : ZT::UIA::EventData {
    void* instance = nullptr;
    bool deleteInstance = false;
};

struct EditorCreateData : ZT::UIA::EventData {
    ZT::AB::IInstrument* instrument = nullptr;
    ZT::AB::EditorUIA* editor = nullptr;
};

// Size in bytes of the product's plug-in object; 0 until the application is constructed.
inline unsigned s_uSizeOfPlugInClass = 0;

}  // namespace ZT::AU
