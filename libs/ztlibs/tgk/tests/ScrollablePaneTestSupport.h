#pragma once
// A pane over a rectangle of its own, with a content size the test sets and counters for the
// owner services it asks for.
#include <vector>

#include "ScrollablePane_TGK.h"

namespace ZT::TGK::TEST {

// The pane keeps a reference to its owner's rectangle, so the rectangle lives in a base that is
// made before the pane.
struct PaneRect {
    GP::Rect rect;
};

class TestPane final : public PaneRect, public DETAIL::ScrollablePane {
public:
    TestPane(const GP::Rect& r, int cw, int ch) : PaneRect{r}, ScrollablePane(rect), contentW(cw), contentH(ch) {}

    void setMouseCapture() override { captured = true; }
    bool hasMouseCapture() const override { return captured; }
    bool releaseMouseCapture() override
    {
        captured = false;
        return true;
    }
    void setTimer(unsigned int id, unsigned int) override { timers.push_back(id); }
    void deleteTimer(unsigned int id) override
    {
        for (auto it = timers.begin(); it != timers.end(); ++it)
            if (*it == id) {
                timers.erase(it);
                break;
            }
    }
    void getTotalSize(int& w, int& h) const override
    {
        w = contentW;
        h = contentH;
    }
    void invalidateScrollablePane() override { ++invalidations; }
    bool setPanelItemPictureID(DETAIL::PanelItem& item, unsigned int id) override
    {
        item.getPictureRef().assignID(id);
        return false;
    }

    int contentW = 0;
    int contentH = 0;
    bool captured = false;
    int invalidations = 0;
    std::vector<unsigned int> timers;
};

}  // namespace ZT::TGK::TEST
