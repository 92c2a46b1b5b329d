/*
 * Drives the static MenuBridge functions directly on a small PlatformMenu tree and checks what
 * reaches an EventTarget. The fixture builds a root menu with one submenu, and a test first binds
 * the recording target to one of the two menus, then simulates a click, a validation or an
 * opening. Results are read back from the target's record, from the return value and from the
 * item's enabled flag.
 */
#include "EventData_UIA.h"
#include "Menu_UIA.h"
#include "PlatformMenu_LINUX.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace ZT::UIA;
using ZT::WINSYS::PlatformMenu;

namespace {

// Records an event before deciding how to answer it, so a test can also see events that are then
// reported as unhandled.
class MenuTarget : public EventTarget {
public:
    struct Seen {
        uint32_t id;
        int32_t command;
        bool hasMenu;
    };
    bool onEvent(uint32_t id, EventData* data) override {
        // The cast is unchecked: this target may only be sent events whose data is a
        // CommandEventData.
        auto* c = static_cast<CommandEventData*>(data);
        seen.push_back({id, c->command, c->menu != nullptr});
        if (id == kEventCommandEnable) {
            if (answer < 0) return false;
            // Answer 2 skips this call but still returns true, which leaves the item's state as it
            // was.
            if (answer < 2) c->menu->setItemEnabledId(c->command, answer == 1);
            return true;
        }
        return handleAll;
    }
    int answer = -1;  // -1 unhandled, 0 disable, 1 enable, 2 handled without touching
    bool handleAll = true;
    std::vector<Seen> seen;
};

struct MenuFixture : ::testing::Test {
    MenuFixture() {
        root.addItem("Open", 10);
        root.addItem("Separator", 0);
        // The submenu is handed over as a unique_ptr, so sub and subItem are borrowed pointers
        // into the tree.
        sub = root.addItem("More", 0)->setSubmenu(std::make_unique<PlatformMenu>());
        subItem = sub->addItem("Deep", 77);
    }
    PlatformMenu root;
    PlatformMenu* sub = nullptr;
    ZT::WINSYS::PlatformMenuItem* subItem = nullptr;
    MenuTarget target;
};

TEST_F(MenuFixture, ClickOnSubmenuItemClimbsToTheParentsTarget) {
    MenuBridge::setEventTarget(&root, &target);
    MenuBridge::onItemClicked(subItem);
    ASSERT_EQ(target.seen.size(), 1u);
    EXPECT_EQ(target.seen[0].id, uint32_t(kEventCommand));
    EXPECT_EQ(target.seen[0].command, 77);
    EXPECT_FALSE(target.seen[0].hasMenu);  // not filled for 1200
}

TEST_F(MenuFixture, ClickOnUntaggedItemSendsNothing) {
    MenuBridge::setEventTarget(&root, &target);
    // Both "Separator" and "More" carry tag 0; whichever one the lookup returns, a click on it has
    // to stay silent.
    MenuBridge::onItemClicked(root.itemWithTag(0));
    EXPECT_TRUE(target.seen.empty());
}

TEST_F(MenuFixture, ValidationFollowsWhatTheHandlerLeftInTheMenu) {
    MenuBridge::setEventTarget(&root, &target);
    struct Case {
        int answer;
        bool before;
        bool expected;
    };
    // An unhandled event (-1) enables even a disabled item, while answer 2 keeps whatever was
    // there before. In the first three cases the state before is the opposite of the expected one,
    // so a leftover value cannot pass.
    const Case cases[] = {{-1, false, true}, {0, true, false}, {1, false, true},
                          {2, true, true},   {2, false, false}};
    for (const Case& c : cases) {
        auto* item = root.itemWithTag(10);
        item->enabled = c.before;
        target.answer = c.answer;
        target.seen.clear();
        EXPECT_EQ(MenuBridge::validateMenuItem(item), c.expected) << c.answer << " " << c.before;
        // Validation also writes its result back to the item, not just to the caller.
        EXPECT_EQ(item->enabled, c.expected);
        ASSERT_EQ(target.seen.size(), 1u);
        EXPECT_EQ(target.seen[0].id, uint32_t(kEventCommandEnable));
        EXPECT_TRUE(target.seen[0].hasMenu);
    }
}

TEST_F(MenuFixture, UntaggedItemsAndMenusWithoutTargetValidateAsEnabled) {
    // Has to run before the target is set, because the fixture's menus start without one.
    EXPECT_TRUE(MenuBridge::validateMenuItem(subItem));  // no target anywhere in the chain
    MenuBridge::setEventTarget(&root, &target);
    EXPECT_TRUE(MenuBridge::validateMenuItem(root.itemWithTag(0)));
    EXPECT_TRUE(target.seen.empty());
    EXPECT_FALSE(MenuBridge::processUIAEvent(nullptr, kEventCommand, nullptr));
}

TEST_F(MenuFixture, OpeningSendsMenuOpenWithMinusOne) {
    MenuBridge::setEventTarget(sub, &target);
    MenuBridge::menuWillOpen(sub);
    ASSERT_EQ(target.seen.size(), 1u);
    EXPECT_EQ(target.seen[0].id, uint32_t(kEventMenuOpen));
    EXPECT_EQ(target.seen[0].command, -1);
}

TEST_F(MenuFixture, ItemEnabledStateOfMissingTagIsFalse) {
    HMenu menu(&root);
    EXPECT_TRUE(menu.getItemEnabledId(10));
    EXPECT_FALSE(menu.getItemEnabledId(12345));
    EXPECT_FALSE(HMenu().getItemEnabledId(10));
}

}  // namespace
