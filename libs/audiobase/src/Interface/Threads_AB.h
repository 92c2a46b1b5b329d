#pragma once
#include <cstdint>

namespace ZT::AB {

// Which thread a call comes from.
enum eThread : uint32_t {
    eThreadHost = 0,  // the host's call, audio or main thread
    eThreadGUI = 1,   // the user interface (main) thread
    eThreadOther = 2,
};

enum eProcessMode : uint32_t {
    eProcessRealtime = 0,
    eProcessOffline = 1,
};

enum eParameterInfoChange : uint32_t {
    eParameterInfoAll = 0,
    eParameterInfoName = 1,
    eParameterInfoValue = 2,
};

}  // namespace ZT::AB
