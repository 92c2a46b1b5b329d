/*
 * Declares the base class for pages, which a container drives through virtual calls and which
 * derived forms adapt by overriding them. Setting a visible size goes through resize, so a form
 * that overrides only resize changes both entry points. Pending repaint state is a whole-form flag
 * plus a region, and cached opaque data has its own dirty flag; all of it starts out dirty, so a
 * new form is painted and computed in full. Controls and containers are friends and reach the
 * private capture, hover and timer state directly.
 */
#pragma once
// A page of controls: owns them in layer order, paints a background and the controls, tracks
// what needs repainting and which areas are opaque, lays its controls out on resize, routes
// events to them and reads and writes its form resource. Main thread only.
#include <array>
#include <cstdint>
#include <list>
#include <string>

#include "Control_TGK.h"
#include "PanelItem_TGK.h"

namespace ZT::TGK {

class FormContainer;
class ResourceManager;
class PictureManager;
class FontManager;

class Form : public UIA::EventTarget {
public:
    static constexpr uint32_t kRecordVersion = 6;
    // The same bit pattern as -1 in a signed 32-bit id, which StackedForm uses for "no previous
    // page". A form that keeps this default id therefore can't be remembered there as the previous
    // page.
    static constexpr uint32_t kNoID = 0xFFFFFFFF;
    static constexpr int kLayers = 7;
    // Read once per form, when m_eORBMode is initialised. Changing it affects forms built
    // afterwards and leaves existing ones as they are.
    static inline uint32_t s_eDefaultORBMode = 2;

    // One control may hold several entries, told apart by timerId. The interval is kept beside the
    // running countdown so that the countdown can be started again from it.
    struct TimerListener {
        Control* control;  // null: dropped while a tick walk runs
        uint32_t timerId;
        uint32_t interval;
        uint32_t countdown;
    };
    // The record a walk over the controls leaves where list changes can reach it: a flag that the
    // list changed and the control to visit next. Without it, a control that removes itself or its
    // neighbour while handling an event would leave the walk on a dead iterator.
    struct ReverseIteratorCheck {
        bool listChanged = false;
        Control* next = nullptr;
    };

    Form();
    // The form holds its controls as raw owning pointers, so a copy would lead to the same
    // controls being deleted twice.
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;
    ~Form() override;

    bool onEvent(uint32_t id, UIA::EventData* data) override;

    virtual bool create(uint32_t formId);
    virtual void resize(const GP::Point& size);
    virtual void setVisible(bool visible);
    // Virtual because the two sizes can differ: ScrollableForm answers with its viewport and keeps
    // m_visibleSize as the size of the content plane.
    virtual GP::Point getVisibleSize() const { return m_visibleSize; }
    virtual void setVisibleSize(const GP::Point& size) { resize(size); }
    virtual GP::Point getOptimalSize() const { return m_optimalSize; }
    // The base only stores the value. An override may lay out and invalidate as well, as
    // ScrollableForm does.
    virtual void setOptimalSize(const GP::Point& size) { m_optimalSize = size; }
    virtual bool isTransparent() const { return m_bTransparent; }
    virtual bool getOpaqueRegion(GP::Region& region) const;
    virtual void setResourceManager(ResourceManager* manager) { m_pResourceManager = manager; }
    virtual void setFormContainer(FormContainer* container) { m_pFormContainer = container; }
    virtual void init();
    virtual void deInit();
    // The argument is ignored and nothing is told to the container; the flag waits until the
    // invalid region is next asked for.
    virtual void invalidate(uint32_t) { m_bWhollyInvalid = true; }
    virtual void invalidateRegion(const GP::Region& region);
    virtual void invalidateRect(const GP::Rect& rect);
    // Not const, because asking hands over the pending area and clears it. A caller that drops the
    // result loses that repaint.
    virtual bool getInvalidRegion(GP::Region& region, uint32_t aspects);
    virtual void resetInvalidRegion();
    virtual void addControl(Control* control);
    virtual void frontControl(Control* control);
    virtual Control* detachControl(uint32_t id);
    virtual void removeControl(uint32_t id);
    virtual void removeAllControls();
    virtual void onControlLayerChanged(const Control& control);
    virtual void onControlEnableChanged(const Control& control);
    virtual void onControlVisibleChanged(const Control& control);
    virtual void onControlSelected(const Control& control, bool selected);
    virtual void onControlKeyFocusChanged(const Control& control, bool focus);
    virtual void onFormKeyFocusChanged(const Form& form, bool focus);
    virtual void setCursor(Control& control, void* cursor);
    virtual void resetCursor();
    virtual void onFormChanged();
    virtual bool onDraw(UIA::Picture& picture, const GP::Region& region);
    virtual bool read(GP::Stream& stream);
    virtual bool write(GP::Stream& stream);
    virtual bool translatePointToScreen(GP::Point& point);
    virtual bool translatePointToWindow(GP::Point& point);
    virtual bool translateRectToScreen(GP::Rect& rect);
    virtual bool translateRectToWindow(GP::Rect& rect);
    virtual bool translatePointToOverlay(GP::Point& point);
    virtual bool translateRectToOverlay(GP::Rect& rect);
    virtual bool translateRectFormToContainer(GP::Rect& rect);
    virtual bool translatePointFormToContainer(GP::Point& point);
    virtual Control* getAutomationControlUnderPoint(GP::Point point, int& id);
    virtual Control* getControlWithAutomationID(int id);
    virtual void setClientData(void*) {}
    virtual bool onMouseEvent(uint32_t id, UIA::MouseEventData* data);
    virtual void onLayoutControls(const GP::Point& oldSize);
    virtual void onDrawBackground(UIA::Picture& picture, const GP::Region& region);
    virtual void onDrawBackground(UIA::Picture& picture, const GP::Rect& area, const GP::Rect& clip);

