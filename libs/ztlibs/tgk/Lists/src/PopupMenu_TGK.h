#pragma once
// The look shared by every popup menu of the process. Set once by the framework's start-up on
// the main thread, read when menus draw.
#include <cstdint>

namespace ZT::TGK {

struct PopupMenuLook {
    uint32_t fontResourceId = 0;
    uint32_t background = 0;  // ARGB
    uint32_t selection = 0;
    uint32_t shadow = 0;
    uint32_t content = 0;
    bool useSelectionFont = false;
};

class PopupMenu {
public:
    using Look = PopupMenuLook;

    static void init(uint32_t fontResourceId, uint32_t background, uint32_t selection, uint32_t shadow,
                     uint32_t content, bool useSelectionFont);
    static const Look& getLook() { return s_look; }

private:
    static inline Look s_look;
};

}  // namespace ZT::TGK
