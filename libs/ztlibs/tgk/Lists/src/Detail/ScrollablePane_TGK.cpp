/*
 * Works out scroll bar geometry for a widget and paints the result. Settings arrive through the
 * constructor, applyStaticDefaultSetup, read or the setters; recalcLayout turns them, the owner's
 * rectangle and the content size into track, button, corner and work area rectangles, then ends in
 * recalcScrollbarHandles, which places the handles from the scroll origin. drawScrollablePane
 * paints from those stored rectangles without laying anything out, so a geometry change needs
 * recalcLayout first. Bar thickness has no field of its own: applyBarWidth puts it into the track
 * rectangles, and the layout, the init code and write read it back from there.
 */
#include "ScrollablePane_TGK.h"

#include <algorithm>
#include <limits>

#include "ResourceEntry_TGK.h"
#include "ResourceManager_TGK.h"

namespace ZT::TGK::DETAIL {

namespace {

// Record values are outside input: the geometry is done in 64 bits and stored saturated.
int32_t sat(int64_t v)
{
    return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}
// Widened before subtracting: left -2,000,000,000 and right 2,000,000,000 give 4,000,000,000,
// which a 32-bit difference could not hold. An inverted rectangle gives a negative length.
int64_t width(const GP::Rect& r) { return int64_t(r.right) - r.left; }
int64_t height(const GP::Rect& r) { return int64_t(r.bottom) - r.top; }
// The far edges are summed in 64 bits before saturating, so close to the 32-bit limits the stored
// rectangle can be smaller than w by h.
GP::Rect makeRect(int64_t l, int64_t t, int64_t w, int64_t h) { return GP::Rect(sat(l), sat(t), sat(l + w), sat(t + h)); }
// Rectangles that do not meet give an inverted result, with left beyond right or top beyond
// bottom. Callers therefore test isEmpty before they draw with it.
GP::Rect intersect(const GP::Rect& a, const GP::Rect& b)
{
    return GP::Rect(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                    std::min(a.bottom, b.bottom));
}
// What can be drawn of the picture, in drawing coordinates.
GP::Rect drawable(const UIA::Picture& picture)
{
    const GP::Point o = picture.getOrigin();
    // The origin is subtracted to get from picture to drawing coordinates: a picture 200 wide with
    // origin x 30 can be drawn on from -30 to 170.
    GP::Rect r(sat(-int64_t(o.x)), sat(-int64_t(o.y)), sat(int64_t(picture.getWidth()) - o.x),
               sat(int64_t(picture.getHeight()) - o.y));
    if (picture.isClipActive())
        r = intersect(r, picture.getClipRect());
    return r;
}
// Cuts the rectangle down to the drawable part first, so callers may pass rectangles that are
// empty or lie partly outside the picture.
void fill(UIA::Picture& picture, const GP::Rect& rect, uint32_t colour)
{
    const GP::Rect r = intersect(rect, drawable(picture));
    if (!r.isEmpty())
        picture.fillArea(r.left, r.top, r.right - r.left, r.bottom - r.top, colour);
}

// The prototype: a pane over an empty rectangle whose owner services do nothing.
class StaticScrollablePaneInitializer final : public ScrollablePane {
public:
    StaticScrollablePaneInitializer() : ScrollablePane(s_empty) {}
    void setMouseCapture() override {}
    bool hasMouseCapture() const override { return false; }
    bool releaseMouseCapture() override { return true; }
    void setTimer(unsigned int, unsigned int) override {}
    void deleteTimer(unsigned int) override {}
    // Leaves both outputs untouched, which is why the callers in the base class set them to 0
    // before asking.
    void getTotalSize(int&, int&) const override {}
    void invalidateScrollablePane() override {}
    bool setPanelItemPictureID(PanelItem& item, unsigned int id) override
    {
        item.getPictureRef().assignID(id);
        return true;
    }

private:
    static const GP::Rect s_empty;
};
const GP::Rect StaticScrollablePaneInitializer::s_empty;

StaticScrollablePaneInitializer g_StaticScrollablePaneInitializer;

}  // namespace

// The address of a static object is a constant, so this pointer is set before any dynamic
// initialisation runs. The object behind it is constructed later, together with this unit's other
// dynamic statics.
ScrollablePane* ScrollablePane::s_pScrollablePaneDefaultSetup = &g_StaticScrollablePaneInitializer;

// Keeps a reference to the owner's rectangle, not a copy, so a later layout sees the owner's
// current size. Tracks start undrawn, while handles, buttons and the corner start as flat colour.
// No layout happens here; the rectangles just receive their default thickness.
ScrollablePane::ScrollablePane(const GP::Rect& ownerRect) : m_ownerRect(ownerRect)
{
    for (size_t i = 0; i < kItemCount; ++i) {
        const bool track = i == kHorzTrack || i == kVertTrack;
        m_items[i].setDrawMode(track ? PanelItem::eNone : PanelItem::eColour);
        m_items[i].setColour(track || i == kCorner ? kDefaultTrackColour : kDefaultHandleColour);
    }
    applyBarWidth(kDefaultBarWidth);
}

// Sets thickness without moving anything: left and top stay as they are. The last loop relies on
// the order of eItem, where everything from kHorzButton1 on is a button, the corner or an extra
// button, and makes each of these a w by w square.
void ScrollablePane::applyBarWidth(int32_t w)
{
    for (size_t i : {size_t(kHorzHandle), size_t(kHorzTrack)})
        m_itemRects[i].bottom = sat(int64_t(m_itemRects[i].top) + w);
    for (size_t i : {size_t(kVertHandle), size_t(kVertTrack)})
        m_itemRects[i].right = sat(int64_t(m_itemRects[i].left) + w);
    for (size_t i = kHorzButton1; i < kItemCount; ++i)
        m_itemRects[i] = makeRect(m_itemRects[i].left, m_itemRects[i].top, w, w);
}

// Copies settings and look from the prototype, and does nothing when there is none or when this
// pane is the prototype. The minimum handle lengths are left out because initScrollablePane
// derives them from the pictures. New thickness, borders and modes show up in the geometry at the
// next recalcLayout, such as the one that ends initScrollablePane.
void ScrollablePane::applyStaticDefaultSetup()
{
    const ScrollablePane* p = s_pScrollablePaneDefaultSetup;
    if (p == nullptr || p == this)
        return;
    m_iButtonGap = p->m_iButtonGap;
    m_iButtonsMode = p->m_iButtonsMode;
    m_eVertVisibility = p->m_eVertVisibility;
    m_eHorzVisibility = p->m_eHorzVisibility;
    m_iCornerMode = p->m_iCornerMode;
    m_iButtonPosition = p->m_iButtonPosition;
    m_iWheelMode = p->m_iWheelMode;
    m_fFineFactorHorz = p->m_fFineFactorHorz;
    m_fFineFactorVert = p->m_fFineFactorVert;
    for (size_t i = 0; i < kItemCount; ++i) {
        // Pictures are acquired later, by initScrollablePane.
        m_items[i].getPictureRef().release(nullptr);
        m_items[i].getPictureRef().assignID(p->m_items[i].getPictureRef().getID());
        m_items[i].setDrawMode(p->m_items[i].getDrawMode());
        m_items[i].setColour(p->m_items[i].getColour());
    }
    m_scrollBarInsets = p->m_scrollBarInsets;
    applyBarWidth(sat(width(p->m_itemRects[kVertTrack])));
    // Overrides the colours copied in the loop above: all handles, buttons and extra buttons take
    // the prototype's vertical handle colour. The tracks and the corner are not in the list and
    // keep their own.
    const uint32_t handleColour = p->m_items[kVertHandle].getColour();
    for (size_t i : {kHorzHandle, kVertHandle, kHorzButton1, kHorzButton2, kVertButton1, kVertButton2, kHorzExtra1,
                     kHorzExtra2, kVertExtra1, kVertExtra2})
        m_items[i].setColour(handleColour);
    if (m_iHandleInsetAlong != p->m_iHandleInsetAlong || m_iHandleInsetAcross != p->m_iHandleInsetAcross) {
        m_iHandleInsetAlong = p->m_iHandleInsetAlong;
        m_iHandleInsetAcross = p->m_iHandleInsetAcross;
        recalcScrollbarHandles();
        invalidateScrollablePane();
    }
    m_paneBorder = p->m_paneBorder;
    m_workAreaBorder = p->m_workAreaBorder;
}

// Acquires the pictures for all items, derives the minimum handle lengths from them and then lays
// out. The order matters: layoutButtons may size buttons from their pictures, and the handle
// calculation uses the minimum lengths. Without a manager, acquire is still called, with a null
// picture manager.
void ScrollablePane::initScrollablePane(ResourceManager* manager)
{
    PictureManager* pm = manager != nullptr ? manager->getPictureManager() : nullptr;
    // Both thicknesses are read before the loop, so the corner gets the bar sizes from before any
    // adjustSize call.
    const int64_t bw = width(m_itemRects[kVertTrack]);
    const int64_t bh = height(m_itemRects[kHorzTrack]);
    for (size_t i : {kHorzHandle, kHorzTrack, kVertHandle, kVertTrack, kHorzButton1, kHorzButton2, kVertButton1,
                     kVertButton2, kHorzExtra1, kHorzExtra2, kVertExtra1, kVertExtra2, kCorner}) {
        if (i == kCorner)
            m_itemRects[i] = makeRect(m_itemRects[i].left, m_itemRects[i].top, bw, bh);
        m_items[i].getPictureRef().acquire(pm);
        m_items[i].adjustSize(m_itemRects[i]);
    }
    const UIA::Picture* vh = m_items[kVertHandle].getPicture();
    const int64_t vfixed = vh != nullptr ? int64_t(vh->getFixedTop()) + vh->getFixedBottom() : 0;
    // A handle must have room for the fixed ends of its picture, and at least 4 units. Fixed parts
    // of 6 and 7 give 13; fixed parts of 1 and 2 give 3, which is raised to 4.
    m_iMinHandleVert = vfixed > 4 ? sat(vfixed) : 4;
    const UIA::Picture* hh = m_items[kHorzHandle].getPicture();
    const int64_t hfixed = hh != nullptr ? int64_t(hh->getFixedLeft()) + hh->getFixedRight() : 0;
    m_iMinHandleHorz = hfixed > 4 ? sat(hfixed) : 4;
    recalcLayout();
}

// The picture references are released through the manager they came from, so without one nothing
// is released and they stay as they are.
void ScrollablePane::deInitScrollablePane(ResourceManager* manager)
{
    PictureManager* pm = manager != nullptr ? manager->getPictureManager() : nullptr;
    if (pm == nullptr)
        return;
    for (PanelItem& item : m_items)
        item.getPictureRef().release(pm);
}

// Decides which bars show, then places everything from the owner's rectangle. It moves no pixels
// itself: the setters call invalidateScrollablePane after it. Borders are read through the virtual
// getters, so an override there changes the layout.
void ScrollablePane::recalcLayout()
{
    const GP::Rect& R = m_ownerRect;
    const int64_t pl = getEffPaneBorderLeft(), pt = getEffPaneBorderTop();
    const int64_t pr = getEffPaneBorderRight(), pb = getEffPaneBorderBottom();
    const GP::Rect& I = m_scrollBarInsets;
    const GP::Rect& W = m_workAreaBorder;
    // The current thickness is taken from the track rectangles before they are rebuilt below with
    // the same thickness.
    const int64_t bw = width(m_itemRects[kVertTrack]);
    const int64_t bh = height(m_itemRects[kHorzTrack]);

    m_bVertShown = m_eVertVisibility == eAlways;
    m_bHorzShown = m_eHorzVisibility == eAlways;
    int64_t barLenV = height(R) - pt - pb - I.top - I.bottom;
    int64_t barLenH = width(R) - pl - pr - I.left - I.right;
    int64_t workH = height(R) - pt - pb - W.top - W.bottom;
    int64_t workW = width(R) - pl - pr - W.left - W.right;
    int cw = 0, ch = 0;
    getTotalSize(cw, ch);

    // Showing one bar takes room from the other direction, so the order counts. With a 200 by 100
    // area, 12-wide bars and content of 195 by 150, the vertical bar is needed since 150 > 100;
    // that leaves a width of 188, and 195 > 188 brings in the horizontal bar as well.
    if (m_eVertVisibility == eWhenNeeded)
        m_bVertShown = ch > workH;
    if (m_bVertShown) {
        barLenH -= bw;
        workW -= bw;
    }
    if (m_eHorzVisibility == eWhenNeeded)
        m_bHorzShown = cw > workW;
    if (m_bHorzShown) {
        barLenV -= bh;
        workH -= bh;
        // The horizontal bar has just lowered the work height, so the vertical test is repeated.
        // Content of 300 by 95 fits a height of 100 but not the remaining 88. No third pass is
        // needed: the horizontal bar is already showing, and a narrower work area cannot make it
        // unnecessary.
        if (m_eVertVisibility != eNever && !m_bVertShown && ch > workH) {
            m_bVertShown = true;
            barLenH -= bw;
            workW -= bw;
        }
    }
    // In corner mode 2 the corner square is kept free even beside a single bar, so that bar is
    // shortened by the thickness the other one would have had. drawScrollablePane draws the corner
    // under the same condition.
    if (m_iCornerMode == 2 && m_bVertShown != m_bHorzShown) {
        if (m_bVertShown)
            barLenV -= bh;
        else
            barLenH -= bw;
    }

    const int64_t wl = int64_t(R.left) + pl + W.left, wt = int64_t(R.top) + pt + W.top;
    m_workArea = makeRect(wl, wt, workW, workH);
    // A hidden bar keeps its old track position, so code that uses these rectangles has to check
    // the shown flags first. The insets shorten a bar at its ends; across the bar, the track sits
    // directly against the pane border.
    if (m_bVertShown)
        m_itemRects[kVertTrack] = makeRect(int64_t(R.right) - pr - bw, int64_t(R.top) + pt + I.top, bw, barLenV);
    if (m_bHorzShown)
        m_itemRects[kHorzTrack] = makeRect(int64_t(R.left) + pl + I.left, int64_t(R.bottom) - pb - bh, barLenH, bh);
    m_itemRects[kCorner] = makeRect(int64_t(R.right) - pr - bw, int64_t(R.bottom) - pb - bh, bw, bh);

    // layoutButtons cuts the buttons out of the track, so it must follow the full-length tracks
    // set above. Run twice on the same track, it would shorten it twice.
    if (m_iButtonsMode != 0) {
        if (m_bVertShown)
            layoutButtons(true);
        if (m_bHorzShown)
            layoutButtons(false);
    }

    // The work area is final only now, so an owner whose content size depends on it gets to answer
    // again before the origin is checked.
    if (m_bVertShown || m_bHorzShown)
        getTotalSize(cw, ch);
    const int64_t ww = width(m_workArea), wh = height(m_workArea);
    // The origin is 0 at the start of the content and goes negative as it scrolls. With a work
    // width of 188 and content of 300 the lowest value is -112, so -150 left over from a smaller
    // area becomes -112. Content that fits brings a negative origin back to 0.
    if (m_origin.x < ww - cw)
        m_origin.x = cw > ww ? sat(ww - cw) : 0;
    if (m_origin.y < wh - ch)
        m_origin.y = ch > wh ? sat(wh - ch) : 0;
    recalcScrollbarHandles();
}

// Places the buttons of one bar and shrinks its track to the space left over. One body serves both
// directions by working with start and end coordinates along the bar. A button mode above 3
// matches no branch and leaves the track at full length.
void ScrollablePane::layoutButtons(bool vertical)
{
    const size_t b1 = vertical ? kVertButton1 : kHorzButton1;
    const size_t b2 = vertical ? kVertButton2 : kHorzButton2;
    const size_t e1 = vertical ? kVertExtra1 : kHorzExtra1;
    const size_t e2 = vertical ? kVertExtra2 : kHorzExtra2;
    GP::Rect& track = m_itemRects[vertical ? kVertTrack : kHorzTrack];

    // Fitting changes just the length along the bar, using the size of one animation frame as the
    // picture reports it; the size across stays at the bar thickness.
    if (m_bFitButtonsToPictures) {
        for (size_t i : {b1, b2, e1, e2}) {
            const uint32_t mode = m_items[i].getDrawMode();
            const UIA::Picture* pic = m_items[i].getPicture();
            if ((mode == PanelItem::ePicture || mode == PanelItem::eStretchedPicture) && pic != nullptr) {
                GP::Rect& r = m_itemRects[i];
                if (vertical)
                    r.bottom = sat(int64_t(r.top) + pic->getAnimationHeight());
                else
                    r.right = sat(int64_t(r.left) + pic->getAnimationWidth());
            }
        }
    }
    // Positions along the bar: a = start coordinate, n = length; across the bar the buttons
    // align with the track's left (vertical) or top (horizontal) edge.
    auto len = [&](size_t i) { return vertical ? height(m_itemRects[i]) : width(m_itemRects[i]); };
    // Moves an item without resizing it. The track's edge across the bar is safe to read here
    // because the code below changes only the track's two ends, and does so last.
    auto place = [&](size_t i, int64_t start) {
        GP::Rect& r = m_itemRects[i];
        const int64_t across = vertical ? width(r) : height(r);
        const int64_t along = len(i);
        r = vertical ? makeRect(track.left, start, across, along) : makeRect(start, track.top, along, across);
    };
    auto startOf = [&](size_t i) -> int64_t { return vertical ? m_itemRects[i].top : m_itemRects[i].left; };
    auto endOf = [&](size_t i) -> int64_t { return vertical ? m_itemRects[i].bottom : m_itemRects[i].right; };
    int64_t tStart = vertical ? track.top : track.left;
    int64_t tEnd = vertical ? track.bottom : track.right;
    const int64_t g = m_iButtonGap;
    // Position 0 means the shared default. In mode 1, 1 puts both buttons at the start, 2 puts
    // both at the end, and other values split them between the two ends.
    const uint32_t pos = m_iButtonPosition == 0 ? s_eDefaultNavButtonsPosition : m_iButtonPosition;

    // Mode 3 has four buttons, placed from the far end inwards because each position depends on
    // the one before. For a track from 0 to 200, buttons of 12 and a gap of 3: second button 188
    // to 200, first 173 to 185, second extra 161 to 173, first extra 0 to 12, which leaves a track
    // from 15 to 158.
    if (m_iButtonsMode == 3) {
        place(b2, tEnd - len(b2));
        place(b1, startOf(b2) - g - len(b1));
        place(e2, startOf(b1) - len(e2));
        place(e1, tStart);
        tStart = endOf(e1) + g;
        tEnd = startOf(e2) - g;
    } else if (m_iButtonsMode == 2 || (m_iButtonsMode == 1 && pos == 2)) {
        place(b2, tEnd - len(b2));
        place(b1, startOf(b2) - g - len(b1));
        tEnd = startOf(b1) - g;
    } else if (m_iButtonsMode == 1 && pos == 1) {
        place(b1, tStart);
        place(b2, endOf(b1) + g);
        tStart = endOf(b2) + g;
    } else if (m_iButtonsMode == 1) {
        place(b1, tStart);
        tStart = endOf(b1) + g;
        place(b2, tEnd - len(b2));
        tEnd = startOf(b2) - g;
    }
    if (vertical) {
        track.top = sat(tStart);
        track.bottom = sat(tEnd);
    } else {
        track.left = sat(tStart);
        track.right = sat(tEnd);
    }
}

// Places the handle of each visible bar inside its track, sized by the visible share of the
// content and shifted by the origin. It needs current tracks and a current work area, so
// recalcLayout calls it last; setOrigin calls it alone, since scrolling changes neither.
void ScrollablePane::recalcScrollbarHandles()
{
    int cw = 0, ch = 0;
    bool asked = false;
    for (bool vertical : {true, false}) {
        if (vertical ? !m_bVertShown : !m_bHorzShown)
            continue;
        const GP::Rect& t = m_itemRects[vertical ? kVertTrack : kHorzTrack];
        const int64_t along = m_iHandleInsetAlong, across = m_iHandleInsetAcross;
        int64_t start, len;
        GP::Rect& h = m_itemRects[vertical ? kVertHandle : kHorzHandle];
        if (vertical) {
            h = GP::Rect(sat(t.left + across), sat(t.top + along), sat(t.right - across), sat(t.bottom - along));
            start = h.top;
            len = height(h);
        } else {
            h = GP::Rect(sat(t.left + along), sat(t.top + across), sat(t.right - along), sat(t.bottom - across));
            start = h.left;
            len = width(h);
        }
        const int64_t visible = vertical ? height(m_workArea) : width(m_workArea);
        // With no visible area there is no meaningful ratio, and the handle keeps the full inset
        // track it was just given.
        if (visible <= 0)
            continue;
        // The owner is asked once at most, even when both bars show, and not at all when neither
        // does.
        if (!asked) {
            getTotalSize(cw, ch);
            asked = true;
        }
        const int64_t content = vertical ? ch : cw;
        const int64_t origin = vertical ? m_origin.y : m_origin.x;
        const int64_t minLen = vertical ? m_iMinHandleVert : m_iMinHandleHorz;
        // An empty content fills the track rather than dividing by zero.
        const double ratio = content > 0 ? double(visible) / double(content) : 1.0;
        // The clamp keeps the cast defined: very large lengths multiplied by a ratio above 1 can
        // exceed the 64-bit range.
        int64_t thumb = int64_t(std::clamp(double(len) * ratio, -9.0e18, 9.0e18));
        thumb = std::max(thumb, minLen);
        // The upper limit is applied after the minimum, so the handle cannot outgrow its track.
        // When even the minimum does not fit, its length becomes 0.
        thumb = std::min(thumb, len);
        if (minLen > len)
            thumb = 0;
        // The origin is negative when scrolled, so subtracting the offset moves the handle
        // forward. With a length of 100, 50 visible of 200 and origin -75: the handle is 25 long,
        // the offset is 75 * -75 / 150, cut to -37, and the handle starts 37 after the track
        // start. The divisor is positive because content exceeds visible here.
        const int64_t offset = content > visible ? (len - thumb) * origin / (content - visible) : 0;
        const int64_t hs = start - offset;
        if (vertical) {
            h.top = sat(hs);
            h.bottom = sat(hs + thumb);
        } else {
            h.left = sat(hs);
            h.right = sat(hs + thumb);
        }
    }
}

// Limits each axis to the range from work size minus content size up to 0, unless skipClamp is
// set, in which case the point is stored as given. For a work width of 100 and content of 300,
// -250 becomes -200 and 20 becomes 0. An unchanged origin returns early and causes no repaint.
void ScrollablePane::setOrigin(GP::Point p, bool skipClamp)
{
    GP::Point o = p;
    if (!skipClamp) {
        int cw = 0, ch = 0;
        getTotalSize(cw, ch);
        const int64_t ww = width(m_workArea), wh = height(m_workArea);
        o.x = ww >= cw ? 0 : sat(std::min<int64_t>(0, std::max<int64_t>(ww - cw, p.x)));
        o.y = wh >= ch ? 0 : sat(std::min<int64_t>(0, std::max<int64_t>(wh - ch, p.y)));
    }
    if (o == m_origin)
        return;
    m_origin = o;
    recalcScrollbarHandles();
    invalidateScrollablePane();
}

// Computes the step for a mode and keeps it until the mode changes, so a step holds its size even
// if the work area changes meanwhile. Left and up are positive, which is towards 0 for a scrolled,
// negative origin. Modes without a case leave the previous step in place.
void ScrollablePane::setScrollStepSize(eWorkMode mode)
{
    if (mode == m_eStepMode)
        return;
    m_eStepMode = mode;
    const int32_t cw = getColumnWidth(), lh = getLineHeight();
    const int32_t ww = sat(width(m_workArea)), wh = sat(height(m_workArea));
    switch (mode) {
    case eScrollLeft: m_step = GP::Point(cw, 0); break;
    case eScrollRight: m_step = GP::Point(sat(-int64_t(cw)), 0); break;
    case eScrollUp: m_step = GP::Point(0, lh); break;
    case eScrollDown: m_step = GP::Point(0, sat(-int64_t(lh))); break;
    case ePageLeft: m_step = GP::Point(ww, 0); break;
    case ePageRight: m_step = GP::Point(sat(-int64_t(ww)), 0); break;
    case ePageUp: m_step = GP::Point(0, wh); break;
    case ePageDown: m_step = GP::Point(0, sat(-int64_t(wh))); break;
    default: break;
    }
}

// A negative border is ignored. Unlike the setters generated below, this one lays out and repaints
// even when the value is unchanged.
void ScrollablePane::setPaneBordersAll(int32_t border)
{
    if (border < 0)
        return;
    m_paneBorder = GP::Rect(border, border, border, border);
    recalcLayout();
    invalidateScrollablePane();
}

// Generates setters that drop rejected or unchanged values and otherwise store, lay out and
// repaint, in that order, so the repaint uses new geometry. GUARD is the condition for rejecting
// v; the visibility setters pass false because they accept any value.
#define ZT_PANE_SETTER(NAME, FIELD, GUARD)  \
    void ScrollablePane::NAME(decltype(FIELD) v) \
    {                                          \
        if ((GUARD) || v == FIELD)             \
            return;                            \
        FIELD = v;                             \
        recalcLayout();                        \
        invalidateScrollablePane();            \
    }
ZT_PANE_SETTER(setWorkAreaBorderLeft, m_workAreaBorder.left, v < 0)
ZT_PANE_SETTER(setWorkAreaBorderTop, m_workAreaBorder.top, v < 0)
ZT_PANE_SETTER(setWorkAreaBorderRight, m_workAreaBorder.right, v < 0)
ZT_PANE_SETTER(setWorkAreaBorderBottom, m_workAreaBorder.bottom, v < 0)
ZT_PANE_SETTER(setVertScrollbarVisibility, m_eVertVisibility, false)
ZT_PANE_SETTER(setHorzScrollbarVisibility, m_eHorzVisibility, false)
#undef ZT_PANE_SETTER

namespace {
// Overwrites changed in either case, so the caller can skip layout and repaint when the colour was
// already set.
void setColourOf(PanelItem& item, uint32_t colour, bool& changed)
{
    changed = item.getColour() != colour;
    if (changed)
        item.setColour(colour);
}
}  // namespace

void ScrollablePane::setHorzScrollbarFGColor(uint32_t colour)
{
    bool changed = false;
    setColourOf(m_items[kHorzHandle], colour, changed);
    if (changed) {
        recalcLayout();
        invalidateScrollablePane();
    }
}
// Stores the colour but leaves the draw mode alone. The constructor gives tracks eNone, and
// drawButtons uses a track's colour only while its mode is eColour.
void ScrollablePane::setHorzScrollbarBGColor(uint32_t colour)
{
    bool changed = false;
    setColourOf(m_items[kHorzTrack], colour, changed);
    if (changed) {
        recalcLayout();
        invalidateScrollablePane();
    }
}
void ScrollablePane::setVertScrollbarFGColor(uint32_t colour)
{
    bool changed = false;
    setColourOf(m_items[kVertHandle], colour, changed);
    if (changed) {
        recalcLayout();
        invalidateScrollablePane();
    }
}
void ScrollablePane::setVertScrollbarBGColor(uint32_t colour)
{
    bool changed = false;
    setColourOf(m_items[kVertTrack], colour, changed);
    if (changed) {
        recalcLayout();
        invalidateScrollablePane();
    }
}

// Repaints the parts of the pane that touch the region, one rectangle at a time. The caller's clip
// and origin are put back after each rectangle, so the next one starts from the same state and the
// caller finds the picture as it was.
void ScrollablePane::drawScrollablePane(UIA::Picture& picture, const GP::Region& region)
{
    const bool hadClip = picture.isClipActive();
    const GP::Rect oldClip = picture.getClipRect();
    const GP::Point oldOrigin = picture.getOrigin();
    auto one = [&](const GP::Rect& r) {
        GP::Rect clip = hadClip ? intersect(r, oldClip) : r;
        // An intersection without area can be inverted, so a plain default rectangle is set as the
        // clip instead.
        if (clip.isEmpty())
            clip = GP::Rect();
        picture.setClipRect(clip);
        if (m_bVertShown) {
            if (r.overlaps(m_itemRects[kVertTrack]))
                drawScrollBar(picture, true);
            // The buttons need their own test because layoutButtons has taken them out of the
            // track rectangle.
            if (m_iButtonsMode != 0 &&
                (r.overlaps(m_itemRects[kVertButton1]) || r.overlaps(m_itemRects[kVertButton2])))
                drawButtons(picture, true);
        }
        if (m_bHorzShown) {
            if (r.overlaps(m_itemRects[kHorzTrack]))
                drawScrollBar(picture, false);
            if (m_iButtonsMode != 0 &&
                (r.overlaps(m_itemRects[kHorzButton1]) || r.overlaps(m_itemRects[kHorzButton2])))
                drawButtons(picture, false);
        }
        const bool both = m_bVertShown && m_bHorzShown;
        const bool single = m_bVertShown != m_bHorzShown;
        if (r.overlaps(m_itemRects[kCorner]) && (both || (m_iCornerMode == 2 && single)))
            drawRightBottom(picture);
        picture.setOrigin(oldOrigin);
        if (hadClip)
            picture.setClipRect(oldClip);
        else
            picture.resetClipRect();
    };
    if (region.isSingleRect()) {
        one(region.getBoundingBox());
    } else {
        for (const GP::Rect& r : region)
            one(r);
    }
}

// Draws the track first and the handle over it. In colour mode the handle colour also frames the
// track: with a 12-wide track and insets of 2, the handle is 8 wide, leaving one unit for the
// frame and one for the gap on either side.
void ScrollablePane::drawScrollBar(UIA::Picture& picture, bool vertical)
{
    const GP::Rect& track = m_itemRects[vertical ? kVertTrack : kHorzTrack];
    const GP::Rect& handle = m_itemRects[vertical ? kVertHandle : kHorzHandle];
    const PanelItem& hi = m_items[vertical ? kVertHandle : kHorzHandle];
    const GP::Rect area = drawable(picture);
    const GP::Rect tu = intersect(track, area);
    if (!tu.isEmpty())
        m_items[vertical ? kVertTrack : kHorzTrack].draw(picture, track, 0, tu);
    if (hi.getDrawMode() == PanelItem::eColour) {
        drawFrame(picture, track, hi.getColour());
        fill(picture, handle, hi.getColour());
    } else {
        const GP::Rect hu = intersect(handle, area);
        if (!hu.isEmpty())
            hi.draw(picture, handle, 0, hu);
    }
}

// In mode 3 the extra buttons do the scrolling, so these four count as pressed for zooming alone.
// In the other modes a matching scroll mode presses them too.
bool ScrollablePane::isButtonPressed(size_t item) const
{
    const bool scrollCounts = m_iButtonsMode != 3;
    switch (item) {
    case kVertButton1: return m_eWorkMode == eZoomInVert || (scrollCounts && m_eWorkMode == eScrollUp);
    case kVertButton2: return m_eWorkMode == eZoomOutVert || (scrollCounts && m_eWorkMode == eScrollDown);
    case kHorzButton1: return m_eWorkMode == eZoomInHorz || (scrollCounts && m_eWorkMode == eScrollLeft);
    case kHorzButton2: return m_eWorkMode == eZoomOutHorz || (scrollCounts && m_eWorkMode == eScrollRight);
    default: return false;
    }
}

// Draws both buttons of one bar, and in mode 3 the two extra ones. Which button looks pressed
// follows from m_eWorkMode alone; no pressed state is stored per button. Picture buttons use frame
// 1 when pressed and frame 0 otherwise.
void ScrollablePane::drawButtons(UIA::Picture& picture, bool vertical)
{
    const GP::Rect area = drawable(picture);
    const PanelItem& track = m_items[vertical ? kVertTrack : kHorzTrack];
    const bool trackColour = track.getDrawMode() == PanelItem::eColour;
    auto drawItem = [&](size_t i, uint32_t frame) {
        const GP::Rect u = intersect(m_itemRects[i], area);
        if (!u.isEmpty())
            m_items[i].draw(picture, m_itemRects[i], frame, u);
    };
    // The flat look of a scroll button in colour mode.
    auto flat = [&](size_t i, bool active) {
        const uint32_t colour = m_items[i].getColour();
        // The active look swaps the two colours: at rest the track colour fills and the button
        // colour frames, when active the reverse. Without a coloured track, the part that needs
        // its colour is left out.
        if (!active) {
            if (trackColour)
                fill(picture, m_itemRects[i], track.getColour());
            drawFrame(picture, m_itemRects[i], colour);
        } else {
            fill(picture, m_itemRects[i], colour);
            if (trackColour)
                drawFrame(picture, m_itemRects[i], track.getColour());
        }
    };
    struct Button {
        size_t item;
        size_t extra;
        eWorkMode scroll;
        eWorkMode zoom;
        bool first;
    };
    const Button buttons[2] = {
        {vertical ? kVertButton1 : kHorzButton1, vertical ? kVertExtra1 : kHorzExtra1,
         vertical ? eScrollUp : eScrollLeft, vertical ? eZoomInVert : eZoomInHorz, true},
        {vertical ? kVertButton2 : kHorzButton2, vertical ? kVertExtra2 : kHorzExtra2,
         vertical ? eScrollDown : eScrollRight, vertical ? eZoomOutVert : eZoomOutHorz, false},
    };
    for (const Button& b : buttons) {
        const uint32_t mode = m_items[b.item].getDrawMode();
        if (mode == PanelItem::ePicture || mode == PanelItem::eStretchedPicture) {
            drawItem(b.item, isButtonPressed(b.item) ? 1 : 0);
        } else if (mode == PanelItem::eColour) {
            // Colour buttons in mode 1 scroll and get the flat look; in the other button modes
            // they are drawn as zoom buttons, plus for the first and minus for the second.
            if (m_iButtonsMode == 1)
                flat(b.item, m_eWorkMode == b.scroll);
            else if (b.first)
                drawZoomInButton(picture, m_itemRects[b.item], m_items[b.item].getColour(), m_eWorkMode == b.zoom);
            else
                drawZoomOutButton(picture, m_itemRects[b.item], m_items[b.item].getColour(), m_eWorkMode == b.zoom);
        }
        if (m_iButtonsMode == 3) {
            // The extra scroll buttons: their own item with a pressed frame, or the flat look.
            const uint32_t extraMode = m_items[b.extra].getDrawMode();
            if (extraMode == PanelItem::eColour)
                flat(b.extra, m_eWorkMode == b.scroll);
            else
                drawItem(b.extra, m_eWorkMode == b.scroll ? 1 : 0);
        }
    }
}

// Whether the corner is due at all is decided by drawScrollablePane; this just skips drawing when
// it lies outside the drawable area.
void ScrollablePane::drawRightBottom(UIA::Picture& picture)
{
    const GP::Rect u = intersect(m_itemRects[kCorner], drawable(picture));
    if (!u.isEmpty())
        m_items[kCorner].draw(picture, m_itemRects[kCorner], 0, u);
}

// Draws a frame one unit thick with the four corner points left out: for a 12 by 12 rectangle each
// side is 10 long and starts 1 in. Anything thinner than 2 gets no frame.
void ScrollablePane::drawFrame(UIA::Picture& picture, const GP::Rect& r, unsigned int colour)
{
    const int64_t w = width(r), h = height(r);
    if (w < 2 || h < 2)
        return;
    fill(picture, makeRect(int64_t(r.left) + 1, r.top, w - 2, 1), colour);
    fill(picture, makeRect(int64_t(r.left) + 1, int64_t(r.bottom) - 1, w - 2, 1), colour);
    fill(picture, makeRect(r.left, int64_t(r.top) + 1, 1, h - 2), colour);
    fill(picture, makeRect(int64_t(r.right) - 1, int64_t(r.top) + 1, 1, h - 2), colour);
}

namespace {
void zoomButton(ScrollablePane& pane, UIA::Picture& picture, const GP::Rect& r, uint32_t colour, bool pressed,
                bool plus)
{
    const PanelItem& track = pane.item(ScrollablePane::kHorzTrack);
    // 0 stands for no colour: it is used when the horizontal track is not in colour mode, and the
    // fill or the lines that would use it are then skipped. A pressed button in that case is a
    // plain filled square without frame or sign.
    const uint32_t t = track.getDrawMode() == PanelItem::eColour ? track.getColour() : 0;
    const uint32_t fillColour = pressed ? colour : t;
    const uint32_t line = pressed ? t : colour;
    if (fillColour != 0)
        fill(picture, r, fillColour);
    if (line == 0)
        return;
    pane.drawFrame(picture, r, line);
    const int64_t w = width(r), h = height(r);
    // The sign is 2 thick and stays 3 away from the edges. For a 12 by 12 button at 0, 0 the bar
    // runs from 3 to 9 across and from 5 to 7 down; the plus adds the same bar upright.
    const int64_t cy = int64_t(r.top) + h / 2, cx = int64_t(r.left) + w / 2;
    fill(picture, makeRect(int64_t(r.left) + 3, cy - 1, w - 6, 2), line);
    if (plus)
        fill(picture, makeRect(cx - 1, int64_t(r.top) + 3, 2, h - 6), line);
}
}  // namespace

void ScrollablePane::drawZoomInButton(UIA::Picture& picture, const GP::Rect& r, unsigned int colour, bool pressed)
{
    zoomButton(*this, picture, r, colour, pressed, true);
}

void ScrollablePane::drawZoomOutButton(UIA::Picture& picture, const GP::Rect& r, unsigned int colour, bool pressed)
{
    zoomButton(*this, picture, r, colour, pressed, false);
}

// Fields must be read in exactly the order write stores them. A wrong version returns before
// anything is changed; after that, values are stored as they arrive and the stream is checked once
// at the end, so on a late failure the pane has already been altered. No layout is done here, so
// recalcLayout has to follow.
bool ScrollablePane::read(GP::Stream& stream)
{
    if (stream.readU32() != kRecordVersion)
        return false;
    for (size_t i = 0; i < kRecordItems; ++i)
        m_items[i].read(stream);
    const int32_t barWidth = stream.readS32();
    m_iButtonGap = stream.readS32();
    m_iHandleInsetAlong = stream.readS32();
    m_iHandleInsetAcross = stream.readS32();
    for (GP::Rect* r : {&m_scrollBarInsets, &m_paneBorder, &m_workAreaBorder}) {
        r->left = stream.readS32();
        r->top = stream.readS32();
        r->right = stream.readS32();
        r->bottom = stream.readS32();
    }
    m_iButtonsMode = stream.readU32();
    m_eVertVisibility = stream.readU32();
    m_eHorzVisibility = stream.readU32();
    m_iCornerMode = stream.readU32();
    applyBarWidth(barWidth);
    return isStreamGood(stream);
}

// Stores the first nine items and the settings below; the extra buttons, button position, wheel
// mode and fine factors are not part of the record. A change to the fields or their order has to
// be made in read as well.
bool ScrollablePane::write(GP::Stream& stream)
{
    stream.writeU32(kRecordVersion);
    for (size_t i = 0; i < kRecordItems; ++i)
        m_items[i].write(stream);
    // The vertical track's width stands for the thickness of both bars, since applyBarWidth sets
    // them together on reading.
    stream.writeS32(sat(width(m_itemRects[kVertTrack])));
    stream.writeS32(m_iButtonGap);
    stream.writeS32(m_iHandleInsetAlong);
    stream.writeS32(m_iHandleInsetAcross);
    for (const GP::Rect* r : {&m_scrollBarInsets, &m_paneBorder, &m_workAreaBorder}) {
        stream.writeS32(r->left);
        stream.writeS32(r->top);
        stream.writeS32(r->right);
        stream.writeS32(r->bottom);
    }
    stream.writeU32(m_iButtonsMode);
    stream.writeU32(m_eVertVisibility);
    stream.writeU32(m_eHorzVisibility);
    stream.writeU32(m_iCornerMode);
    return isStreamGood(stream);
}

}  // namespace ZT::TGK::DETAIL
