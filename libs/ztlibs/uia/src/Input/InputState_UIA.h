#pragma once
// Live modifier keys and mouse buttons, and the toolkit's modal-key-input switch.
#include <cstdint>

namespace ZT::UIA {

class InputState {
public:
    static bool getModalKeyInput() { return g_bModalKeyInput; }
    static void setModalKeyInput(bool on) { g_bModalKeyInput = on; }
    // Modifier bits of the keys held now.
    static uint32_t getSyncModifierKeys();
    // Buttons held now: 1 left, 2 right, 4 middle.
    static uint32_t getSyncMouseButtons();
    // Modifier bits of the layer from a platform event's modifier flags.
    static uint32_t convertModifiers(uint32_t platformFlags);

    static inline bool g_bModalKeyInput = false;
};

}  // namespace ZT::UIA
