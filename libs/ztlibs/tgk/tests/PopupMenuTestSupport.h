#pragma once
// Shared by the self-drawn menu tests: a listener that records what a menu reports, the
// process-wide menu state reset around each test, and row positions.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "FormTestSupport.h"
#include "PopupMenu_TGK.h"

namespace ZT::TGK::TEST {

struct MenuListener : ControlListener {
    struct Notice {
        uint32_t id;
        uint32_t cause;
        int32_t index;
        PopupMenu* menu;
    };
    bool onControlEvent(uint32_t, uint32_t id, ControlEventData* data) override
    {
        Notice n{id, data != nullptr ? data->event : 0u, -1, nullptr};
        if (id == kListenerValue && data != nullptr) {
            const auto* chosen = static_cast<const PopupMenuEventData*>(data);
            n.index = chosen->index;
            n.menu = chosen->menu;
        }
        notices.push_back(n);
        if (hook)
            hook(id);
        return true;
    }
    std::vector<uint32_t> ids() const
    {
        std::vector<uint32_t> out;
        for (const Notice& n : notices)
            out.push_back(n.id);
        return out;
    }
    std::vector<Notice> notices;
    std::function<void(uint32_t)> hook;
};

// The menu look of a fresh process, and no cascade left open by anyone.
inline void resetMenuState()
{
    PopupMenu::closeCascade();
    PopupMenu::init(1, 0xFFB0B0B0, 0xFFFFFFFF, 0xFF0F0F0F, 0xFFF0F0F0, false);
}

// A point inside row index of an open menu (its own coordinates), given the row height.
inline GP::Point rowPoint(const PopupMenu& menu, int index, int rowHeight)
{
    int y = menu.getContentRect().top + menu.getScrollOffset().y;
    for (int i = 0; i < index; ++i) {
        const PopupMenu::Entry* e = menu.getEntry(i);
        y += e->separator && e->text.empty() ? 3 : rowHeight;
    }
    return GP::Point(menu.getContentRect().left, y + 1);
}

inline int addTextEntry(PopupMenu& menu, const std::string& text, int32_t value = -1)
{
    const int index = menu.addEntry();
    menu.getEntry(index)->text = text;
    menu.getEntry(index)->value = value;
    return index;
}

}  // namespace ZT::TGK::TEST
