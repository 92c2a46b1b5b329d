#pragma once
// Key tables: the layer's key code of each key position (X key code, evdev code + 8), and the
// position's "scan" code, its meaning on a US layout whatever the layout in use. Letters of
// the layout come from the window system's keyboard, and are read again when the user
// switches layouts while the program runs.
#include <cstdint>
#include <map>

namespace ZT::UIA {

// Key codes of keys without a character.
enum eKeyCode : uint32_t {
    kKeyEscape = 1,
    kKeyBackspace = 2,
    kKeyTab = 3,
    kKeyReturn = 5,
    kKeyInsert = 8,
    kKeyDelete = 9,
    kKeyHome = 10,
    kKeyEnd = 11,
    kKeyPageUp = 12,
    kKeyPageDown = 13,
    kKeyUp = 14,
    kKeyDown = 15,
    kKeyLeft = 16,
    kKeyRight = 17,
    kKeyClear = 18,
    kKeyF1 = 0x10001,  // to F12 0x1000C
    kKeyKeypad = 0x800000,
};

namespace DETAIL {

class Keys {
public:
    // Fills the tables once (later calls do nothing); true.
    static bool init();
    // Clears the tables (library shut-down); the next init reads the layout again.
    static void deInit();
    // The code and scan code of a key position below 256; 0 for others.
    static uint32_t macOSToUIA(uint32_t keyCode, uint32_t& scan);
    // The first key position that gives a code, or 0xFFFFFFFF.
    static uint32_t uiaToKeyCode(uint32_t code);

    static inline uint32_t s_VKeyToUIA[256] = {};
    static inline uint32_t s_VKeyToUIAScan[256] = {};
    static inline std::map<uint32_t, uint32_t> s_UIAToVKey;
    static inline bool s_bInit = false;
    // The window system's layout serial the tables were read under.
    static inline uint32_t s_iLayoutSerial = 0;

private:
    // Reads the tables again when the layout changed since init.
    static void followLayout();
};

}  // namespace DETAIL
}  // namespace ZT::UIA
