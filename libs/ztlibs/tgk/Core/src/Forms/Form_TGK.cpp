/*
 * Keeps a form's controls in one list ordered by layer, back to front, and bases drawing,
 * invalidation, layout and automation lookups on it. Drawing runs from the start of the list and
 * lookups by point from its end, so insertPosition() has to place each control that is added or
 * moved. init() acquires the background picture and settles transparency and size; deInit()
 * releases the picture and drops the pointer roles. Hover, capture and cursor are plain pointers
 * to listed controls, so they are cleared before a control is deleted. Without a container, calls
 * upwards are skipped or return false.
 */
#include "Form_TGK.h"

#include <algorithm>

#include "FormContainer_TGK.h"
#include "ResourceManager_TGK.h"

namespace ZT::TGK {

Form::Form()
{
    m_background.setDrawMode(DETAIL::PanelItem::eColour);
    m_background.setColour(0xFFB0B0B0);
}

Form::~Form()
{
    // Cleared first so that nothing below calls back into the container while the form is going
    // away.
    m_pFormContainer = nullptr;
    deInit();
    while (!m_controls.empty()) {
        Control* control = m_controls.front();
        // Unlinked before onDestroy() runs, so a handler that searches the form no longer finds a
        // control about to be deleted.
        m_controls.pop_front();
        dropTimers(control);
        control->onDestroy();
        delete control;
    }
}

bool Form::contains(const Control* control) const
{
    return std::find(m_controls.begin(), m_controls.end(), control) != m_controls.end();
}

// Searches from the end, so a control lands in front of its equals: with layers 0, 1, 1, 3 a new
// control of layer 1 goes just before the 3. If the others all have higher layers, the result is
// the start of the list.
std::list<Control*>::iterator Form::insertPosition(uint32_t layer)
{
    // After the last control of the same or a lower layer.
    auto it = m_controls.end();
    while (it != m_controls.begin()) {
        auto prev = std::prev(it);
        if ((*prev)->getFormLayer() <= layer)
            break;
        it = prev;
    }
    return it;
}

// Tells just the innermost walk; walkControls() passes the mark outwards when the visit ends. It
// is needed where a list node is erased, whereas insertion alone leaves list iterators valid.
void Form::markGuards()
{
    if (!m_guards.empty())
        m_guards.back().listChanged = true;
}

// Takes ownership: the destructor and the remove methods delete the control. Before init() has
// run, onInit() is put off, and init() then calls it for the whole list.
void Form::addControl(Control* control)
{
    if (control == nullptr)
        return;
    control->setEnable(true);
    control->setVisible(true);
    m_controls.insert(insertPosition(control->getFormLayer()), control);
    if (m_bInitialized)
        control->onInit(this);
    control->invalidate(0);
    setOptDataDirty();
}

// The order can change just within a layer. When the next control is of another layer, this one is
// already foremost among its equals and nothing is redrawn.
void Form::frontControl(Control* control)
{
    auto it = std::find(m_controls.begin(), m_controls.end(), control);
    if (it == m_controls.end())
        return;
    auto next = std::next(it);
    if (next == m_controls.end() || (*next)->getFormLayer() != control->getFormLayer())
        return;
    m_controls.erase(it);
    m_controls.insert(insertPosition(control->getFormLayer()), control);
    markGuards();
    control->invalidate(0);
}

void Form::onControlLayerChanged(const Control& control)
{
    auto it = std::find(m_controls.begin(), m_controls.end(), &control);
    if (it == m_controls.end())
        return;
    Control* c = *it;
    // Erased first, so that the search in insertPosition() does not compare the control with
    // itself. getFormLayer() must already give the new layer.
    m_controls.erase(it);
    m_controls.insert(insertPosition(c->getFormLayer()), c);
    markGuards();
    setOptDataDirty();
}

// Takes back each role the control may hold in the form or its container before it leaves, so that
// later events are not sent through a pointer to it. Runs while the control is still intact and in
// the list.
void Form::releaseRoles(Control& control)
{
    if (m_pHoverControl == &control)
        m_pHoverControl = nullptr;
    if (m_pHoverCandidate == &control)
        m_pHoverCandidate = nullptr;
    if (m_pCaptureControl == &control) {
        m_pCaptureControl = nullptr;
        if (m_pFormContainer)
            m_pFormContainer->releaseMouseCapture();
    }
    if (m_pCursorControl == &control)
        resetCursor();
    if (m_pFormContainer && m_pFormContainer->getKeyFocusElement() == static_cast<void*>(&control))
        m_pFormContainer->resetKeyFocusElement();
    if (control.isHighlighted())
        onControlSelected(control, false);
}

void Form::dropTimers(const Control* control)
{
    for (auto it = m_timerListeners.begin(); it != m_timerListeners.end();) {
        // Entries already marked hold a null control, so a null argument must not match them.
        if (it->control == control && control != nullptr) {
            if (m_iTickDepth > 0) {
                it->control = nullptr;  // the running tick walk skips it and erases it afterwards
                ++it;
            } else {
                it = m_timerListeners.erase(it);
            }
        } else {
            ++it;
        }
    }
}

// Hands the control to the caller, who then owns it; null means that no control has the id. If
// several share an id, the one furthest back goes.
Control* Form::detachControl(uint32_t id)
{
    auto it = std::find_if(m_controls.begin(), m_controls.end(), [id](Control* c) { return c->getID() == id; });
    if (it == m_controls.end())
        return nullptr;
    Control* control = *it;
    releaseRoles(*control);
    const GP::Rect rect = control->getPosition();
    dropTimers(control);
    control->onDestroy();
    // Searched again because onDestroy() and the calls in releaseRoles() may have re-ordered the
    // list, and moving a control replaces its node.
    m_controls.erase(std::find(m_controls.begin(), m_controls.end(), control));
    markGuards();
    invalidateRect(rect);
    setOptDataDirty();
    return control;
}

void Form::removeControl(uint32_t id)
{
    delete detachControl(id);
}

void Form::removeAllControls()
{
    invalidate(0);
    m_pCaptureControl = m_pHoverControl = m_pHoverCandidate = m_pCursorControl = nullptr;
    // Reads the front afresh on each pass, so controls that a handler adds or removes meanwhile
    // are taken into account.
    while (!m_controls.empty()) {
        Control* control = m_controls.front();
        m_controls.pop_front();
        if (control->isHighlighted())
            onControlSelected(*control, false);
        dropTimers(control);
        control->onDestroy();
        delete control;
    }
    markGuards();
    setOptDataDirty();
}

// A hidden or disabled control may not keep the pointer roles. Key focus and highlighting are not
// touched here; the callers tell the container of the change.
void Form::updateControlVars(const Control& control)
{
    if (control.isVisible() && control.isEnabled())
        return;
    if (m_pHoverControl == &control)
        m_pHoverControl = nullptr;
    if (m_pHoverCandidate == &control)
        m_pHoverCandidate = nullptr;
    if (m_pCaptureControl == &control) {
        m_pCaptureControl = nullptr;
        if (m_pFormContainer)
            m_pFormContainer->releaseMouseCapture();
    }
    if (m_pCursorControl == &control)
        resetCursor();
}

void Form::onControlEnableChanged(const Control& control)
{
    updateControlVars(control);
    if (m_pFormContainer)
        m_pFormContainer->onControlEnableChanged(control);
}

void Form::onControlVisibleChanged(const Control& control)
{
    updateControlVars(control);
    // Hidden controls do not count as opaque, so a visibility change outdates the layer regions.
    // Enabling has no such effect.
    setOptDataDirty();
    if (m_pFormContainer)
        m_pFormContainer->onControlVisibleChanged(control);
}

void Form::onControlSelected(const Control& control, bool selected)
{
    if (m_pFormContainer)
        m_pFormContainer->onControlSelected(control, *this, selected);
}

void Form::onControlKeyFocusChanged(const Control& control, bool focus)
{
    if (m_pFormContainer)
        m_pFormContainer->onControlKeyFocusChanged(control, focus);
}

void Form::onFormKeyFocusChanged(const Form& form, bool focus)
{
    if (m_pFormContainer)
        m_pFormContainer->onFormKeyFocusChanged(form, focus);
}

void Form::setCursor(Control& control, void* cursor)
{
    m_pCursorControl = &control;
    if (m_pFormContainer)
        m_pFormContainer->setCursor(*this, cursor);
}

void Form::resetCursor()
{
    if (m_pCursorControl == nullptr)
        return;
    // Cleared before the container is told, so a call back into resetCursor() returns at once.
    m_pCursorControl = nullptr;
    if (m_pFormContainer)
        m_pFormContainer->resetCursor();
}

void Form::onFormChanged()
{
    for (Control* control : m_controls)
        control->onFormChanged();
}

Control* Form::getControl(uint32_t id) const
{
    for (Control* control : m_controls)
        if (control->getID() == id)
            return control;
    return nullptr;
}

PictureManager* Form::getPictureManager() const
{
    return m_pResourceManager ? m_pResourceManager->getPictureManager() : nullptr;
}

FontManager* Form::getFontManager() const
{
    return m_pResourceManager ? m_pResourceManager->getFontManager() : nullptr;
}

void Form::setResizable(bool resizable, const GP::Point& minimum)
{
    m_bResizable = resizable;
    m_minimumSize = resizable ? minimum : m_visibleSize;
}

void Form::setOptDataDirty()
{
    m_bOptDataDirty = true;
    // An opaque form reports its full rectangle whatever its controls do, so a change among them
    // does not alter what the container gets from it.
    if (m_pFormContainer && m_bTransparent)
        m_pFormContainer->onChildOptDataDirty();
}

// Size and layout.

void Form::resize(const GP::Point& size)
{
    if (size == m_visibleSize)
        return;
    // The lower bound holds for resizable forms alone: with a minimum of 200 by 100, a request for
    // 150 by 300 gives 200 by 300. A fixed form takes the size as given and leaves its controls
    // where they are.
    if (m_bResizable) {
        const GP::Point bounded(std::max(size.x, m_minimumSize.x), std::max(size.y, m_minimumSize.y));
        if (bounded == m_visibleSize)
            return;
        const GP::Point old = m_visibleSize;
        m_visibleSize = bounded;
        onLayoutControls(old);
    } else {
        m_visibleSize = size;
    }
    invalidate(0);
    setOptDataDirty();
}

void Form::onLayoutControls(const GP::Point& oldSize)
{
    const int32_t dw = m_visibleSize.x - oldSize.x;
    const int32_t dh = m_visibleSize.y - oldSize.y;
    // Halves are taken before the difference so that small steps add up: going from 100 to 101 to
    // 102 gives 0 and then 1, while halving each difference of 1 would give 0 twice and centred
    // controls would drift.
    const int32_t cw = m_visibleSize.x / 2 - oldSize.x / 2;
    const int32_t ch = m_visibleSize.y / 2 - oldSize.y / 2;
    for (Control* control : std::list<Control*>(m_controls)) {
        const uint32_t anchors = control->getLayoutAnchors();
        // The low four bits steer the horizontal axis, the next four the vertical one: 1 moves the
        // far edge alone, 2 moves both edges by the full change, 3 by half of it. When the form
        // grows, an anchor value of 0x21 widens the control and shifts it down. Other values leave
        // their axis alone.
        const uint32_t h = anchors & 0xF;
        const uint32_t v = (anchors >> 4) & 0xF;
        const bool hKnown = h >= 1 && h <= 3;
        const bool vKnown = v >= 1 && v <= 3;
        if (!hKnown && !vKnown)
            continue;
        GP::Rect r = control->getPosition();
        if (h == 1) {
            r.right += dw;
        } else if (h == 2) {
            r.left += dw;
            r.right += dw;
        } else if (h == 3) {
            r.left += cw;
            r.right += cw;
        }
        if (v == 1) {
            r.bottom += dh;
        } else if (v == 2) {
            r.top += dh;
            r.bottom += dh;
        } else if (v == 3) {
            r.top += ch;
            r.bottom += ch;
        }
        control->setPosition(r);
    }
}

// Lifecycle.

void Form::init()
{
    PictureManager* pictures = getPictureManager();
    DETAIL::PanelItem& bg = m_background;
    if (pictures && bg.getPictureRef().getID() != 0 && bg.getPicture() == nullptr)
        bg.getPictureRef().acquire(pictures);
    const UIA::Picture* picture = bg.getPicture();
    switch (bg.getDrawMode()) {
    case DETAIL::PanelItem::eNone:
        m_bTransparent = true;
        break;
    case DETAIL::PanelItem::eColour:
        // Anything below full alpha counts as transparent: 0xFFB0B0B0 gives 0xFF and is opaque,
        // 0x80B0B0B0 gives 0x80 and is not.
        m_bTransparent = (bg.getColour() >> 24) < 0xFF;
        break;
    case DETAIL::PanelItem::ePicture:
    case DETAIL::PanelItem::eStretchedPicture:
        m_bTransparent = picture != nullptr && picture->hasAlphaChannel();
        break;
    default:
        m_bTransparent = false;
        break;
    }
    if (picture != nullptr) {
        if (bg.getDrawMode() == DETAIL::PanelItem::ePicture) {
            // A plain picture dictates the size, replacing the one from the record; a stretched
            // one does so just along an axis in which it cannot be resized.
            m_visibleSize = GP::Point(int32_t(picture->getAnimationWidth()), int32_t(picture->getAnimationHeight()));
        } else if (bg.getDrawMode() == DETAIL::PanelItem::eStretchedPicture) {
            if (!picture->isHorzResizable())
                m_visibleSize.x = int32_t(picture->getAnimationWidth());
            if (!picture->isVertResizable())
                m_visibleSize.y = int32_t(picture->getAnimationHeight());
        }
    }
    if (!m_bResizable) {
        m_optimalSize = m_visibleSize;
        m_minimumSize = m_visibleSize;
    }
    if (m_pFormContainer)
        m_pFormContainer->onFormChanged(*this);
    const bool wasInitialized = m_bInitialized;
    // Set before the loop, so a control added by an onInit() handler is initialised by
    // addControl(); it is missing from the copied list and would otherwise be left out. Later
    // calls skip the loop until deInit() clears the flag.
    m_bInitialized = true;
    if (!wasInitialized)
        for (Control* control : std::list<Control*>(m_controls))
            control->onInit(this);
    setOptDataDirty();
}

void Form::deInit()
{
    if (m_pFormContainer) {
        void* focus = m_pFormContainer->getKeyFocusElement();
        // contains() compares addresses alone, so a focus element that is not a control of this
        // form is not dereferenced.
        if (focus != nullptr && contains(static_cast<Control*>(focus)))
            m_pFormContainer->resetKeyFocusElement();
    }
    m_pCaptureControl = m_pHoverControl = m_pHoverCandidate = m_pCursorControl = nullptr;
    for (Control* control : std::list<Control*>(m_controls))
        if (control->isHighlighted())
            onControlSelected(*control, false);
    m_background.getPictureRef().release(getPictureManager());
    m_bInitialized = false;
}

void Form::setVisible(bool visible)
{
    m_bVisible = visible;
    if (visible)
        return;
    if (m_pFormContainer) {
        void* focus = m_pFormContainer->getKeyFocusElement();
        if (focus != nullptr && contains(static_cast<Control*>(focus)))
            m_pFormContainer->resetKeyFocusElement();
    }
    if (m_pCaptureControl != nullptr) {
        m_pCaptureControl = nullptr;
        if (m_pFormContainer)
            m_pFormContainer->releaseMouseCapture();
    }
    resetCursor();
    if (m_pHoverControl != nullptr) {
        UIA::MouseEventData leave;
        Control* hover = m_pHoverControl;
        // Cleared before the leave is sent, so the handler already finds the form without a hover
        // control.
        m_pHoverControl = m_pHoverCandidate = nullptr;
        hover->sendEvent(UIA::kEventMouseLeave, &leave);
    }
    m_pHoverControl = m_pHoverCandidate = nullptr;
}

// Invalidation.

void Form::invalidateRegion(const GP::Region& region)
{
    if (!m_bWhollyInvalid)
        GP::Region::add(m_invalidRegion, m_invalidRegion, region);
}

void Form::invalidateRect(const GP::Rect& rect)
{
    if (!m_bWhollyInvalid && !rect.isEmpty()) {
        GP::Region r(rect);
        GP::Region::add(m_invalidRegion, m_invalidRegion, r);
    }
}

bool Form::getInvalidRegion(GP::Region& region, uint32_t)
{
    // Reading uses up the state: the flag and the controls' aspects are reset together, as the
    // full rectangle covers them.
    if (m_bWhollyInvalid) {
        resetInvalidRegion();
        GP::Region full(GP::Rect(0, 0, m_visibleSize.x, m_visibleSize.y));
        region.expropriate(full);
        return true;
    }
    region.expropriate(m_invalidRegion);
    for (Control* control : m_controls) {
        // Passed over before the reset below, so the aspects of a hidden control stay pending.
        if (!control->isVisible())
            continue;
        const uint32_t aspects = control->getInvalidAspects();
        // Asked before the reset: a sub-form's reset also clears what its embedded form holds.
        GP::Region part;
        const bool invalid = control->getInvalidRegion(part, aspects);
        control->resetInvalidAspects();
        if (invalid)
            GP::Region::add(region, region, part);
    }
    return !region.isEmpty();
}

void Form::resetInvalidRegion()
{
    m_bWhollyInvalid = false;
    GP::Region empty;
    m_invalidRegion.expropriate(empty);
    for (Control* control : m_controls)
        control->resetInvalidAspects();
}

// Opaque regions.

bool Form::getOpaqueRegion(GP::Region& region) const
{
    if (!m_bTransparent) {
        GP::Region full(GP::Rect(0, 0, m_visibleSize.x, m_visibleSize.y));
        region.expropriate(full);
        return true;
    }
    switch (m_eORBMode) {
    case 2:
        // Mode 2 reads a cached region, rebuilt on demand; the cast is needed because the rebuild
        // writes members from a const method.
        if (m_bOptDataDirty)
            const_cast<Form*>(this)->recalcOptData();
        if (m_layerRegions[0].isEmpty())
            return false;
        m_layerRegions[0].copyTo(region);
        return true;
    case 1:
        return calcOpaqueControlRegion(region);
    default:
        return false;
    }
}

bool Form::calcOpaqueControlRegion(GP::Region& region) const
{
    GP::Region empty;
    region.expropriate(empty);
    bool any = false;
    for (Control* control : m_controls) {
        if (!control->isVisible())
            continue;
        GP::Region part;
        if (control->getOpaqueRegion(part)) {
            GP::Region::add(region, region, part);
            any = true;
        }
    }
    return any;
}

void Form::recalcOptData()
{
    for (GP::Region& r : m_layerRegions) {
        GP::Region empty;
        r.expropriate(empty);
    }
    // Layer k: the opaque parts of the visible controls of layers k to 6.
    int k = kLayers - 1;
    // Relies on the list being sorted by layer, as k only goes down. With controls in layers 0 and
    // 2, region 2 takes the front control, regions 1 and 0 receive copies of it, and region 0 then
    // gains the back control. Region 1 is left with just what lies in front of layer 0.
    for (auto it = m_controls.rbegin(); it != m_controls.rend(); ++it) {
        const Control* control = *it;
        const uint32_t layer = control->getFormLayer();
        if (layer >= uint32_t(kLayers))
            continue;
        while (k > int(layer)) {
            m_layerRegions[size_t(k)].copyTo(m_layerRegions[size_t(k - 1)]);
            --k;
        }
        GP::Region part;
        if (control->isVisible() && control->getOpaqueRegion(part))
            GP::Region::add(m_layerRegions[size_t(k)], m_layerRegions[size_t(k)], part);
    }
    while (k > 0) {
        m_layerRegions[size_t(k)].copyTo(m_layerRegions[size_t(k - 1)]);
        --k;
    }
    m_bOptDataDirty = false;
}

// Drawing.

bool Form::onDraw(UIA::Picture& picture, const GP::Region& region)
{
    // Has to come before the background, which already consults region 0.
    if (m_eORBMode == 2 && m_bOptDataDirty)
        recalcOptData();
    onDrawBackground(picture, region);
    for (Control* control : std::list<Control*>(m_controls)) {
        if (!control->isVisible())
            continue;
        const GP::Rect& rect = control->getPosition();
        if (region.testRect(rect) == GP::Region::eOutside)
            continue;
        GP::Region part;
        region.copyTo(part);
        part.intersect(rect);
        const uint32_t layer = control->getFormLayer();
        // Takes away what opaque controls of higher layers cover; a control of layer 2 uses region
        // 3. The limit of 5 keeps the index within 6, the last region. Controls of the same layer
        // do not cut each other and simply overdraw.
        if (m_eORBMode == 2 && layer <= 5 && !m_layerRegions[layer + 1].isEmpty()) {
            GP::Region::sub(part, part, m_layerRegions[layer + 1]);
            if (part.isEmpty())
                continue;
        }
        control->onDraw(picture, part);
    }
    return true;
}

void Form::onDrawBackground(UIA::Picture& picture, const GP::Region& region)
{
    const GP::Point size = getVisibleSize();
    const GP::Rect area(0, 0, std::max(m_visibleSize.x, size.x), std::max(m_visibleSize.y, size.y));
    if (m_eORBMode == 1)
        calcOpaqueControlRegion(m_layerRegions[0]);
    const bool cull = m_eORBMode != 0 && !m_layerRegions[0].isEmpty();
    for (const GP::Rect& r : region) {
        // Skips just those rectangles that lie wholly under opaque controls; a partly covered one
        // is drawn in full and overdrawn later.
        if (cull && m_layerRegions[0].testRect(r) == GP::Region::eInside)
            continue;
        onDrawBackground(picture, area, r);
    }
}

void Form::onDrawBackground(UIA::Picture& picture, const GP::Rect& area, const GP::Rect& clip)
{
    m_background.draw(picture, area, 0, clip);
}

// Translations.

bool Form::translatePointToScreen(GP::Point& p)
{
    // The form leaves this and the translations below to its container. With no container the
    // result is false and the argument stays unchanged.
    return m_pFormContainer && m_pFormContainer->translatePointFormToScreen(*this, p);
}
bool Form::translatePointToWindow(GP::Point& p)
{
    return m_pFormContainer && m_pFormContainer->translatePointFormToWindow(*this, p);
}
bool Form::translateRectToScreen(GP::Rect& r)
{
    return m_pFormContainer && m_pFormContainer->translateRectFormToScreen(*this, r);
}
bool Form::translateRectToWindow(GP::Rect& r)
{
    return m_pFormContainer && m_pFormContainer->translateRectFormToWindow(*this, r);
}
bool Form::translatePointToOverlay(GP::Point& p)
{
    return m_pFormContainer && m_pFormContainer->translatePointFormToOverlay(*this, p);
}
bool Form::translateRectToOverlay(GP::Rect& r)
{
    return m_pFormContainer && m_pFormContainer->translateRectFormToOverlay(*this, r);
}
bool Form::translateRectFormToContainer(GP::Rect& r)
{
    return m_pFormContainer && m_pFormContainer->translateRectFormToContainer(*this, r);
}
bool Form::translatePointFormToContainer(GP::Point& p)
{
    return m_pFormContainer && m_pFormContainer->translatePointFormToContainer(*this, p);
}

// Automation lookups, front first.

Control* Form::getAutomationControlUnderPoint(GP::Point point, int& id)
{
    for (auto it = m_controls.rbegin(); it != m_controls.rend(); ++it) {
        Control* control = *it;
        const GP::Rect& r = control->getPosition();
        if (!control->isEnabled() || r.isEmpty() || point.x < r.left || point.x >= r.right || point.y < r.top ||
            point.y >= r.bottom)
            continue;
        // A negative id means that the control offers nothing at this point, and the search goes
        // on behind it. Containers are entered just when they are not automatable themselves, with
        // the point handed on unchanged.
        if (control->getAutomatable()) {
            const int32_t found = control->getAutomationID(point);
            if (found >= 0) {
                id = found;
                return control;
            }
        } else if (FormContainer* container = control->castToFormContainer()) {
            if (Control* inner = container->getAutomationControlUnderPoint(point, id))
                return inner;
        }
    }
    return nullptr;
}

Control* Form::getControlWithAutomationID(int id)
{
    if (id == -1)
        return nullptr;
    // Goes front to back, so the foremost control wins when several support the id.
    for (auto it = m_controls.rbegin(); it != m_controls.rend(); ++it) {
        Control* control = *it;
        if (control->getAutomatable()) {
            if (control->getSupportsAutomationID(id))
                return control;
        } else if (FormContainer* container = control->castToFormContainer()) {
            if (Control* inner = container->getControlWithAutomationID(id))
                return inner;
        }
    }
    return nullptr;
}

}  // namespace ZT::TGK
