#pragma once
// The process-wide display list, rebuilt one second after each display change the window
// system reports (then the application gets 10005), and the queries windows place themselves
// with. Main thread only.
#include <set>
#include <vector>

#include "Display_UIA.h"
#include "Point_GP.h"
#include "WindowSystem_LINUX.h"

namespace ZT::UIA {

class DisplayManager {
public:
    // First call: listens for display changes and builds the list. True when it is not empty.
    static bool init();
    static void deInit();
    static bool isInitialized() { return s_bInit; }
    // Rebuilds the list and the bounds now.
    static void onDisplayChange();

    static Display getNearestDisplayFromPoint(const GP::Point& p);
    // Moves rect (keeping its size) to the centre of the nearest display's visible area or frame.
    static Display centerRectOnNearestDisplay(GP::Rect& rect, bool visibleArea);
    static void detectVerticalLayout();

    static const std::vector<Display>& getDisplays() { return s_collDisplays; }
    static const GP::Rect& getDisplayBounds() { return s_rectDisplayBounds; }
    static bool isVerticalLayout() { return s_bVerticalDisplays; }
    static size_t pendingRebuilds() { return s_pendingTimers.size(); }

    // Reports that start a rebuild (moved, set main, set mode, add, enabled, disabled, mirror,
    // unmirror, desktop shape).
    static constexpr uint32_t kRebuildMask = 0x1F3C;

private:
    static void onReconfiguration(uint32_t flags);

    static inline std::vector<Display> s_collDisplays;
    static inline GP::Rect s_rectDisplayBounds{0, 0, 1, 1};
    static inline bool s_bVerticalDisplays = false;
    static inline bool s_bInit = false;
    static inline std::set<WINSYS::TaskId> s_pendingTimers;
};

}  // namespace ZT::UIA
