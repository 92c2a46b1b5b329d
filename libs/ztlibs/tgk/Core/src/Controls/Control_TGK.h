/*
 * Declares the control base class together with the event numbers and data blocks that controls,
 * forms and listeners exchange. A control starts detached, gets its form in onInit and loses it in
 * onDestroy; between the two, position, layer, visibility, capture and timer calls are passed on
 * to that form. Events arrive through onEvent, and results leave through notifyListeners. Drawing
 * starts at the onDraw that takes a region, which calls the simple onDraw once per clipped
 * rectangle.
 */
#pragma once
// Base of every widget: a rectangle of one form that draws itself, takes part in the form's
// layering, invalidation and opaque regions, answers events and reports to its listeners.
// Main thread only.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "EventData_UIA.h"
#include "EventTarget_UIA.h"
#include "Picture_UIA.h"
#include "Point_GP.h"
#include "Rect_GP.h"
#include "Region_GP.h"
#include "Stream_GP.h"

namespace ZT::TGK {

class Form;
class FormContainer;
class Control;

// Toolkit events sent to controls and forms.
enum : uint32_t {
    kEventCaptureLost = 100001,
    kEventKeyFocusLost = 100002,
    kEventHintRequest = 100003,
    kEventHighlight = 100004,
};
// Listener events sent by controls.
enum : uint32_t {
    // These numbers overlap the toolkit events above: 100003 is a hint request when it arrives in
    // onEvent but a reflected event when it arrives in onControlEvent. The receiving method
    // decides which set applies.
    kListenerValue = 100001,
    kListenerHighlight = 100002,
    kListenerReflected = 100003,
    kListenerEditBegin = 100004,
    kListenerEditEnd = 100005,
    kListenerTextChanged = 100006,
};

// Senders in the base build this on the stack, so a listener must not keep the pointer after its
// call returns.
struct ControlEventData {
    uint32_t event = 0;
    UIA::EventData* data = nullptr;
};

// Sent with kListenerHighlight only; a listener casts the base pointer down after checking the
// event id.
struct HighlightControlEventData : ControlEventData {
    bool highlighted = false;
};

// 100003: the point in the receiving form's coordinates; the answer goes into text and lookup.
struct HintRequestEventData : UIA::EventData {
    GP::Point point;
    std::string text;
    bool lookup = false;
};

// 100004: the selected control, or null.
struct HighlightEventData : UIA::EventData {
    Control* control = nullptr;
};

// Listeners are owned elsewhere and remove themselves before they go away.
class ControlListener {
public:
    // Returning true marks the event as handled, which ends the round when the sender asked to
    // stop at the first handler.
    virtual bool onControlEvent(uint32_t controlId, uint32_t eventId, ControlEventData* data) = 0;

protected:
    // Protected and not virtual, so nobody can delete a listener through this interface; controls
    // merely borrow the pointers.
    ~ControlListener() = default;
};

// Subclasses usually override the simple onDraw, onInit, onDestroy, read and write, calling the
// base version of the last four to keep form pointer and record layout intact.
class Control : public UIA::EventTarget {
public:
    enum eAutomationState : int32_t { eAutoNone = 0, eAutoState1, eAutoState2, eAutoState3, eAutoState4, eAutoState5 };
    using Factory = Control* (*)();
    using NameFunction = const char* (*)();
    using AutomationDrawCallback = void (*)(UIA::Picture&, const Control&);
    struct ControlClassEntry {
        std::string name;
        Factory factory;
    };
    // The version that write emits and the highest that read accepts.
    static constexpr uint32_t kRecordVersion = 7;

    Control() = default;
    // Forms and timer entries refer to a control by its address, so a copy would not be known to
    // them.
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;
    // A control deleted while it still has a form takes its timer entries with it.
    ~Control() override;

    bool onEvent(uint32_t id, UIA::EventData* data) override;

