/*
 * Turns the window system's display reports into a sorted list with overall bounds, and answers
 * placement queries from it. init builds the list at once and installs the change handler; later
 * reports go through onReconfiguration, which schedules a delayed rebuild and then tells the
 * application. All state is static, and deInit cancels the rebuilds still waiting so that none
 * runs afterwards.
 */
#include "DisplayManager_UIA.h"

#include <algorithm>

#include "Application_UIA.h"
#include "EventIds_UIA.h"

namespace ZT::UIA {

namespace {
GP::Rect toRect(const WINSYS::SurfaceRect& r) { return {r.left, r.top, r.right, r.bottom}; }
}  // namespace

bool DisplayManager::init() {
    if (!s_bInit) {
        s_bInit = true;
        WINSYS::windowSystem().setDisplayChangeHandler([](uint32_t flags) { onReconfiguration(flags); });
        onDisplayChange();
    }
    return !s_collDisplays.empty();
}

void DisplayManager::deInit() {
    if (!s_bInit) return;
    s_bInit = false;
    s_collDisplays.clear();
    s_rectDisplayBounds = {0, 0, 1, 1};
    WINSYS::IWindowSystem& ws = WINSYS::windowSystem();
    ws.setDisplayChangeHandler(nullptr);
    for (WINSYS::TaskId id : s_pendingTimers) ws.cancel(id);
    s_pendingTimers.clear();
}

void DisplayManager::onReconfiguration(uint32_t flags) {
    if ((flags & kRebuildMask) == 0) return;
    // Each qualifying report gets its own rebuild; none are merged.
    auto id = std::make_shared<WINSYS::TaskId>(0);
    *id = WINSYS::windowSystem().postAfter(1000000, [id] {
        s_pendingTimers.erase(*id);
        onDisplayChange();
        if (Application* app = Application::getApplication()) {
            EventData none;
            app->sendEvent(kEventDisplaysChanged, &none);
        }
    });
    s_pendingTimers.insert(*id);
}

void DisplayManager::onDisplayChange() {
    s_collDisplays.clear();
    // The bounds grow from this unit rectangle, so they contain the origin even when no display
    // does.
    s_rectDisplayBounds = {0, 0, 1, 1};
    for (const WINSYS::DisplayInfo& d : WINSYS::windowSystem().displays()) {
        Display rec{toRect(d.frame), toRect(d.visible), std::abs(d.scale - 1.0f) > 0.001f, true};
        s_collDisplays.push_back(rec);
        GP::Rect& b = s_rectDisplayBounds;
        b = {std::min(b.left, rec.frame.left), std::min(b.top, rec.frame.top), std::max(b.right, rec.frame.right),
             std::max(b.bottom, rec.frame.bottom)};
    }
    detectVerticalLayout();
    std::sort(s_collDisplays.begin(), s_collDisplays.end(), Display::tSorter{s_bVerticalDisplays});
}

// Compares each display with the centre of the one before it in the list. Two displays both
// spanning 0 to 1920 are stacked, as 960 lies inside the second; one spanning 1920 to 3840 after
// the first is not.
void DisplayManager::detectVerticalLayout() {
    s_bVerticalDisplays = false;
    int32_t centre = -1;
    for (const Display& d : s_collDisplays) {
        if (d.frame.left <= centre && centre <= d.frame.right) {
            s_bVerticalDisplays = true;
            return;
        }
        centre = d.frame.left + ((d.frame.right - d.frame.left) >> 1);
    }
}

// A display containing the point wins, with right and bottom edges excluded. Otherwise only the
// layout's main axis counts: with displays at 0 to 1920 and 1920 to 3840, the point (2000, -50)
// gets the second, x = 4000 the last and x = -10 the first.
Display DisplayManager::getNearestDisplayFromPoint(const GP::Point& p) {
    if (s_collDisplays.empty()) onDisplayChange();
    if (s_collDisplays.empty()) return Display{};
    for (const Display& d : s_collDisplays) {
        if (!d.frame.isEmpty() && d.frame.left <= p.x && p.x < d.frame.right && d.frame.top <= p.y &&
            p.y < d.frame.bottom) {
            if (d.valid) return d;
            break;
        }
    }
    const Display& last = s_collDisplays.back();
    if (!s_bVerticalDisplays) {
        for (const Display& d : s_collDisplays)
            if (d.frame.left <= p.x && p.x <= d.frame.right) return d;
        return p.x > last.visible.right ? last : s_collDisplays.front();
    }
    for (const Display& d : s_collDisplays)
        if (d.frame.top <= p.y && p.y <= d.frame.bottom) return d;
    return p.y > last.visible.bottom ? last : s_collDisplays.front();
}

// A 400 by 300 rect on a visible area from (0, 25) to (1920, 1080) moves to left 960 - 200 = 760
// and top 25 + 527 - 150 = 402.
Display DisplayManager::centerRectOnNearestDisplay(GP::Rect& rect, bool visibleArea) {
    const int32_t w = rect.right - rect.left;
    const int32_t h = rect.bottom - rect.top;
    const GP::Point centre(rect.left + (w >> 1), rect.top + (h >> 1));
    const Display d = getNearestDisplayFromPoint(centre);
    const GP::Rect& a = visibleArea ? d.visible : d.frame;
    const int32_t left = a.left + ((a.right - a.left) >> 1) - (w >> 1);
    const int32_t top = a.top + ((a.bottom - a.top) >> 1) - (h >> 1);
    rect = {left, top, left + w, top + h};
    return d;
}

}  // namespace ZT::UIA
