#pragma once
// Application events of the plug-in shell and their records.
#include <cstdint>

#include "AEffect_VST2.h"
#include "EventTarget_UIA.h"

namespace ZT::EFK::APP {

class PlugIn;

enum eAppEvent : uint32_t {
    kEventCreateEditor = 101001,
    kEventCreatePlugIn = 110001,
    kEventDestroyPlugIn = 110002,
};

// Record of kEventCreatePlugIn: what the host asked for, and the created plug-in (null until
// the application fills it).
struct CreatePlugInEventData : ZT::UIA::EventData {
    audioMasterCallback hostCallback = nullptr;
    uint32_t uniqueId = 0;
    uint32_t numInputs = 0;
    uint32_t numOutputs = 0;
    PlugIn* plugIn = nullptr;
};

}  // namespace ZT::EFK::APP