    virtual void setID(uint32_t id) { m_iID = id; }
    virtual void setFormLayer(uint32_t layer);
    virtual void frontOfLayer();
    virtual void setPosition(const GP::Rect& rect);
    virtual bool isTransparent() const { return m_bTransparent; }
    virtual bool getOpaqueRegion(GP::Region& region) const;
    virtual void setEnable(bool enable);
    virtual void setVisible(bool visible);
    // Negative ids mean no automation; 0 is a valid id.
    virtual bool getAutomatable() const { return getAutomationID(0u) >= 0; }
    // The base has one id for its whole area and ignores the point; a control with several parts
    // can override this.
    virtual int32_t getAutomationID(GP::Point) const { return getAutomationID(0u); }
    // Only index 0 exists in the base, and every other index answers -1.
    virtual int32_t getAutomationID(uint32_t index) const { return index == 0 ? m_iAutomationID : -1; }
    virtual bool getSupportsAutomationID(int32_t id) const { return id >= 0 && getAutomationID(0u) == id; }
    virtual void setAutomationID(int32_t id);
    virtual void setAutomationState(int32_t, eAutomationState state);
    virtual eAutomationState getAutomationState(int32_t) const { return m_eAutomationState; }
    virtual void invalidate(uint32_t aspects);
    virtual bool getInvalidRegion(GP::Region& region, uint32_t aspects);
    virtual void resetInvalidAspects() { m_iInvalidAspects = 0; }
    // Overrides call this first if they need getForm, since it sets the pointer.
    virtual void onInit(Form* form) { m_pForm = form; }
    // Overrides that hand resources back to the form's managers must do so before calling this,
    // because getForm returns null afterwards.
    virtual void onDestroy() { m_pForm = nullptr; }
    virtual void onFormChanged() {}
    // Overriding just one of the two onDraw forms hides the other in the subclass, unless a using
    // declaration brings it back.
    virtual bool onDraw(UIA::Picture& picture, const GP::Region& region);
    virtual void onDraw(UIA::Picture&) {}
    virtual void onReleaseKeyFocus() {}
    virtual void addEventListener(ControlListener* listener) { m_listeners.push_back(listener); }
    virtual void removeEventListener(ControlListener* listener);
    virtual bool read(GP::Stream& stream);
    virtual bool write(GP::Stream& stream);
    virtual void setClientData(void*) {}
    virtual FormContainer* castToFormContainer() { return nullptr; }
    virtual bool notifyListeners(uint32_t eventId, ControlEventData* data, bool stopAtFirst);
    virtual bool reflectEvent(uint32_t event, UIA::EventData* data);
    virtual void onDrawAutomationState(UIA::Picture& picture, const GP::Region& region);

    void setCursor(void* cursor);
    void setMouseCapture();
    bool hasMouseCapture() const;
    bool releaseMouseCapture();
    void setTimer(uint32_t timerId, uint32_t interval);
    void deleteTimer(uint32_t timerId);
    void startEdit(uint32_t event, UIA::EventData* data);
    // Ends an edit gesture: 100005 once when one is open.
    void endEdit(uint32_t event, UIA::EventData* data);
    void translatePointToScreen(GP::Point& point);
    void translatePointToWindow(GP::Point& point);
    void translateRectToWindow(GP::Rect& rect);

    static Control* createObject(const char* name);
    static void addControlClass(const char* name, Factory factory);
    static void addControlClass(NameFunction nameFunction, Factory factory);
    static void clearControlClasses();
    // The registered classes in the order of registration.
    static const std::vector<ControlClassEntry>& getControlClasses() { return m_collControlClasses; }
    static void drawAutomationState(UIA::Picture& picture, eAutomationState state, const GP::Rect& rect);
    static void defaultAutomationDrawCallback(UIA::Picture& picture, const Control& control);
    static void useDefaultAutomationDrawCallback(bool use);
    static bool isDefaultAutomationDrawCallbackUsed() { return m_pAutomationDrawCallback != nullptr; }

