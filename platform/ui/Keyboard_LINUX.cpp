/*
 * Turns X key codes, modifier flags and a layout group into keysyms and characters through one xkb
 * state. A keymap enters through adoptKeymap, directly or by way of loadLayout, and the modifier
 * masks are looked up there once per keymap. keysym and keyCharacter overwrite the whole state
 * before reading it, so the const methods still change shared data. Without a state, lookups give
 * 0 and fillKeyText leaves both texts empty.
 */
#include "Keyboard_LINUX.h"

#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

namespace ZT::WINSYS {

namespace {

// Characters of keys that type no text, as key events report them.
char32_t functionCharacter(xkb_keysym_t sym) {
    switch (sym) {
    case XKB_KEY_Up: return kCharUp;
    case XKB_KEY_Down: return kCharDown;
    case XKB_KEY_Left: return kCharLeft;
    case XKB_KEY_Right: return kCharRight;
    case XKB_KEY_Insert: return kCharInsert;
    case XKB_KEY_Delete: return kCharDelete;
    case XKB_KEY_Home: return kCharHome;
    case XKB_KEY_End: return kCharEnd;
    case XKB_KEY_Page_Up: return kCharPageUp;
    case XKB_KEY_Page_Down: return kCharPageDown;
    case XKB_KEY_Clear: return kCharClear;
    case XKB_KEY_BackSpace: return 127;
    case XKB_KEY_Tab: return 9;
    case XKB_KEY_ISO_Left_Tab: return 25;  // back-tab
    case XKB_KEY_Return: return 13;
    case XKB_KEY_KP_Enter: return 3;
    case XKB_KEY_Escape: return 27;
    default: break;
    }
    // The F keysyms are contiguous, so F5 gives 0xF704 + 4 = 0xF708 and F35 gives 0xF726, just
    // below kCharInsert.
    if (sym >= XKB_KEY_F1 && sym <= XKB_KEY_F35) return kCharF1 + (sym - XKB_KEY_F1);
    return 0;
}

}  // namespace

// State 0x05, Shift with Control, gives kPlatformShift | kPlatformCommand, 0x120000; bits not
// tested here are dropped.
uint32_t platformFlagsFromX11State(uint32_t state) {
    uint32_t flags = 0;
    if (state & 0x01) flags |= kPlatformShift;
    if (state & 0x02) flags |= kPlatformCapsLock;
    if (state & 0x04) flags |= kPlatformCommand;
    if (state & 0x08) flags |= kPlatformOption;
    if (state & 0x40) flags |= kPlatformControl;
    return flags;
}

Keyboard::Keyboard() : m_pContext(xkb_context_new(XKB_CONTEXT_NO_FLAGS)) {}

Keyboard::~Keyboard() {
    if (m_pState) xkb_state_unref(m_pState);
    if (m_pKeymap) xkb_keymap_unref(m_pKeymap);
    if (m_pContext) xkb_context_unref(m_pContext);
}

bool Keyboard::loadLayout(const std::string& layout, const std::string& variant) {
    if (!m_pContext) return false;
    xkb_rule_names names{};
    names.rules = "evdev";
    names.model = "pc105";
    names.layout = layout.c_str();
    names.variant = variant.empty() ? nullptr : variant.c_str();
    xkb_keymap* keymap = xkb_keymap_new_from_names(m_pContext, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap) return false;
    adoptKeymap(keymap);
    return true;
}

// Takes the caller's reference to the keymap, which is released when the next one arrives or in
// the destructor.
void Keyboard::adoptKeymap(xkb_keymap* keymap) {
    if (!keymap) return;
    if (m_pState) xkb_state_unref(m_pState);
    if (m_pKeymap) xkb_keymap_unref(m_pKeymap);
    m_pKeymap = keymap;
    m_pState = xkb_state_new(keymap);
    ++m_iSerial;
    auto mask = [keymap](const char* name) -> uint32_t {
        const xkb_mod_index_t i = xkb_keymap_mod_get_index(keymap, name);
        // A modifier the keymap lacks gets mask 0, so or-ing it in changes nothing; index 2 gives
        // mask 4.
        return i == XKB_MOD_INVALID ? 0 : 1u << i;
    };
    m_iShift = mask(XKB_MOD_NAME_SHIFT);
    m_iLock = mask(XKB_MOD_NAME_CAPS);
    m_iControl = mask(XKB_MOD_NAME_CTRL);
    m_iAlt = mask(XKB_MOD_NAME_ALT);
    m_iNumLock = mask(XKB_MOD_NAME_NUM);
    m_iSuper = mask(XKB_MOD_NAME_LOGO);
}

uint32_t Keyboard::keysym(uint32_t keyCode, uint32_t mods, uint32_t locked, uint32_t group) const {
    if (!m_pState) return XKB_KEY_NoSymbol;
    xkb_state_update_mask(m_pState, mods, 0, locked, 0, 0, group);
    return xkb_state_key_get_one_sym(m_pState, keyCode);
}

// Arrow keys give 0 here, since functionCharacter is not consulted.
char32_t Keyboard::keyCharacter(uint32_t keyCode, uint32_t group) const {
    if (!m_pState) return 0;
    xkb_state_update_mask(m_pState, 0, 0, 0, 0, 0, group);
    return xkb_state_key_get_utf32(m_pState, keyCode);
}

bool Keyboard::isModifierKey(uint32_t keyCode) const {
    const xkb_keysym_t sym = keysym(keyCode, 0, 0, 0);
    // The level 3 and level 5 shifts lie outside the run from Shift_L to Hyper_R, so they are
    // named separately.
    return (sym >= XKB_KEY_Shift_L && sym <= XKB_KEY_Hyper_R) || sym == XKB_KEY_ISO_Level3_Shift ||
           sym == XKB_KEY_ISO_Level5_Shift || sym == XKB_KEY_Num_Lock || sym == XKB_KEY_Mode_switch;
}

void Keyboard::fillKeyText(PlatformEvent& event, uint32_t group) const {
    event.characters.clear();
    event.charactersIgnoringModifiers.clear();
    // The texts are cleared before this return, so a reused event keeps no old text for a modifier
    // key.
    if (!m_pState || isModifierKey(event.keyCode)) return;
    const uint32_t f = event.modifierFlags;
    const uint32_t shift = (f & kPlatformShift) ? m_iShift : 0;
    // Caps Lock counts for the typed text only: with it on, the A key of a US layout still reports
    // a in charactersIgnoringModifiers.
    const uint32_t caps = (f & kPlatformCapsLock) ? m_iLock : 0;

    // The key's character: Shift only, Num Lock on so that keypad keys give their digits.
    const xkb_keysym_t plain = keysym(event.keyCode, shift, m_iNumLock, group);
    // The table goes first because xkb would turn BackSpace into 8 and keypad Enter into 13, where
    // events carry 127 and 3.
    char32_t c = functionCharacter(plain);
    if (c == 0) c = xkb_keysym_to_utf32(plain);
    if (c != 0) event.charactersIgnoringModifiers.push_back(c);

    // What it types: every modifier that is held.
    uint32_t mods = shift;
    if (f & kPlatformCommand) mods |= m_iControl;
    if (f & kPlatformOption) mods |= m_iAlt;
    if (f & kPlatformControl) mods |= m_iSuper;
    const xkb_keysym_t typed = keysym(event.keyCode, mods, caps | m_iNumLock, group);
    char32_t t = functionCharacter(typed);
    // Reads the state that the keysym call above left behind, so no other lookup may come between.
    // xkb applies Control here: Control+C gives U+0003 while charactersIgnoringModifiers holds c.
    if (t == 0) t = xkb_state_key_get_utf32(m_pState, event.keyCode);
    if (t != 0) event.characters.push_back(t);
}

}  // namespace ZT::WINSYS
