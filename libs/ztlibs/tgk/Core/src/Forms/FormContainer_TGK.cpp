/*
 * Holds a set of forms in slots, each slot pairing a form with its rectangle in container
 * coordinates, and routes events to them. Adding, showing, resizing and removing forms keep slot
 * and form size in step through onFormChanged and then ask for a layout. Incoming events enter at
 * onEvent, which picks the receiving forms by id, by point, by hover or by mouse capture, and
 * shifts the point into the form's own coordinates where there is one. The hover and capture
 * pointers refer to forms in the slots, so removal has to clear them too.
 */
#include "FormContainer_TGK.h"

#include <algorithm>

#include "Form_TGK.h"

namespace ZT::TGK {

namespace {

// The point of a routed event: the hint request's, or the mouse record's.
struct EventPoint {
    // Null pointers mean the event carries no point, which callers test through x alone.
    int32_t* x = nullptr;
    int32_t* y = nullptr;
};

// Any id other than the hint request is taken to carry a mouse record, so call this only for ids
// whose data really is one of the two; the casts are unchecked.
EventPoint pointOf(uint32_t id, UIA::EventData* data)
{
    if (data == nullptr)
        return {};
    if (id == kEventHintRequest) {
        auto* hint = static_cast<HintRequestEventData*>(data);
        return {&hint->point.x, &hint->point.y};
    }
    auto* mouse = static_cast<UIA::MouseEventData*>(data);
    return {&mouse->point.x, &mouse->point.y};
}

}  // namespace

FormContainer::~FormContainer()
{
    // Derived containers reset their forms themselves; this only covers what is left.
    if (m_bOwnsForms)
        for (uint32_t i = 0; i < m_iCount; ++i) {
            // The form is detached before it is deleted, so it no longer refers to this container
            // while it is being destroyed.
            m_slots[i].form->setFormContainer(nullptr);
            delete m_slots[i].form;
        }
    m_iCount = 0;
}

ResourceManager* FormContainer::getResourceManager() const
{
    // A container that is its own manager would call itself without end here, so that case yields
    // null, as does having no manager.
    FormContainer* manager = getManagerContainer();
    return manager != nullptr && manager != this ? manager->getResourceManager() : nullptr;
}

void FormContainer::initResourceManagerForForm(Form* form)
{
    // A form that already has a resource manager keeps it.
    if (form != nullptr && form->getResourceManager() == nullptr)
        form->setResourceManager(getResourceManager());
}

// Returns the new number of forms, so the first form added gives 1, and 0 means refused. A refused
// form is left untouched and stays with the caller, whoever owns the forms otherwise.
uint32_t FormContainer::addForm(Form* form, GP::Rect rect, bool visible)
{
    if (form == nullptr || m_iCount >= kMaxForms)
        return 0;
    initResourceManagerForForm(form);
    // The slot must be filled and counted before the calls below, because onFormChanged looks the
    // form up there. If the form settles on a size other than the one asked for, the slot then
    // follows it.
    m_slots[m_iCount] = Slot{form, rect};
    ++m_iCount;
    form->setFormContainer(this);
    form->setVisibleSize(GP::Point(rect.right - rect.left, rect.bottom - rect.top));
    form->setVisible(visible);
    onFormChanged(*form);
    doLayout(form);
    return m_iCount;
}

uint32_t FormContainer::addForm(Form* form, bool visible)
{
    if (form == nullptr)
        return 0;
    // Stacks the form below the lowest visible one. With visible bottoms at 20 and 50, a form of
    // 100 by 30 gets the rectangle 0, 50, 100, 80. Hidden forms reserve no room.
    int32_t y = 0;
    for (uint32_t i = 0; i < m_iCount; ++i)
        if (m_slots[i].form->isVisible())
            y = std::max(y, m_slots[i].rect.bottom);
    const GP::Point size = form->getVisibleSize();
    return addForm(form, GP::Rect(0, y, size.x, y + size.y), visible);
}

uint32_t FormContainer::createAndAddForm(Form* form, uint32_t formId, bool visible)
{
    // A full container is refused here, before create runs, so the form is not created for
    // nothing.
    if (form == nullptr || m_iCount >= kMaxForms)
        return 0;
    initResourceManagerForForm(form);
    form->create(formId);
    // The size is read in addForm, after create, so the slot gets the size the form has once
    // created.
    return addForm(form, visible);
}

uint32_t FormContainer::createAndAddForm(Form* form, uint32_t formId, GP::Rect rect, bool visible)
{
    if (form == nullptr || m_iCount >= kMaxForms)
        return 0;
    initResourceManagerForForm(form);
    form->create(formId);
    return addForm(form, rect, visible);
}

void FormContainer::removeForm(Form* form)
{
    if (form == nullptr)
        return;
    const bool held = std::any_of(m_slots.begin(), m_slots.begin() + m_iCount,
                                  [form](const Slot& s) { return s.form == form; });
    if (!held)
        return;
    // Hiding comes first, while the form still has its slot, so the change notice and the layout
    // see a complete container.
    if (form->isVisible())
        setVisible(*form, false);
    if (m_pHoverForm == form)
        m_pHoverForm = nullptr;
    if (m_pCaptureForm == form)
        m_pCaptureForm = nullptr;
    // Closes the gaps while keeping the order of the remaining forms, which matters because hit
    // testing and event routing go by slot order. Slots A, B, A become just B when A is removed,
    // and the flag makes the clean-up below run once, not once per slot.
    uint32_t kept = 0;
    bool dropped = false;
    for (uint32_t i = 0; i < m_iCount; ++i) {
        if (m_slots[i].form == form) {
            dropped = true;
            continue;
        }
        m_slots[kept++] = m_slots[i];
    }
    // Clears the tail, so no slot past the count still points at a removed form.
    for (uint32_t i = kept; i < m_iCount; ++i)
        m_slots[i] = Slot{};
    m_iCount = kept;
    if (dropped) {
        // The form is already out of the slots when deInit runs, so a lookup made from there does
        // not find it.
        form->deInit();
        if (m_bOwnsForms) {
            form->setFormContainer(nullptr);
            delete form;
        }
    }
}

// Empties the container. Owned forms are shut down, detached and deleted; forms owned elsewhere
// are merely forgotten, without deInit.
void FormContainer::resetForms()
{
    if (m_bOwnsForms)
        for (uint32_t i = 0; i < m_iCount; ++i) {
            Form* form = m_slots[i].form;
            form->deInit();
            form->setFormContainer(nullptr);
            delete form;
        }
    for (uint32_t i = 0; i < m_iCount; ++i)
        m_slots[i] = Slot{};
    m_iCount = 0;
    // Either pointer could name a form just deleted, and the next mouse event would go to it.
    m_pHoverForm = nullptr;
    m_pCaptureForm = nullptr;
}

void FormContainer::setVisible(Form& form, bool visible)
{
    {
        // The inner block ends the guard before doLayout is called; moving that call inside would
        // run the layout under the guard.
        UpdateGuard guard(m_iUpdateGuard);
        form.setVisible(visible);
        onFormChanged(form);
    }
    doLayout(&form);
}

void FormContainer::swapVisibility(Form& hide, Form& show)
{
    {
        UpdateGuard guard(m_iUpdateGuard);
        // Forms not held here are neither changed nor notified. Both visibilities are switched
        // before the first notice goes out, so no form is told of a half-done swap.
        bool touchedHide = false;
        bool touchedShow = false;
        for (uint32_t i = 0; i < m_iCount; ++i) {
            if (m_slots[i].form == &hide) {
                hide.setVisible(false);
                touchedHide = true;
            }
            if (m_slots[i].form == &show) {
                show.setVisible(true);
                touchedShow = true;
            }
        }
        if (touchedHide)
            onFormChanged(hide);
        if (touchedShow)
            onFormChanged(show);
    }
    // One layout serves both changes, and null stands for no single form having caused it.
    doLayout(nullptr);
}

void FormContainer::resizeForm(Form& form, int width, int height)
{
    bool any = false;
    {
        UpdateGuard guard(m_iUpdateGuard);
        for (uint32_t i = 0; i < m_iCount; ++i) {
            if (m_slots[i].form != &form)
                continue;
            // The slot takes the new size before the form does, so onFormChanged finds them equal
            // and asks for no layout of its own, unless the form ended up with a different size.
            m_slots[i].rect.right = m_slots[i].rect.left + width;
            m_slots[i].rect.bottom = m_slots[i].rect.top + height;
            any = true;
        }
        if (any) {
            form.setVisibleSize(GP::Point(width, height));
            onFormChanged(form);
        }
    }
    if (any)
        doLayout(&form);
}

// The form's size wins over the slot's, while the slot's top left corner stays. A slot 10, 10,
// 110, 60 whose form is now 100 by 80 becomes 10, 10, 110, 90.
void FormContainer::onFormChanged(Form& form)
{
    const GP::Point size = form.getVisibleSize();
    for (uint32_t i = 0; i < m_iCount; ++i) {
        Slot& slot = m_slots[i];
        if (slot.form != &form)
            continue;
        if (slot.rect.right - slot.rect.left != size.x || slot.rect.bottom - slot.rect.top != size.y) {
            slot.rect.right = slot.rect.left + size.x;
            slot.rect.bottom = slot.rect.top + size.y;
            doLayout(&form);
        }
        break;
    }
    // Runs even when the sizes agree or the form has no slot, since visibility changes are
    // announced this way too.
    form.onFormChanged();
}

// This base version moves nothing; it just invalidates the forms, hidden ones included.
void FormContainer::onLayout(const Form*)
{
    for (uint32_t i = 0; i < m_iCount; ++i)
        m_slots[i].form->invalidate(0);
}

// False means the form already had the capture. Another holder is released first, so its captured
// control is cleared before the pointer changes.
bool FormContainer::setMouseCapture(Form& form)
{
    if (m_pCaptureForm == &form)
        return false;
    releaseMouseCapture();
    m_pCaptureForm = &form;
    return true;
}

bool FormContainer::releaseMouseCapture()
{
    Form* form = m_pCaptureForm;
    if (form == nullptr)
        return false;
    // Cleared before the nested release below: when the form's container is this one, that call
    // finds no capture and returns at once instead of recursing.
    m_pCaptureForm = nullptr;
    if (form->m_pCaptureControl != nullptr) {
        form->m_pCaptureControl = nullptr;
        if (FormContainer* container = form->getFormContainer())
            container->releaseMouseCapture();
    }
    return true;
}

void FormContainer::resetKeyFocusElement()
{
    if (m_pParent)
        m_pParent->resetKeyFocusElement();
}

void* FormContainer::getKeyFocusElement() const
{
    return m_pParent ? m_pParent->getKeyFocusElement() : nullptr;
}

FormContainer* FormContainer::getManagerContainer() const
{
    return m_pParent ? m_pParent->getManagerContainer() : nullptr;
}

void FormContainer::onFrameTimer(UIA::EventData* data)
{
    // A tick that arrives while forms are still handling the previous one is dropped, not queued.
    if (m_iFrameTickDepth > 0)
        return;
    ++m_iFrameTickDepth;
    for (uint32_t i = 0; i < m_iCount; ++i) {
        Form* form = m_slots[i].form;
        if (form->isVisible())
            form->sendEvent(2, data);
    }
    --m_iFrameTickDepth;
}

// The result points into the slot itself, so it must not be kept across removeForm, which shifts
// the slots, or resetForms.
const GP::Rect* FormContainer::getFormRect(const Form& form) const
{
    for (uint32_t i = 0; i < m_iCount; ++i)
        if (m_slots[i].form == &form)
            return &m_slots[i].rect;
    return nullptr;
}

// When the form is not held, the result is false and rect is left as it was.
bool FormContainer::translateRectFormToContainer(const Form& form, GP::Rect& rect)
{
    const GP::Rect* slot = getFormRect(form);
    if (slot == nullptr)
        return false;
    rect.left += slot->left;
    rect.right += slot->left;
    rect.top += slot->top;
    rect.bottom += slot->top;
    return true;
}

bool FormContainer::translatePointFormToContainer(const Form& form, GP::Point& point)
{
    const GP::Rect* slot = getFormRect(form);
    if (slot == nullptr)
        return false;
    point.x += slot->left;
    point.y += slot->top;
    return true;
}

bool FormContainer::translatePointContainerToForm(const Form& form, GP::Point& point)
{
    const GP::Rect* slot = getFormRect(form);
    if (slot == nullptr)
        return false;
    // The inverse of the form-to-container shift: with the slot at 10, 50, the point 30, 70
    // becomes 20, 20.
    point.x -= slot->left;
    point.y -= slot->top;
    return true;
}

GP::Point FormContainer::getSize() const
{
    GP::Point size;
    for (uint32_t i = 0; i < m_iCount; ++i) {
        if (!m_slots[i].form->isVisible())
            continue;
        // Measured from the container's origin, not from the leftmost form: a single form at 40,
        // 50, 100, 80 gives 100 by 80, not 60 by 30.
        size.x = std::max(size.x, m_slots[i].rect.right);
        size.y = std::max(size.y, m_slots[i].rect.bottom);
    }
    return size;
}

Form* FormContainer::getFormFromPoint(const GP::Point& point) const
{
    for (uint32_t i = 0; i < m_iCount; ++i) {
        const Slot& s = m_slots[i];
        // Right and bottom edges are outside, so of two forms meeting at y 50 the lower one gets
        // that row. Where forms overlap, the earlier slot wins.
        if (s.form->isVisible() && !s.rect.isEmpty() && point.x >= s.rect.left && point.x < s.rect.right &&
            point.y >= s.rect.top && point.y < s.rect.bottom)
            return s.form;
    }
    return nullptr;
}

void FormContainer::setFormPosition(const Form& form, const GP::Point& point)
{
    for (uint32_t i = 0; i < m_iCount; ++i) {
        Slot& s = m_slots[i];
        if (s.form != &form)
            continue;
        // Keeps the size and changes nothing but the slot; a caller that needs a layout or a
        // redraw must ask for it.
        s.rect = GP::Rect(point.x, point.y, point.x + (s.rect.right - s.rect.left),
                          point.y + (s.rect.bottom - s.rect.top));
        return;
    }
}

Control* FormContainer::getAutomationControlUnderPoint(GP::Point point, int& id)
{
    Form* form = getFormFromPoint(point);
    if (form == nullptr)
        return nullptr;
    // point is a copy, so shifting it does not disturb the caller's.
    translatePointContainerToForm(*form, point);
    return form->getAutomationControlUnderPoint(point, id);
}

Control* FormContainer::getControlWithAutomationID(int id)
{
    for (uint32_t i = 0; i < m_iCount; ++i) {
        Form* form = m_slots[i].form;
        if (!form->isVisible())
            continue;
        if (Control* control = form->getControlWithAutomationID(id))
            return control;
    }
    return nullptr;
}

// Sends the event to form with its point moved into the form, restored afterwards.
static bool sendTranslated(FormContainer& container, Form& form, uint32_t id, UIA::EventData* data)
{
    // Without a point the event is still sent, just with nothing to shift.
    const EventPoint p = pointOf(id, data);
    GP::Point local;
    if (p.x != nullptr) {
        local = GP::Point(*p.x, *p.y);
        container.translatePointContainerToForm(form, local);
    }
    // The caller's record is changed in place, so its container coordinates are saved here. The
    // caller may go on using the record after the form has seen it.
    const int32_t ox = p.x ? *p.x : 0;
    const int32_t oy = p.y ? *p.y : 0;
    if (p.x) {
        *p.x = local.x;
        *p.y = local.y;
    }
    const bool result = form.sendEvent(id, data);
    if (p.x) {
        *p.x = ox;
        *p.y = oy;
    }
    return result;
}

bool FormContainer::onEvent(uint32_t id, UIA::EventData* data)
{
    if (id >= 1000 && id <= 1099)
        return onMouseEvent(id, static_cast<UIA::MouseEventData*>(data));
    // Visible forms are asked in slot order, and the first that handles the event keeps it from
    // the rest.
    if (id >= 1100 && id <= 1299) {
        for (uint32_t i = 0; i < m_iCount; ++i)
            if (m_slots[i].form->isVisible() && m_slots[i].form->sendEvent(id, data))
                return true;
        return false;
    }
    switch (id) {
    case 2:
        onFrameTimer(data);
        return true;
    case 1300:
    case 1301: {
        // These go to the form under the point, even while another form has the mouse capture.
        const EventPoint p = pointOf(id, data);
        if (p.x == nullptr)
            return false;
        Form* form = getFormFromPoint(GP::Point(*p.x, *p.y));
        return form != nullptr && sendTranslated(*this, *form, id, data);
    }
    case kEventCaptureLost:
        // The forms hear of the loss before the capture pointer is cleared, so they can still see
        // who held it.
        for (uint32_t i = 0; i < m_iCount; ++i)
            if (m_slots[i].form->isVisible())
                m_slots[i].form->sendEvent(id, data);
        releaseMouseCapture();
        return true;
    case kEventHintRequest:
        // Goes to the form last entered by the mouse, not to whatever lies under the request's
        // point.
        return m_pHoverForm != nullptr && sendTranslated(*this, *m_pHoverForm, id, data);
    default: {
        bool result = false;
        // sendEvent stands left of the or, so a form still receives the event after an earlier one
        // has handled it. Swapping the operands would stop at the first.
        for (uint32_t i = 0; i < m_iCount; ++i)
            if (m_slots[i].form->isVisible())
                result = m_slots[i].form->sendEvent(id, data) || result;
        return result;
    }
    }
}

bool FormContainer::onMouseEvent(uint32_t id, UIA::MouseEventData* data)
{
    // During capture the hit test is skipped and the hover form stays as it was. The point may lie
    // outside the form, so its shifted coordinates can be negative.
    if (m_pCaptureForm != nullptr)
        return sendTranslated(*this, *m_pCaptureForm, id, data);
    if (data == nullptr)
        return false;
    Form* form = getFormFromPoint(GP::Point(data->point.x, data->point.y));
    // Moving from form A to form B sends three events in order: leave to A, enter to B, then the
    // move itself to B. Over a gap between forms, A gets its leave and the move goes to no one.
    if (id == UIA::kEventMouseLeave || (id == UIA::kEventMouseMove && form != m_pHoverForm)) {
        if (m_pHoverForm != nullptr) {
            // A record of its own carries the leave, so the caller's is still intact for the
            // events that follow.
            UIA::MouseEventData leave;
            leave.point = data->point;
            leave.modifiers = data->modifiers;
            sendTranslated(*this, *m_pHoverForm, UIA::kEventMouseLeave, &leave);
            if (m_pCursor != nullptr)
                resetCursor();
        }
        if (id == UIA::kEventMouseLeave)
            return form != nullptr && sendTranslated(*this, *form, id, data);
        // Set before the enter event goes out, so a hint request made while handling it already
        // reaches the new form.
        m_pHoverForm = form;
        if (form != nullptr) {
            UIA::MouseEventData enter;
            enter.point = data->point;
            enter.modifiers = data->modifiers;
            sendTranslated(*this, *form, UIA::kEventMouseEnter, &enter);
        }
    }
    return form != nullptr && sendTranslated(*this, *form, id, data);
}

}  // namespace ZT::TGK