    void setID(uint32_t id) { m_iID = id; }
    uint32_t getID() const { return m_iID; }
    Control* getControl(uint32_t id) const;
    PictureManager* getPictureManager() const;
    FontManager* getFontManager() const;
    void setResizable(bool resizable, const GP::Point& minimum);
    bool isResizable() const { return m_bResizable; }
    GP::Point getMinimumSize() const { return m_minimumSize; }
    void setOptDataDirty();
    bool isOptDataDirty() const { return m_bOptDataDirty; }
    bool isWhollyInvalid() const { return m_bWhollyInvalid; }
    void recalcOptData();
    bool calcOpaqueControlRegion(GP::Region& region) const;
    void updateControlVars(const Control& control);
    bool readControl(GP::Stream& stream, bool legacy);
    bool notifyControls(uint32_t id, UIA::EventData* data, bool stopWhenHandled, bool includeDisabled);

    bool isInitialized() const { return m_bInitialized; }
    bool isVisible() const { return m_bVisible; }
    const std::string& getHintText() const { return m_hintText; }
    void setHintText(const std::string& text) { m_hintText = text; }
    DETAIL::PanelItem& getBackground() { return m_background; }
    ResourceManager* getResourceManager() const { return m_pResourceManager; }
    FormContainer* getFormContainer() const { return m_pFormContainer; }
    const std::list<Control*>& getControls() const { return m_controls; }
    Control* getCaptureControl() const { return m_pCaptureControl; }
    Control* getHoverControl() const { return m_pHoverControl; }
    void setORBMode(uint32_t mode) { m_eORBMode = mode; }
    uint32_t getORBMode() const { return m_eORBMode; }
    // The layer must be 0 to kLayers - 1, that is 0 to 6; the index is not checked.
    const GP::Region& getLayerRegion(int layer) const { return m_layerRegions[size_t(layer)]; }
    size_t getTimerListenerCount() const;

private:
    friend class Control;
    friend class FormContainer;

    std::list<Control*>::iterator insertPosition(uint32_t layer);
    void markGuards();
    void releaseRoles(Control& control);
    void dropTimers(const Control* control);
    bool contains(const Control* control) const;
    void addTimerListener(Control* control, uint32_t timerId, uint32_t interval);
    void deleteTimerListener(Control* control, uint32_t timerId);
    void onTimerTick(UIA::EventData* data);
    bool hitTest(uint32_t id, UIA::EventData* data, const GP::Point& point);
    // Walks the controls front first with an iteration guard; visit answers (handled, stop).
    template <class Visit>
    bool walkControls(Visit&& visit);

    bool m_bInitialized = false;
    uint32_t m_iID = kNoID;
    std::string m_hintText;
    // For a ScrollableForm this is the content size, so its content starts at 300 by 200 behind a
    // viewport of 200 by 150.
    GP::Point m_visibleSize{300, 200};
    GP::Point m_minimumSize;
    GP::Point m_optimalSize;
    DETAIL::PanelItem m_background;
    bool m_bVisible = false;
    bool m_bResizable = false;
    bool m_bTransparent = false;
    ResourceManager* m_pResourceManager = nullptr;
    FormContainer* m_pFormContainer = nullptr;
    std::list<Control*> m_controls;
    bool m_bPointerInside = false;
    Control* m_pCaptureControl = nullptr;
    Control* m_pHoverControl = nullptr;
    Control* m_pHoverCandidate = nullptr;
    Control* m_pCursorControl = nullptr;
    // Taken from the shared default at construction and independent of it from then on.
    uint32_t m_eORBMode = s_eDefaultORBMode;
    std::array<GP::Region, kLayers> m_layerRegions;
    bool m_bOptDataDirty = true;
    bool m_bWhollyInvalid = true;
    GP::Region m_invalidRegion;
    // A list, so that entries stay where they are when a control adds a timer from inside a tick.
    std::list<TimerListener> m_timerListeners;
    // A depth rather than a flag, so that an inner tick walk ending does not look like the end of
    // the outer one.
    int32_t m_iTickDepth = 0;
    // One entry for each walk in progress, since event handling can nest. List entries keep their
    // address while others come and go.
    std::list<ReverseIteratorCheck> m_guards;
};

}  // namespace ZT::TGK
