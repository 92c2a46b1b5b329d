/*
 * Implements the behaviour shared by the toolkit's widgets, leaving to the owning form the work
 * that spans several controls. State setters such as setEnable and setVisible compare first, store
 * the new value and then tell the form, so an unchanged value costs nothing and a control without
 * a form just keeps its state. Repaint requests gather as aspect bits until they are reset, while
 * an area the control gives up goes straight to the form. Listener notices, versioned stream
 * records and one shared table of named factories complete the base.
 */
#include "Control_TGK.h"

#include <cstring>
#include <memory>

#include "Assertion_GP.h"
#include "Form_TGK.h"
#include "FormContainer_TGK.h"
#include "PanelItem_TGK.h"

namespace ZT::TGK {

std::vector<Control::ControlClassEntry> Control::m_collControlClasses;

Control::~Control()
{
    // onDestroy clears m_pForm, so a control detached first skips this; otherwise the form's timer
    // entries would keep a dangling pointer.
    if (m_pForm != nullptr)
        m_pForm->dropTimers(this);
}

bool Control::onEvent(uint32_t id, UIA::EventData* data)
{
    switch (id) {
    case UIA::kEventMouseButton: {
        const auto* mouse = static_cast<const UIA::MouseButtonEventData*>(data);
        // Any left-button state except up selects the control. The event still counts as
        // unhandled, so false is returned after the selection.
        if (mouse != nullptr && mouse->button == UIA::kMouseLeft && mouse->state != UIA::kMouseUp && m_pForm)
            m_pForm->onControlSelected(*this, m_bHighlightable);
        return false;
    }
    case kEventKeyFocusLost:
        onReleaseKeyFocus();
        return true;
    case kEventHintRequest: {
        auto* hint = static_cast<HintRequestEventData*>(data);
        if (m_hintText.empty() || hint == nullptr)
            return false;
        hint->lookup = true;
        hint->text = m_hintText;
        return true;
    }
    case kEventHighlight: {
        const auto* highlight = static_cast<const HighlightEventData*>(data);
        if (m_bHighlightable && highlight != nullptr) {
            // The event names the one selected control and each receiver compares itself with it.
            // If A was highlighted and the event names B, A turns false and B true, each with one
            // invalidation and one notice; repeating the event changes nothing.
            const bool selected = highlight->control == this;
            if (selected != m_bHighlighted) {
                m_bHighlighted = selected;
                invalidate(0);
                HighlightControlEventData notice;
                notice.highlighted = selected;
                notifyListeners(kListenerHighlight, &notice, false);
            }
        }
        return true;
    }
    default:
        return false;
    }
}

void Control::setFormLayer(uint32_t layer)
{
    // Layers 0 to 7 are kept as given and anything larger becomes 6: a request for 9 gives 6,
    // while 7 stays 7.
    if (layer > 7)
        layer = 6;
    if (layer == m_iFormLayer)
        return;
    m_iFormLayer = layer;
    if (m_pForm)
        m_pForm->onControlLayerChanged(*this);
}

void Control::frontOfLayer()
{
    if (m_pForm)
        m_pForm->frontControl(this);
}

void Control::setPosition(const GP::Rect& rect)
{
    if (rect == m_position)
        return;
    if (m_pForm && m_bVisible) {
        // Only the part of the old rectangle that the new one does not cover goes to the form.
        // Moving from (0,0,10,10) to (5,0,15,10) leaves the strip (0,0,5,10) for the form to
        // repaint, and the new area is handled by the invalidate call at the end.
        GP::Region old(m_position);
        old.sub(rect);
        m_pForm->invalidateRegion(old);
        m_position = rect;
        m_pForm->setOptDataDirty();
    } else {
        m_position = rect;
    }
    invalidate(0);
}

bool Control::getOpaqueRegion(GP::Region& region) const
{
    // Asks the virtual isTransparent, not the flag, so a subclass that derives transparency from
    // its picture needs no override here.
    if (isTransparent())
        return false;
    GP::Region r(m_position);
    region.expropriate(r);
    return true;
}

void Control::setEnable(bool enable)
{
    if (enable == m_bEnabled)
        return;
    m_bEnabled = enable;
    if (m_pForm)
        m_pForm->onControlEnableChanged(*this);
}

void Control::setVisible(bool visible)
{
    if (visible == m_bVisible)
        return;
    // The new state is stored before the form is told, so the form already sees it when it queries
    // the control.
    m_bVisible = visible;
    if (m_pForm)
        m_pForm->onControlVisibleChanged(*this);
    // A shown control can repaint itself through its own aspects. A hidden one leaves its
    // rectangle to the form, so that whatever lies beneath is drawn again.
    if (visible)
        invalidate(0);
    else if (m_pForm)
        m_pForm->invalidateRect(m_position);
}

void Control::setAutomationID(int32_t id)
{
    m_iAutomationID = id;
    // An id of -1 means no automation, so a state left from the earlier id is dropped and its
    // overlay repainted away.
    if (id == -1 && m_eAutomationState != eAutoNone) {
        m_eAutomationState = eAutoNone;
        invalidate(0);
    }
}

void Control::setAutomationState(int32_t, eAutomationState state)
{
    if (state == m_eAutomationState)
        return;
    m_eAutomationState = state;
    invalidate(0);
}

void Control::invalidate(uint32_t aspects)
{
    // Bits accumulate over several calls until resetInvalidAspects; 0 stands for the default mask,
    // not for nothing.
    m_iInvalidAspects |= aspects == 0 ? s_uDefaultInvalidAspects : aspects;
}

bool Control::getInvalidRegion(GP::Region& region, uint32_t aspects)
{
    // Here 0 does mean nothing to repaint, unlike in invalidate. Any set bit yields the whole
    // rectangle, since the base does not map aspects to parts.
    if (aspects == 0)
        return false;
    GP::Region r(m_position);
    region.expropriate(r);
    return true;
}

bool Control::onDraw(UIA::Picture& picture, const GP::Region& region)
{
    // The single-argument onDraw runs once for each rectangle, so a region of three rectangles
    // draws the control three times under different clips. The automation overlay follows in a
    // second pass and therefore lies on top.
    forEachClippedRect(picture, region, [&] { onDraw(picture); });
    if (getAutomatable() && m_pAutomationDrawCallback != nullptr)
        onDrawAutomationState(picture, region);
    return true;
}

void Control::onDrawAutomationState(UIA::Picture& picture, const GP::Region& region)
{
    AutomationDrawCallback callback = m_pAutomationDrawCallback;
    if (callback == nullptr)
        return;
    forEachClippedRect(picture, region, [&] { callback(picture, *this); });
}

void Control::removeEventListener(ControlListener* listener)
{
    auto it = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (it != m_listeners.end())
        m_listeners.erase(it);
}

bool Control::read(GP::Stream& stream)
{
    // Versions up to 5 hold no rectangle, layer or hint that is kept here; their name and unused
    // numbers are still read, because the stream must end up at the first field of the subclass
    // record. Version 6 brings rectangle and layer, version 7 the hint text.
    uint32_t version = stream.readU32();
    if (version > kRecordVersion) {
        ZT_FAIL("Invalid Control resource version!");
        version = kRecordVersion;
    }
    if (version <= 5) {
        std::unique_ptr<char[]> skipped(stream.readShortCString());
        stream.readU32();
        if (version == 2) {
            stream.readU32();
        } else if (version >= 3) {
            m_bTransparent = stream.readU32() != 0;
            if (version == 3)
                stream.readU32();
        }
        m_iLayoutAnchors = version == 5 ? stream.readU32() : 0;
    } else {
        GP::Rect rect;
        rect.left = stream.readS32();
        rect.top = stream.readS32();
        rect.right = stream.readS32();
        rect.bottom = stream.readS32();
        // Goes through the virtual setter, so an attached, visible control also has its old area
        // repainted.
        setPosition(rect);
        m_bTransparent = stream.readBoolean();
        m_iLayoutAnchors = stream.readU32();
        m_iFormLayer = stream.readU32();
        if (version == 7)
            m_hintText = stream.readString();
    }
    return DETAIL::isStreamGood(stream);
}

bool Control::write(GP::Stream& stream)
{
    // The field order must match the branch of read for versions above 5; a new field needs a
    // higher kRecordVersion and a version test there.
    stream.writeU32(kRecordVersion);
    stream.writeS32(m_position.left);
    stream.writeS32(m_position.top);
    stream.writeS32(m_position.right);
    stream.writeS32(m_position.bottom);
    stream.writeBoolean(m_bTransparent);
    stream.writeU32(m_iLayoutAnchors);
    stream.writeU32(m_iFormLayer);
    stream.writeString(m_hintText);
    return DETAIL::isStreamGood(stream);
}

bool Control::notifyListeners(uint32_t eventId, ControlEventData* data, bool stopAtFirst)
{
    if (m_listeners.empty())
        return false;
    bool result = false;
    // The count is fixed up front so that listeners appended during the calls do not lengthen the
    // loop, and the second loop test covers removals. Without stopAtFirst, the result is true if
    // any called listener handled the event.
    const size_t count = m_listeners.size();
    // By index: a listener may remove listeners while it is called.
    for (size_t i = 0; i < count && i < m_listeners.size(); ++i) {
        const bool handled = m_listeners[i]->onControlEvent(m_iID, eventId, data);
        if (handled && stopAtFirst)
            return true;
        result = result || handled;
    }
    return result;
}

bool Control::reflectEvent(uint32_t event, UIA::EventData* data)
{
    ControlEventData notice;
    notice.event = event;
    notice.data = data;
    // Listeners receive the reflected id as eventId and find the original event number in the
    // notice.
    return notifyListeners(kListenerReflected, &notice, false);
}

void Control::setCursor(void* cursor)
{
    if (m_pForm)
        m_pForm->setCursor(*this, cursor);
}

void Control::setMouseCapture()
{
    if (m_pForm == nullptr || m_pForm->m_pCaptureControl == this)
        return;
    FormContainer* container = m_pForm->getFormContainer();
    if (m_pForm->m_pCaptureControl != nullptr) {
        // A form has one capture holder at a time. The old one is cleared before the container is
        // told, so code running during the release no longer finds it.
        m_pForm->m_pCaptureControl = nullptr;
        if (container)
            container->releaseMouseCapture();
    }
    m_pForm->m_pCaptureControl = this;
    if (container)
        container->setMouseCapture(*m_pForm);
}

bool Control::hasMouseCapture() const
{
    return m_pForm != nullptr && m_pForm->m_pCaptureControl == this;
}

bool Control::releaseMouseCapture()
{
    if (m_pForm == nullptr)
        return false;
    // Ends the form's capture whichever of its controls holds it. The result says that a form
    // exists, not that a capture was active.
    if (m_pForm->m_pCaptureControl != nullptr) {
        m_pForm->m_pCaptureControl = nullptr;
        if (FormContainer* container = m_pForm->getFormContainer())
            container->releaseMouseCapture();
    }
    return true;
}

void Control::setTimer(uint32_t timerId, uint32_t interval)
{
    if (m_pForm)
        m_pForm->addTimerListener(this, timerId, interval);
}

void Control::deleteTimer(uint32_t timerId)
{
    if (m_pForm)
        m_pForm->deleteTimerListener(this, timerId);
}

void Control::startEdit(uint32_t event, UIA::EventData* data)
{
    // Only the step from 0 to 1 sends a notice; nested starts just raise the depth.
    if (m_iEditDepth++ != 0)
        return;
    ControlEventData notice;
    notice.event = event;
    notice.data = data;
    notifyListeners(kListenerEditBegin, &notice, false);
}

void Control::endEdit(uint32_t event, UIA::EventData* data)
{
    if (m_iEditDepth == 0)
        return;
    // One call closes all nested starts: after three startEdit calls the depth falls from 3 to 0
    // and a single end notice goes out.
    m_iEditDepth = 0;
    ControlEventData notice;
    notice.event = event;
    notice.data = data;
    notifyListeners(kListenerEditEnd, &notice, false);
}

void Control::translatePointToScreen(GP::Point& point)
{
    if (m_pForm)
        m_pForm->translatePointToScreen(point);
}

void Control::translatePointToWindow(GP::Point& point)
{
    if (m_pForm)
        m_pForm->translatePointToWindow(point);
}

void Control::translateRectToWindow(GP::Rect& rect)
{
    if (m_pForm)
        m_pForm->translateRectToWindow(rect);
}

Control* Control::createObject(const char* name)
{
    if (name == nullptr)
        return nullptr;
    const size_t length = std::strlen(name);
    for (const ControlClassEntry& entry : m_collControlClasses) {
        // The first match wins, so registering a name twice leaves the later factory unreachable
        // by name. The caller owns the returned object.
        if (entry.name.size() == length && std::memcmp(entry.name.data(), name, length) == 0) {
            Control* control = entry.factory();
            if (control != nullptr)
                control->m_className = entry.name;
            return control;
        }
    }
    return nullptr;
}

void Control::addControlClass(const char* name, Factory factory)
{
    // A std::string cannot be built from a null pointer, hence the empty replacement.
    m_collControlClasses.push_back(ControlClassEntry{name ? name : "", factory});
}

void Control::addControlClass(NameFunction nameFunction, Factory factory)
{
    addControlClass(nameFunction(), factory);
}

void Control::clearControlClasses()
{
    // Swapping with a temporary also gives back the storage, which clear() would keep.
    std::vector<ControlClassEntry>().swap(m_collControlClasses);
}

void Control::drawAutomationState(UIA::Picture& picture, eAutomationState state, const GP::Rect& rect)
{
    static constexpr uint32_t kColours[6] = {0, 0x99FF0000, 0x9900FF00, 0x99FF0000, 0x99FFFF00, 0x990000FF};
    // Keeps the index within 1 to 5, so the first table entry is never drawn.
    if (state <= eAutoNone || state > eAutoState5)
        return;
    picture.drawRectangle(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, kColours[state]);
}

void Control::defaultAutomationDrawCallback(UIA::Picture& picture, const Control& control)
{
    const eAutomationState state = control.getAutomationState(-1);
    if (state != eAutoNone)
        drawAutomationState(picture, state, control.getPosition());
}

void Control::useDefaultAutomationDrawCallback(bool use)
{
    m_pAutomationDrawCallback = use ? &defaultAutomationDrawCallback : nullptr;
}

}  // namespace ZT::TGK