    const std::string& getClassName() const { return m_className; }
    const std::string& getExtendedClassName() const { return m_extendedClassName; }
    void setExtendedClassName(const std::string& name) { m_extendedClassName = name; }
    const GP::Rect& getPosition() const { return m_position; }
    uint32_t getID() const { return m_iID; }
    const std::string& getHintText() const { return m_hintText; }
    void setHintText(const std::string& text) { m_hintText = text; }
    uint32_t getFormLayer() const { return m_iFormLayer; }
    // Stores the flag without invalidating, so a visible change needs a separate invalidate call.
    void setTransparent(bool transparent) { m_bTransparent = transparent; }
    uint32_t getLayoutAnchors() const { return m_iLayoutAnchors; }
    void setLayoutAnchors(uint32_t anchors) { m_iLayoutAnchors = anchors; }
    bool isHighlightable() const { return m_bHighlightable; }
    void setHighlightable(bool highlightable) { m_bHighlightable = highlightable; }
    bool isHighlighted() const { return m_bHighlighted; }
    uint32_t getInvalidAspects() const { return m_iInvalidAspects; }
    bool isEnabled() const { return m_bEnabled; }
    bool isVisible() const { return m_bVisible; }
    uint32_t getEditDepth() const { return m_iEditDepth; }
    Form* getForm() const { return m_pForm; }
    size_t getListenerCount() const { return m_listeners.size(); }

    // Shared by all controls: changing it alters what invalidate(0) means everywhere.
    static inline uint32_t s_uDefaultInvalidAspects = 0xFFFF;

protected:
    // For controls whose gestures nest or end on their own schedule; no notice is sent.
    void setEditDepth(uint32_t depth) { m_iEditDepth = depth; }
    // Clips the picture to each rectangle of region in turn (within its current clip) and calls f.
    template <class F>
    static void forEachClippedRect(UIA::Picture& picture, const GP::Region& region, F&& f);

private:
    std::string m_className;
    std::string m_extendedClassName;
    GP::Rect m_position;
    uint32_t m_iID = 0;
    std::string m_hintText;
    uint32_t m_iFormLayer = 3;
    // Transparent by default, so a control claims no opaque area until told otherwise.
    bool m_bTransparent = true;
    uint32_t m_iLayoutAnchors = 0;
    bool m_bHighlightable = false;
    bool m_bHighlighted = false;
    uint32_t m_iInvalidAspects = 0;
    bool m_bEnabled = false;
    // Controls start hidden and disabled; setVisible and setEnable must be called before they
    // count as shown or usable.
    bool m_bVisible = false;
    int32_t m_iAutomationID = -1;
    eAutomationState m_eAutomationState = eAutoNone;
    // Above 0 while an edit gesture is open.
    uint32_t m_iEditDepth = 0;
    // Not owned; null before onInit and after onDestroy.
    Form* m_pForm = nullptr;
    // Borrowed pointers in call order. Adding a listener twice makes it called twice, and one
    // removal takes out only the first entry.
    std::vector<ControlListener*> m_listeners;

    // One setting for all controls; null turns the overlay off.
    static inline AutomationDrawCallback m_pAutomationDrawCallback = nullptr;
    static std::vector<ControlClassEntry> m_collControlClasses;
};

// Runs f once per rectangle and restores origin and clip after each run, so f may change both
// freely. With an old clip of (0,0,50,50), the rectangle (40,40,80,80) is narrowed to
// (40,40,50,50).
template <class F>
void Control::forEachClippedRect(UIA::Picture& picture, const GP::Region& region, F&& f)
{
    const bool hadClip = picture.isClipActive();
    const GP::Rect oldClip = picture.getClipRect();
    const GP::Point oldOrigin = picture.getOrigin();
    for (const GP::Rect& r : region) {
        GP::Rect clip = r;
        if (hadClip) {
            // Clip rectangle is held in drawing coordinates of the current origin.
            clip.left = std::max(clip.left, oldClip.left);
            clip.top = std::max(clip.top, oldClip.top);
            clip.right = std::min(clip.right, oldClip.right);
            clip.bottom = std::min(clip.bottom, oldClip.bottom);
            // A rectangle outside the old clip gives inverted edges, such as left 60 and right 50,
            // so a default rectangle replaces it. f is still called.
            if (clip.isEmpty())
                clip = GP::Rect();
        }
        picture.setClipRect(clip);
        f();
        // The origin goes back first, because the saved clip is expressed in coordinates of that
        // origin.
        picture.setOrigin(oldOrigin);
        if (hadClip)
            picture.setClipRect(oldClip);
        else
            picture.resetClipRect();
    }
}

}  // namespace ZT::TGK
