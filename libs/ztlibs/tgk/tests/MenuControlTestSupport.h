#pragma once
// The list-based popup on a form manager's overlay: a 300 x 200 form, a resource manager
// without fonts or pictures, and a listener that records the menu's notices with their paths.
#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <set>
#include <vector>

#include "EasyPopupMenuControl_TGK.h"
#include "FormManager_TGK.h"
#include "FormTestSupport.h"
#include "Keys_UIA.h"
#include "ResourceManager_TGK.h"
#include "StandardMenuControl_TGK.h"

namespace ZT::TGK::TEST {

using Path = std::list<int>;
using Level = PopupMenuControlBase::Level;

struct PathListener : ControlListener {
    bool onControlEvent(uint32_t, uint32_t id, ControlEventData* data) override
    {
        const auto* d = static_cast<const PopupMenuControlBase::ControlDataEventData*>(data);
        const bool withPath = d != nullptr && pathIds.count(id) != 0 && d->path != nullptr;
        notices.emplace_back(id, withPath ? *d->path : Path());
        if (hook)
            hook(id, notices.back().second);
        return false;
    }
    std::vector<Path> pathsOf(uint32_t id) const
    {
        std::vector<Path> out;
        for (const auto& n : notices)
            if (n.first == id)
                out.push_back(n.second);
        return out;
    }
    std::vector<std::pair<uint32_t, Path>> notices;
    std::function<void(uint32_t, const Path&)> hook;
    // The events whose data carries a path.
    std::set<uint32_t> pathIds{100001, 100101, 100102, 100103};
};

class MenuControlTest : public ToolkitTest {
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        form.setResourceManager(&rm);
        form.resize(GP::Point(300, 200));
        form.init();
        manager.addForm(&form, true);
        manager.getOverlayForm().setResourceManager(&rm);
        menu = std::make_unique<EasyPopupMenuControl>();
        menu->addEventListener(&listener);
    }
    void TearDown() override
    {
        menu->removeEventListener(&listener);
        menu.reset();
        manager.hideOverlayControl();
        manager.removeForm(&form);
        ToolkitTest::TearDown();
    }
    // Root: "one", a submenu "sub" (children "s0", "s1"), a separator, a disabled "off",
    // a check box "chk" and "last".
    void fillStandard()
    {
        menu->addEntry(Path(), "one", "", 1);
        const Path sub = menu->addSubMenu(Path(), "sub", 2);
        menu->addEntry(sub, "s0", "", 20);
        menu->addEntry(sub, "s1", "", 21);
        menu->appendEntry(Path(), new DETAIL::SeparatorMenuEntry());
        menu->addEntry(Path(), "off", "", 4);
        menu->getMenuEntry(Path{3})->m_bEnabled = false;
        menu->addCheckboxEntry(Path(), "chk", false, 5);
        menu->addEntry(Path(), "last", "", 6);
    }
    Level* level(int id) const { return menu->getLevel(id); }
    // Overlay coordinates of a point 2 pixels inside a row of a level.
    GP::Point rowPoint(int levelId, int row) const
    {
        Level* l = level(levelId);
        const GP::Point lt = l->getCellLeftTop(row, 0);
        const GP::Point o = l->getOrigin();
        return GP::Point(menu->getPosition().left + l->getPosition().left + lt.x + o.x + 2,
                         menu->getPosition().top + l->getPosition().top + lt.y + o.y + 1);
    }
    GP::Rect levelRect(int levelId) const
    {
        GP::Rect r = level(levelId)->getPosition();
        const GP::Rect& m = menu->getPosition();
        return GP::Rect(r.left + m.left, r.top + m.top, r.right + m.left, r.bottom + m.top);
    }
    bool mouse(GP::Point p, UIA::eMouseButtonState state)
    {
        auto d = press(p.x, p.y, UIA::kMouseLeft, state);
        return manager.sendEvent(UIA::kEventMouseButton, &d);
    }
    bool moveMouse(GP::Point p)
    {
        auto d = moveTo(p.x, p.y);
        return manager.sendEvent(UIA::kEventMouseMove, &d);
    }
    bool key(uint32_t code)
    {
        UIA::KeyDownEventData d;
        d.key = code;
        return manager.sendEvent(UIA::kEventKeyDown, &d);
    }
    void tick(int n)
    {
        for (int i = 0; i < n; ++i)
            manager.getOverlayForm().sendEvent(UIA::kEventTimer, nullptr);
    }
    // Hovering starts once the pointer has moved in the level: a first move, then one 6 pixels on.
    void hover(int levelId, int row)
    {
        const GP::Point p = rowPoint(levelId, row);
        moveMouse(GP::Point(p.x + 6, p.y));
        moveMouse(p);
    }
    // The menu's rectangle is the bounding box of its levels.
    void expectMenuEnclosesLevels() const
    {
        GP::Rect box = levelRect(0);
        for (int i = 1; i < menu->getOpenLevels(); ++i) {
            const GP::Rect r = levelRect(i);
            box = GP::Rect(std::min(box.left, r.left), std::min(box.top, r.top), std::max(box.right, r.right),
                           std::max(box.bottom, r.bottom));
        }
        EXPECT_EQ(menu->getPosition(), box);
    }

    ResourceManager rm;
    Form form;
    FormManager manager;
    PathListener listener;
    std::unique_ptr<EasyPopupMenuControl> menu;
};

}  // namespace ZT::TGK::TEST
