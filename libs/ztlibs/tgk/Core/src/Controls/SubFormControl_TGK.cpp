/*
 * Hosts an embedded form inside a control. Events, drawing and region queries go down to the
 * embedded form, shifted so that the control's top-left becomes its origin; cursor, capture, focus
 * and coordinate requests come back up and are passed to the owner form. onInit creates the
 * embedded form if there is none, sizes it, adds it to the container and initialises it. onDestroy
 * only de-initialises it, so a later onInit uses the same form again, and the destructor deletes
 * it.
 */
#include "SubFormControl_TGK.h"

#include <memory>

#include "Assertion_GP.h"
#include "Form_TGK.h"
#include "PanelItem_TGK.h"

namespace ZT::TGK {

SubFormControl::SubFormControl()
{
    setTransparent(false);
}

SubFormControl::~SubFormControl()
{
    // The form is de-initialised while it still has its container, then detached before the
    // delete, so that its destructor no longer finds this half-destroyed object.
    if (m_pEmbeddedForm != nullptr) {
        m_pEmbeddedForm->deInit();
        m_pEmbeddedForm->setFormContainer(nullptr);
        delete m_pEmbeddedForm;
        m_pEmbeddedForm = nullptr;
    }
    resetForms();
}

ResourceManager* SubFormControl::getResourceManager() const
{
    return getForm() ? getForm()->getResourceManager() : nullptr;
}

Form* SubFormControl::onCreateEmbeddedForm()
{
    // Null is not a failure here: onInit then makes a plain Form itself, so both branches end with
    // the same type. A derived class overrides this to embed another kind of form.
    return m_embeddedFormClassName.empty() ? nullptr : new Form();
}

void SubFormControl::onInit(Form* form)
{
    Control::onInit(form);
    setParent(form ? form->getFormContainer() : nullptr);
    // Without a form or its resource manager nothing is embedded and no timer is started; the
    // other methods therefore have to cope with a null embedded form.
    if (form == nullptr || form->getResourceManager() == nullptr)
        return;
    // A form left from an earlier onInit is kept, since onDestroy does not delete it.
    if (m_pEmbeddedForm == nullptr) {
        m_pEmbeddedForm = onCreateEmbeddedForm();
        if (m_pEmbeddedForm == nullptr)
            m_pEmbeddedForm = new Form();
        // A form handed in with resources of its own keeps them.
        if (m_pEmbeddedForm->getResourceManager() == nullptr)
            m_pEmbeddedForm->setResourceManager(form->getResourceManager());
    }
    const GP::Rect& pos = getPosition();
    const GP::Point controlSize(pos.right - pos.left, pos.bottom - pos.top);
    // With an id the form comes from a resource, and one that is not resizable dictates the
    // control's size: a control at (10, 20) with a fixed form of 150 by 80 becomes (10, 20, 160,
    // 100). The base setPosition is called directly because the override would resize the form
    // again. With id 0 the form takes the control's size.
    if (m_iEmbeddedFormID != 0) {
        createAndAddForm(m_pEmbeddedForm, m_iEmbeddedFormID, true);
        if (m_pEmbeddedForm->isResizable()) {
            m_pEmbeddedForm->setVisibleSize(controlSize);
        } else {
            const GP::Point size = m_pEmbeddedForm->getVisibleSize();
            Control::setPosition(GP::Rect(pos.left, pos.top, pos.left + size.x, pos.top + size.y));
        }
    } else {
        m_pEmbeddedForm->setVisibleSize(controlSize);
        addForm(m_pEmbeddedForm, true);
    }
    m_pEmbeddedForm->init();
    form->setOptDataDirty();
    // The flag keeps a repeated onInit from subscribing a second time; onDestroy clears it
    // together with the timer.
    if (!m_bTimerSubscribed) {
        setTimer(0, 0);
        m_bTimerSubscribed = true;
    }
}

// Undoes onInit in reverse: there Control::onInit runs first, here Control::onDestroy runs last,
// after the timer, the embedded form and the parent link are dealt with.
void SubFormControl::onDestroy()
{
    deleteTimer(0);
    m_bTimerSubscribed = false;
    if (m_pEmbeddedForm != nullptr)
        m_pEmbeddedForm->deInit();
    resetForms();
    setParent(nullptr);
    Control::onDestroy();
}

void SubFormControl::setPosition(const GP::Rect& rect)
{
    GP::Rect target = rect;
    // The embedded form has the last word on the size. If 300 by 200 is asked for and the form
    // stays at 250 by 200, the control becomes 250 wide as well. The form is invalidated while it
    // still has its old size, and an unchanged rectangle skips all of this.
    if (!(rect == getPosition()) && m_pEmbeddedForm != nullptr) {
        m_pEmbeddedForm->invalidate(0);
        m_pEmbeddedForm->setVisibleSize(GP::Point(rect.right - rect.left, rect.bottom - rect.top));
        const GP::Point size = m_pEmbeddedForm->getVisibleSize();
        target.right = target.left + size.x;
        target.bottom = target.top + size.y;
        m_pEmbeddedForm->setOptDataDirty();
    }
    Control::setPosition(target);
}

bool SubFormControl::isTransparent() const
{
    return m_pEmbeddedForm == nullptr || m_pEmbeddedForm->isTransparent();
}

bool SubFormControl::getOpaqueRegion(GP::Region& region) const
{
    // An opaque form covers the whole rectangle. Otherwise the form may still report opaque parts,
    // which are moved from its coordinates to those of the owner form.
    if (!isTransparent()) {
        GP::Region r(getPosition());
        region.expropriate(r);
        return true;
    }
    if (m_pEmbeddedForm == nullptr || !m_pEmbeddedForm->getOpaqueRegion(region))
        return false;
    region.moveBy(getPosition().left, getPosition().top);
    return true;
}

bool SubFormControl::getInvalidRegion(GP::Region& region, uint32_t aspects)
{
    // With aspects set, the whole control is reported together with the form's region. With none,
    // only the form's part is, so a small change inside does not redraw everything: (0, 0, 10, 10)
    // in a control at (50, 60) is reported as (50, 60, 60, 70).
    GP::Region inner;
    const bool innerInvalid = m_pEmbeddedForm != nullptr && m_pEmbeddedForm->getInvalidRegion(inner, 0);
    if (innerInvalid)
        inner.moveBy(getPosition().left, getPosition().top);
    if (aspects != 0) {
        GP::Region own(getPosition());
        GP::Region::add(region, own, inner);
        return true;
    }
    if (!innerInvalid)
        return false;
    region.expropriate(inner);
    return true;
}

void SubFormControl::resetInvalidAspects()
{
    // Both levels are reset together; a region left in the embedded form would be reported again
    // by the next getInvalidRegion.
    Control::resetInvalidAspects();
    if (m_pEmbeddedForm != nullptr)
        m_pEmbeddedForm->resetInvalidRegion();
}

void SubFormControl::onFormChanged()
{
    setParent(getForm() ? getForm()->getFormContainer() : nullptr);
    if (m_pEmbeddedForm != nullptr)
        FormContainer::onFormChanged(*m_pEmbeddedForm);
}

bool SubFormControl::onDraw(UIA::Picture& picture, const GP::Region& region)
{
    // The embedded form draws with its own origin and clip, so both are saved and put back for
    // whatever is drawn next. The region is shifted in a copy, because Control::onDraw below still
    // needs it in the owner's coordinates.
    if (m_pEmbeddedForm != nullptr) {
        const GP::Point origin = picture.getOrigin();
        const bool hadClip = picture.isClipActive();
        const GP::Rect clip = picture.getClipRect();
        const GP::Rect& pos = getPosition();
        picture.setOrigin(GP::Point(origin.x + pos.left, origin.y + pos.top));
        GP::Region inner;
        region.copyTo(inner);
        inner.moveBy(-pos.left, -pos.top);
        m_pEmbeddedForm->onDraw(picture, inner);
        picture.setOrigin(origin);
        if (hadClip)
            picture.setClipRect(clip);
        else
            picture.resetClipRect();
    }
    return Control::onDraw(picture, region);
}

bool SubFormControl::onEvent(uint32_t id, UIA::EventData* data)
{
    if (m_pEmbeddedForm == nullptr)
        return Control::onEvent(id, data);
    const GP::Rect& pos = getPosition();
    // These ids are taken to carry mouse data with a point. For a control at (100, 50) the point
    // (130, 70) reaches the form as (30, 20); it is restored afterwards because the sender goes on
    // using the same object.
    if ((id >= 1000 && id <= 1099) || id == 1300) {
        auto* mouse = static_cast<UIA::MouseEventData*>(data);
        if (mouse == nullptr)
            return m_pEmbeddedForm->sendEvent(id, data);
        const UIA::Point32 saved = mouse->point;
        mouse->point.x -= pos.left;
        mouse->point.y -= pos.top;
        const bool result = m_pEmbeddedForm->sendEvent(id, data);
        mouse->point = saved;
        return result;
    }
    switch (id) {
    // These two are answered as unhandled and do not reach the embedded form.
    case 1301:
    case 1303:
        return false;
    // The embedded form hears of the loss first, then both levels let go of the capture. The calls
    // name their base class because the override would release the control's side without the
    // check on the owner.
    case kEventCaptureLost:
        m_pEmbeddedForm->sendEvent(id, data);
        if (Form* owner = getForm(); owner != nullptr && owner->getCaptureControl() != nullptr)
            Control::releaseMouseCapture();
        FormContainer::releaseMouseCapture();
        return true;
    // The control's own highlight handling is extra: its result is dropped and the form's answer
    // is returned.
    case kEventHighlight:
        if (isHighlightable())
            Control::onEvent(id, data);
        return m_pEmbeddedForm->sendEvent(id, data);
    case kEventHintRequest: {
        auto* hint = static_cast<HintRequestEventData*>(data);
        if (hint == nullptr)
            return false;
        const GP::Point saved = hint->point;
        hint->point.x -= pos.left;
        hint->point.y -= pos.top;
        // The embedded form is asked first. The point is restored before the control's own hint is
        // tried, since that works in the owner's coordinates.
        const bool inner = m_pEmbeddedForm->sendEvent(id, data);
        hint->point = saved;
        return inner || Control::onEvent(id, data);
    }
    default:
        // Whatever has no case above goes to the embedded form alone; Control::onEvent does not
        // see it.
        return m_pEmbeddedForm->sendEvent(id, data);
    }
}

void SubFormControl::setCursor(Form& form, void* cursor)
{
    FormContainer::setCursor(form, cursor);
    Control::setCursor(cursor);
}

void SubFormControl::resetCursor()
{
    if (getForm())
        getForm()->resetCursor();
    FormContainer::resetCursor();
}

// This and the five reports below climb to the owner form, and are dropped while there is none.
void SubFormControl::onControlEnableChanged(const Control& control)
{
    if (getForm())
        getForm()->onControlEnableChanged(control);
}

void SubFormControl::onControlVisibleChanged(const Control& control)
{
    if (getForm())
        getForm()->onControlVisibleChanged(control);
}

void SubFormControl::onControlSelected(const Control& control, const Form&, bool selected)
{
    // The form argument is not passed on, as the owner form takes just the control and the state.
    if (getForm())
        getForm()->onControlSelected(control, selected);
}

void SubFormControl::onControlKeyFocusChanged(const Control& control, bool focus)
{
    if (getForm())
        getForm()->onControlKeyFocusChanged(control, focus);
}

void SubFormControl::onFormKeyFocusChanged(const Form& form, bool focus)
{
    if (getForm())
        getForm()->onFormKeyFocusChanged(form, focus);
}

void SubFormControl::onChildOptDataDirty()
{
    if (getForm())
        getForm()->setOptDataDirty();
}

// The capture is held at two levels: the container side notes the embedded form, and the control
// side takes the capture in the owner form. The result is that of the container side.
bool SubFormControl::setMouseCapture(Form& form)
{
    const bool result = FormContainer::setMouseCapture(form);
    Control::setMouseCapture();
    return result;
}

bool SubFormControl::releaseMouseCapture()
{
    const bool result = FormContainer::releaseMouseCapture();
    Control::releaseMouseCapture();
    return result;
}

Control* SubFormControl::getAutomationControlUnderPoint(GP::Point point, int& id)
{
    if (m_pEmbeddedForm == nullptr)
        return nullptr;
    // The point is a copy, so the caller's own stays in the owner's coordinates.
    point.x -= getPosition().left;
    point.y -= getPosition().top;
    return m_pEmbeddedForm->getAutomationControlUnderPoint(point, id);
}

Control* SubFormControl::getControlWithAutomationID(int id)
{
    return m_pEmbeddedForm ? m_pEmbeddedForm->getControlWithAutomationID(id) : nullptr;
}

// At (100, 50) the form rectangle (5, 5, 15, 15) becomes (105, 55, 115, 65). The form argument is
// ignored, since there is one embedded form.
bool SubFormControl::translateRectFormToContainer(const Form&, GP::Rect& rect)
{
    const GP::Rect& pos = getPosition();
    rect.left += pos.left;
    rect.right += pos.left;
    rect.top += pos.top;
    rect.bottom += pos.top;
    return true;
}

bool SubFormControl::translatePointFormToContainer(const Form&, GP::Point& point)
{
    point.x += getPosition().left;
    point.y += getPosition().top;
    return true;
}

bool SubFormControl::translatePointContainerToForm(const Form&, GP::Point& point)
{
    point.x -= getPosition().left;
    point.y -= getPosition().top;
    return true;
}

// Goes one level up by adding the control's offset, then lets the owner form do the rest. The
// owner is checked first, so without one the rectangle comes back unchanged. The five methods
// below work the same way.
bool SubFormControl::translateRectFormToScreen(const Form& form, GP::Rect& rect)
{
    if (getForm() == nullptr)
        return false;
    translateRectFormToContainer(form, rect);
    return getForm()->translateRectToScreen(rect);
}

bool SubFormControl::translateRectFormToWindow(const Form& form, GP::Rect& rect)
{
    if (getForm() == nullptr)
        return false;
    translateRectFormToContainer(form, rect);
    return getForm()->translateRectToWindow(rect);
}

bool SubFormControl::translatePointFormToScreen(const Form& form, GP::Point& point)
{
    if (getForm() == nullptr)
        return false;
    translatePointFormToContainer(form, point);
    return getForm()->translatePointToScreen(point);
}

bool SubFormControl::translatePointFormToWindow(const Form& form, GP::Point& point)
{
    if (getForm() == nullptr)
        return false;
    translatePointFormToContainer(form, point);
    return getForm()->translatePointToWindow(point);
}

bool SubFormControl::translatePointFormToOverlay(const Form& form, GP::Point& point)
{
    if (getForm() == nullptr)
        return false;
    translatePointFormToContainer(form, point);
    return getForm()->translatePointToOverlay(point);
}

bool SubFormControl::translateRectFormToOverlay(const Form& form, GP::Rect& rect)
{
    if (getForm() == nullptr)
        return false;
    translateRectFormToContainer(form, rect);
    return getForm()->translateRectToOverlay(rect);
}

bool SubFormControl::read(GP::Stream& stream)
{
    if (!Control::read(stream))
        return false;
    const uint32_t version = stream.readU32();
    if (version > kRecordVersion)
        ZT_FAIL("Invalid SubForm control resource version!");
    // Only the current version is read; version 0 fails without the message that a newer one
    // raises.
    if (version != kRecordVersion)
        return false;
    // The name and id are only stored. A form that is already embedded stays as it is until onInit
    // runs again.
    m_embeddedFormClassName = stream.readString();
    m_iEmbeddedFormID = stream.readU32();
    return DETAIL::isStreamGood(stream);
}

bool SubFormControl::write(GP::Stream& stream)
{
    if (!Control::write(stream))
        return false;
    // Same order as in read, behind the base control's record.
    stream.writeU32(kRecordVersion);
    stream.writeString(m_embeddedFormClassName);
    stream.writeU32(m_iEmbeddedFormID);
    return DETAIL::isStreamGood(stream);
}

}  // namespace ZT::TGK
