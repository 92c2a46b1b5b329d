/*
 * Translates between X key codes and the layer's key codes through three tables: key to code under
 * the current layout, key to US position, and code back to key. Both lookups first compare the
 * layout serial and rebuild the tables if it changed, so a layout switch takes effect at the next
 * lookup.
 */
#include "Keys_UIA.h"

#include <unicode/uchar.h>

#include "WindowSystem_LINUX.h"

namespace ZT::UIA::DETAIL {

namespace {

struct Entry {
    // Eight bits, so an entry cannot index past the 256 keys that lookups accept.
    uint8_t keyCode;  // X key code
    uint32_t code;
};

// Keys whose code does not depend on the layout, in insertion order.
constexpr Entry kFixed[] = {
    {9, kKeyEscape}, {22, kKeyBackspace}, {23, kKeyTab}, {36, kKeyReturn}, {119, kKeyDelete}, {110, kKeyHome},
    {115, kKeyEnd}, {112, kKeyPageUp}, {117, kKeyPageDown},
    {77, kKeyClear},  // the keypad's top-left key
    {106, 0x80002F}, {63, 0x80002A}, {82, 0x80002D}, {86, 0x80002B}, {91, 0x80002C}, {104, 0x800005},
    {125, 0x80003D}, {111, kKeyUp}, {116, kKeyDown}, {113, kKeyLeft}, {114, kKeyRight},
    {19, '0'}, {10, '1'}, {11, '2'}, {12, '3'}, {13, '4'}, {14, '5'}, {15, '6'}, {16, '7'}, {17, '8'}, {18, '9'},
    {90, 0x800030}, {87, 0x800031}, {88, 0x800032}, {89, 0x800033}, {83, 0x800034}, {84, 0x800035},
    {85, 0x800036}, {79, 0x800037}, {80, 0x800038}, {81, 0x800039},
    {67, 0x10001}, {68, 0x10002}, {69, 0x10003}, {70, 0x10004}, {71, 0x10005}, {72, 0x10006}, {73, 0x10007},
    {74, 0x10008}, {75, 0x10009}, {76, 0x1000A}, {95, 0x1000B}, {96, 0x1000C},
};

// The US meaning of the other positions.
constexpr Entry kScanOnly[] = {
    {38, 'A'}, {39, 'S'}, {40, 'D'}, {41, 'F'}, {43, 'H'}, {42, 'G'}, {52, 'Z'}, {53, 'X'}, {54, 'C'},
    {55, 'V'}, {56, 'B'}, {24, 'Q'}, {25, 'W'}, {26, 'E'}, {27, 'R'}, {29, 'Y'}, {28, 'T'}, {32, 'O'},
    {30, 'U'}, {31, 'I'}, {33, 'P'}, {46, 'L'}, {44, 'J'}, {45, 'K'}, {57, 'N'}, {58, 'M'},
    {94, '~'},  // the ISO key beside left Shift
    {21, '='}, {20, '-'}, {35, ']'}, {34, '['}, {48, '"'}, {47, ';'}, {51, '\\'}, {59, ','}, {61, '/'},
    {60, '.'}, {65, ' '},
};

}  // namespace

bool Keys::init() {
    if (s_bInit) return true;
    // A rebuild must start from zero, since the layout pass below skips positions that already
    // have a code.
    for (auto& v : s_VKeyToUIA) v = 0;
    for (auto& v : s_VKeyToUIAScan) v = 0;
    s_UIAToVKey.clear();
    for (const Entry& e : kFixed) {
        s_VKeyToUIA[e.keyCode] = e.code;
        s_VKeyToUIAScan[e.keyCode] = e.code;
        // emplace keeps the first key entered for a code, so fixed keys win over layout keys that
        // produce the same character.
        s_UIAToVKey.emplace(e.code, e.keyCode);
    }
    // Only the scan table gets these. On a French AZERTY layout, key 38 has scan 'A' but its
    // layout code is 'Q', and the reverse map must follow the layout.
    for (const Entry& e : kScanOnly) s_VKeyToUIAScan[e.keyCode] = e.code;

    // Characters of the layout for the remaining positions, capitalised locale-independently.
    WINSYS::IWindowSystem& ws = WINSYS::windowSystem();
    // X key codes start at 8.
    for (uint32_t k = 8; k < 256; ++k) {
        if (s_VKeyToUIA[k] != 0) continue;
        const char32_t c = ws.keyCharacter(k);
        // Keys without a printable character keep code 0 and stay out of the reverse map.
        if (c < 0x20 || c == 0x7F || c > 0x10FFFF) continue;
        const uint32_t upper = uint32_t(u_toupper(UChar32(c)));
        s_VKeyToUIA[k] = upper;
        s_UIAToVKey.emplace(upper, k);
    }
    // Read after the characters: asking for them may load the first layout.
    s_iLayoutSerial = ws.keyboardLayoutSerial();
    s_bInit = true;
    return true;
}

void Keys::followLayout() {
    if (s_bInit && WINSYS::windowSystem().keyboardLayoutSerial() != s_iLayoutSerial) {
        // init returns at once while the initialised flag is set, so it has to be cleared first.
        deInit();
        init();
    }
}

void Keys::deInit() {
    s_UIAToVKey.clear();
    s_bInit = false;
}

// Returns the layout's code and puts the US position in scan; 0 in either means that the key has
// none.
uint32_t Keys::macOSToUIA(uint32_t keyCode, uint32_t& scan) {
    followLayout();
    if (keyCode >= 256) {
        scan = 0;
        return 0;
    }
    scan = s_VKeyToUIAScan[keyCode];
    return s_VKeyToUIA[keyCode];
}

uint32_t Keys::uiaToKeyCode(uint32_t code) {
    followLayout();
    auto it = s_UIAToVKey.find(code);
    // All bits set marks a code that no key produces.
    return it == s_UIAToVKey.end() ? 0xFFFFFFFFu : it->second;
}

}  // namespace ZT::UIA::DETAIL
