#pragma once
// The cascading popup built from list levels: shown on a form manager's overlay, one level per
// open submenu on its embedded form, submenus opened after a delay in ticks, every level kept on
// screen, and the menu's own rectangle always the bounding box of its levels. Listeners hear of
// created (100101) and destroyed (100102) levels, highlighted (100103) and chosen (100001)
// entries. Levels closed while an event is being handled are deleted once it is done, so that
// listeners may close the menu or rebuild it from inside a notification. Main thread only.
#include <cstdint>
#include <list>
#include <vector>

#include "FormManager_TGK.h"
#include "MenuEntry_TGK.h"
#include "SubFormControl_TGK.h"

namespace ZT::TGK::DETAIL {
class ListControlDefImpl;
template <class List>
class MenuControl;
}

namespace ZT::TGK {

class PopupMenuControlBase : public SubFormControl {
public:
    using Path = std::list<int>;
    using Level = DETAIL::MenuControl<DETAIL::ListControlDefImpl>;

    static constexpr uint32_t kControlID = 0xFFFABC;
    enum : uint32_t { kLevelCreated = 100101, kLevelDestroyed = 100102, kEntryHighlighted = 100103, kEntryChosen = 100001 };

    struct ControlDataEventData : ControlEventData {
        const Path* path = nullptr;
        Level* level = nullptr;  // 100101 only
    };

    // Holds the deletion of closed levels back while an event runs through the menu.
    class DispatchGuard {
    public:
        explicit DispatchGuard(PopupMenuControlBase& menu) : m_menu(menu) { ++m_menu.m_iDispatchDepth; }
        ~DispatchGuard();
        DispatchGuard(const DispatchGuard&) = delete;
        DispatchGuard& operator=(const DispatchGuard&) = delete;

    private:
        PopupMenuControlBase& m_menu;
    };

    PopupMenuControlBase();
    ~PopupMenuControlBase() override;

    bool onEvent(uint32_t id, UIA::EventData* data) override;
    void onInit(Form* form) override;
    void onDestroy() override;

    virtual int getNumEntries(const Path& path) const = 0;
    virtual int32_t getMenuEntryType(const Path& path) const = 0;
    virtual DETAIL::MenuEntry* getMenuEntry(const Path& path) const = 0;
    virtual Level* createMenuControl(const Path& path, int firstIndex) = 0;
    virtual void onMenuEntrySelection(const Path& path);

    // Pops the root level up at a point of the overlay form.
    void popup(const GP::Point& point, FormManager* manager);
    void close();
    // Acts on the pending path: opens its submenu, or closes the levels deeper than its entry.
    void openSubMenu();
    // Places a level at a rectangle of the menu's coordinates, kept on the overlay form.
    void setControlPosition(Control* level, const GP::Rect& rect);
    // Closes every level with an id of count or more.
    void trimLevels(int count);

    bool isOpen() const { return m_iOpenLevels > 0; }
    int getOpenLevels() const { return m_iOpenLevels; }
    Level* getLevel(int id) const;
    FormManager* getFormManager() const { return m_pFormManager; }
    const Path& getPendingPath() const { return m_pendingPath; }
    void setPendingPath(const Path& path) { m_pendingPath = path; }
    int32_t getCountdown() const { return m_iCountdown; }
    void setCountdown(int32_t ticks) { m_iCountdown = ticks; }
    int32_t getSubMenuDelay() const { return m_iSubMenuDelay; }
    void setSubMenuDelay(int32_t ticks) { m_iSubMenuDelay = ticks; }
    GP::Point getSubMenuOffset() const { return m_subMenuOffset; }
    void setSubMenuOffset(const GP::Point& offset) { m_subMenuOffset = offset; }
    // Listener notice with a path (and the new level for 100101), stop at the first taker.
    bool notifyPath(uint32_t eventId, const Path& path, Level* level = nullptr);
    // Takes the mouse capture for the embedded form again (after a level's scroll bar let go).
    void takeCapture();

protected:
    // Subclasses call this whenever entries are removed, so that a choice in flight drops them.
    void contentChanged() { ++m_iContentGeneration; }

private:
    // Creates a level for the path, announces it and adds it with the next id, sized to fit.
    Level* addLevel(const Path& path);
    void closeLevels();
    // Makes the menu's rectangle the bounding box of its levels, nothing moving on screen.
    void fitToLevels();
    void flushRetired();
    GP::Point formSize() const;

    FormManager* m_pFormManager = nullptr;
    int m_iOpenLevels = 0;
    GP::Point m_subMenuOffset{-10, -10};
    Path m_pendingPath;
    int32_t m_iCountdown = -1;
    int32_t m_iSubMenuDelay = 10;
    int m_iDispatchDepth = 0;
    uint64_t m_iContentGeneration = 0;
    std::vector<Control*> m_retired;
};

}  // namespace ZT::TGK
