#pragma once
// A keyboard layout (libxkbcommon) and the text fields of key events made from it: the
// character a key types with its modifiers, and the character it types with Shift only (the
// key's character, function keys as private-use characters).
#include <cstdint>
#include <string>

#include "NativeWindow_LINUX.h"

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace ZT::WINSYS {

class Keyboard {
public:
    Keyboard();
    ~Keyboard();
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    // A layout by name ("us", "fr"; variant optional) on the standard evdev rules. False when
    // the layout cannot be compiled; the previous one stays.
    bool loadLayout(const std::string& layout, const std::string& variant = "");
    // Takes over a compiled keymap (the X server's).
    void adoptKeymap(xkb_keymap* keymap);
    xkb_context* context() const { return m_pContext; }
    bool isLoaded() const { return m_pKeymap != nullptr; }
    // Counts the keymaps taken: tables built from the layout are stale when it moved on.
    uint32_t serial() const { return m_iSerial; }

    // What the key types in group `group` without modifiers; 0 when nothing.
    char32_t keyCharacter(uint32_t keyCode, uint32_t group = 0) const;
    // Fills characters and charactersIgnoringModifiers of a key event from its key code, its
    // ePlatformModifier flags and the layout group. A key that is a modifier gets neither.
    void fillKeyText(PlatformEvent& event, uint32_t group = 0) const;
    // The key's symbol without modifiers (an xkb keysym; 0 when none).
    uint32_t keysymOf(uint32_t keyCode) const { return keysym(keyCode, 0, 0, 0); }
    // True for Shift, Control, Alt, Super, Caps Lock and the like.
    bool isModifierKey(uint32_t keyCode) const;

private:
    uint32_t keysym(uint32_t keyCode, uint32_t mods, uint32_t locked, uint32_t group) const;

    xkb_context* m_pContext = nullptr;
    xkb_keymap* m_pKeymap = nullptr;
    xkb_state* m_pState = nullptr;
    uint32_t m_iSerial = 0;
    // Modifier masks of the keymap.
    uint32_t m_iShift = 0, m_iLock = 0, m_iControl = 0, m_iAlt = 0, m_iNumLock = 0, m_iSuper = 0;
};

// Event modifier flags from X11 modifier bits (Shift, Lock, Control, Mod1 Alt, Mod4 Super).
uint32_t platformFlagsFromX11State(uint32_t state);

}  // namespace ZT::WINSYS
