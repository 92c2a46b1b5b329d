/*
 * Presents a set of pages as one form, with a single current page in use at a time. It is a form
 * to its parent and a container to its pages: events, drawing and queries go down to the current
 * page, while notifications, capture and coordinate requests go up with the stack named in place
 * of the page. Because the two roles have separate base classes with like-named methods, calls
 * name the base they mean. The current page pointer must be moved off a page before that page is
 * removed.
 */
#include "StackedForm_TGK.h"

#include <algorithm>

#include "Picture_UIA.h"

namespace ZT::TGK {

StackedForm::~StackedForm()
{
    resetForms();
}

// Changes only the page's visibility. The two-argument setVisible also switches the current page,
// so using it here would call back into this method.
void StackedForm::showPage(Form& page, bool visible)
{
    FormContainer::setVisible(page, visible);
}

// With no current page the event counts as not handled. The Form base never sees it, so controls
// placed on the stack itself would get no events.
bool StackedForm::onEvent(uint32_t id, UIA::EventData* data)
{
    return m_pCurrentPage != nullptr && m_pCurrentPage->sendEvent(id, data);
}

void StackedForm::resize(const GP::Point& size)
{
    Form::resize(size);
    // Hidden pages are resized too, so switching to one needs no further resize. A scrollable page
    // changes its viewport this way, not its content plane.
    for (uint32_t i = 0; i < getFormCount(); ++i)
        getFormAtIndex(i)->setVisibleSize(size);
}

void StackedForm::setVisible(bool visible)
{
    Form::setVisible(visible);
    if (m_pCurrentPage != nullptr)
        m_pCurrentPage->setVisible(visible);
}

bool StackedForm::isTransparent() const
{
    return m_pCurrentPage != nullptr && m_pCurrentPage->isTransparent();
}

// The container is stored in both bases, and setParent does the same from the other side.
// Whichever is called, the two must agree, because upward calls go through parent() while the form
// side uses its own pointer.
void StackedForm::setFormContainer(FormContainer* container)
{
    Form::setFormContainer(container);
    FormContainer::setParent(container);
}

void StackedForm::setParent(FormContainer* parent)
{
    Form::setFormContainer(parent);
    FormContainer::setParent(parent);
}

void StackedForm::deInit()
{
    // Pages go first, while the stack is still initialised.
    resetForms();
    Form::deInit();
}

// Merges the stack's own pending area with that of the current page. The page's region is added
// without a shift, as pages share the stack's coordinates.
bool StackedForm::getInvalidRegion(GP::Region& region, uint32_t aspects)
{
    GP::Region own;
    const bool whole = Form::getInvalidRegion(own, aspects);  // consumes the form's own state
    if (whole && !own.isEmpty() && own.getBoundingBox() == GP::Rect(0, 0, getVisibleSize().x, getVisibleSize().y)) {
        // A full repaint covers the page as well. Its region is fetched only to clear it;
        // otherwise the next call would report the same area again.
        if (m_pCurrentPage != nullptr) {
            GP::Region dropped;
            m_pCurrentPage->getInvalidRegion(dropped, aspects);
        }
        region.expropriate(own);
        return true;
    }
    GP::Region page;
    if (m_pCurrentPage != nullptr)
        m_pCurrentPage->getInvalidRegion(page, aspects);
    GP::Region::add(region, page, own);
    return !region.isEmpty();
}

void StackedForm::resetInvalidRegion()
{
    Form::resetInvalidRegion();
    if (m_pCurrentPage != nullptr)
        m_pCurrentPage->resetInvalidRegion();
}

// Passed up unchanged; without a parent the notice is dropped.
void StackedForm::onControlEnableChanged(const Control& control)
{
    if (parent() != nullptr)
        parent()->onControlEnableChanged(control);
}

void StackedForm::onControlVisibleChanged(const Control& control)
{
    if (parent() != nullptr)
        parent()->onControlVisibleChanged(control);
}

void StackedForm::onControlKeyFocusChanged(const Control& control, bool focus)
{
    if (parent() != nullptr)
        parent()->onControlKeyFocusChanged(control, focus);
}

void StackedForm::onFormKeyFocusChanged(const Form& form, bool focus)
{
    if (parent() != nullptr)
        parent()->onFormKeyFocusChanged(form, focus);
}

// The page is replaced by the stack, because the parent knows the stack as its form and not the
// pages inside it.
void StackedForm::onControlSelected(const Control& control, const Form&, bool selected)
{
    if (parent() != nullptr)
        parent()->onControlSelected(control, *this, selected);
}

// Both bases have a cursor to reset, one as a form and one as a container.
void StackedForm::resetCursor()
{
    Form::resetCursor();
    FormContainer::resetCursor();
}

void StackedForm::setCursor(Form&, void* cursor)
{
    if (parent() != nullptr)
        parent()->setCursor(*this, cursor);
}

// This overload carries a change down to the page; the one taking a page carries it up to the
// parent.
void StackedForm::onFormChanged()
{
    if (m_pCurrentPage != nullptr)
        m_pCurrentPage->onFormChanged();
}

void StackedForm::onFormChanged(Form& page)
{
    FormContainer::onFormChanged(page);  // follows the page's size and tells the page
    if (parent() != nullptr)
        parent()->onFormChanged(*this);
}

bool StackedForm::onDraw(UIA::Picture& picture, const GP::Region& region)
{
    // With no page to cover it, the stack paints itself as an ordinary form.
    if (m_pCurrentPage == nullptr)
        return Form::onDraw(picture, region);
    const bool hadClip = picture.isClipActive();
    const GP::Rect saved = picture.getClipRect();
    const GP::Point size = getVisibleSize();
    // Keeps a page larger than the stack from drawing outside it, and never widens the caller's
    // clip. For a stack 200 wide and a caller's clip from 150 to 300, the page may draw from 150
    // to 200. The caller's clip state is put back afterwards.
    GP::Rect clip(0, 0, size.x, size.y);
    if (hadClip) {
        clip.left = std::max(clip.left, saved.left);
        clip.top = std::max(clip.top, saved.top);
        clip.right = std::max(clip.left, std::min(clip.right, saved.right));
        clip.bottom = std::max(clip.top, std::min(clip.bottom, saved.bottom));
    }
    picture.setClipRect(clip);
    const bool drawn = m_pCurrentPage->onDraw(picture, region);
    if (hadClip)
        picture.setClipRect(saved);
    else
        picture.resetClipRect();
    return drawn;
}

Control* StackedForm::getAutomationControlUnderPoint(GP::Point point, int& id)
{
    return m_pCurrentPage != nullptr ? m_pCurrentPage->getAutomationControlUnderPoint(point, id) : nullptr;
}

Control* StackedForm::getControlWithAutomationID(int id)
{
    return m_pCurrentPage != nullptr ? m_pCurrentPage->getControlWithAutomationID(id) : nullptr;
}

// Returns 0 for a null page, otherwise what the container's addForm returns. A page added as
// visible becomes the current one only if that result is not 0.
uint32_t StackedForm::addForm(Form* page, bool visible)
{
    if (page == nullptr)
        return 0;
    // Done before the search for the lowest visible page, so that the outgoing page's bottom edge
    // does not push the new one down.
    if (visible && m_pCurrentPage != nullptr)
        showPage(*m_pCurrentPage, false);
    if (page->getResourceManager() == nullptr)
        if (FormContainer* manager = getManagerContainer(); manager != nullptr && manager != this)
            page->setResourceManager(manager->getResourceManager());
    // The count is taken before the page is added. A first page of fixed size sets the size of the
    // stack; a resizable page takes the stack's size instead, and a later page of fixed size keeps
    // its own.
    const bool first = getFormCount() == 0;
    if (first && !page->isResizable())
        resize(page->getVisibleSize());
    else if (page->isResizable())
        page->setVisibleSize(getVisibleSize());
    // The slot goes below the pages that are visible. Adding a hidden page beside a visible one
    // that ends at 200 gives it a top of 200.
    uint32_t y = 0;
    for (uint32_t i = 0; i < getFormCount(); ++i)
        if (Form* f = getFormAtIndex(i); f->isVisible())
            y = std::max(y, static_cast<uint32_t>(getFormRect(*f)->bottom));
    const GP::Point size = page->getVisibleSize();
    const int32_t top = static_cast<int32_t>(y);
    const uint32_t result = FormContainer::addForm(page, GP::Rect(0, top, size.x, top + size.y), visible);
    if (visible && result != 0) {
        m_pCurrentPage = page;
        if (isVisible() && getFormCount() == 1)
            invalidate(0);
    }
    return result;
}

// Hiding a page does not change which one is current. Showing one hides the current page first, so
// that two are not visible together.
void StackedForm::setVisible(Form& page, bool visible)
{
    if (!visible) {
        showPage(page, false);
        return;
    }
    if (m_pCurrentPage != nullptr && m_pCurrentPage != &page)
        showPage(*m_pCurrentPage, false);
    showPage(page, true);
    m_pCurrentPage = &page;
}

// An unknown id changes nothing, not even the remembered previous page. If several pages share an
// id, the lowest index wins.
void StackedForm::selectForm(uint32_t formId)
{
    if (m_pCurrentPage != nullptr && m_pCurrentPage->getID() == formId)
        return;
    for (uint32_t i = 0; i < getFormCount(); ++i) {
        Form* page = getFormAtIndex(i);
        if (page->getID() != formId)
            continue;
        if (m_pCurrentPage != nullptr)
            m_iPreviousPageID = static_cast<int32_t>(m_pCurrentPage->getID());
        // In a hidden stack only the pointer moves; showing the stack later makes the current page
        // visible.
        if (isVisible())
            setVisible(*page, true);
        else
            m_pCurrentPage = page;
        return;
    }
}

// Picks a successor before the page goes away, so that the current pointer does not outlive it.
// The remembered previous page is preferred; if there is none, the first other page by index is
// used.
void StackedForm::removeForm(Form* page)
{
    if (page == nullptr)
        return;
    if (page == m_pCurrentPage) {
        if (m_iPreviousPageID == -1 || m_iPreviousPageID == static_cast<int32_t>(page->getID())) {
            Form* next = nullptr;
            for (uint32_t i = 0; i < getFormCount() && next == nullptr; ++i)
                if (getFormAtIndex(i) != page)
                    next = getFormAtIndex(i);
            if (next == nullptr) {
                m_pCurrentPage = nullptr;
                // The area the page covered now has to be painted by the stack itself.
                invalidate(0);
            } else if (isVisible()) {
                setVisible(*next, true);
            } else {
                m_pCurrentPage = next;
            }
        } else {
            selectForm(static_cast<uint32_t>(m_iPreviousPageID));
        }
        // selectForm has just stored the outgoing page as the previous one. With pages 10 and 20,
        // removing 20 selects 10 and leaves 20 remembered, an id that is about to disappear.
        m_iPreviousPageID = -1;
    }
    // Hides the page, drops its slot, the hover and capture, de-initialises and deletes it when owned.
    if (getFormRect(*page) != nullptr) {
        FormContainer::removeForm(page);
    } else {
        page->setVisible(false);
        doLayout(page);
    }
}

void StackedForm::resetForms()
{
    // Cleared before the base drops the pages, so that an event or draw call arriving meanwhile
    // finds no page to go to.
    m_pCurrentPage = nullptr;
    m_iPreviousPageID = -1;
    FormContainer::resetForms();
}

bool StackedForm::setMouseCapture(Form& page)
{
    if (getCaptureForm() == &page)
        return false;
    // The base version drops only the capture held inside this stack. The override would also
    // release it at the parent, which is about to be asked for it.
    FormContainer::releaseMouseCapture();
    FormContainer::setMouseCapture(page);
    // False without a parent, although the page has been recorded as the capture holder by then.
    return parent() != nullptr && parent()->setMouseCapture(*this);
}

// The stack's own capture is dropped before the parent is told. If the parent's release leads back
// here, the test above finds no holder and the calls end.
bool StackedForm::releaseMouseCapture()
{
    if (getCaptureForm() == nullptr)
        return false;
    FormContainer::releaseMouseCapture();
    if (parent() != nullptr)
        parent()->releaseMouseCapture();
    return true;
}

// The rectangle goes up as it is, since a page's coordinates count as the stack's own. Without a
// parent the result is false and the rectangle is untouched; the methods below follow the same
// rule.
bool StackedForm::translateRectFormToScreen(const Form&, GP::Rect& rect)
{
    return parent() != nullptr && parent()->translateRectFormToScreen(*this, rect);
}

bool StackedForm::translateRectFormToWindow(const Form&, GP::Rect& rect)
{
    return parent() != nullptr && parent()->translateRectFormToWindow(*this, rect);
}

bool StackedForm::translatePointFormToScreen(const Form&, GP::Point& point)
{
    return parent() != nullptr && parent()->translatePointFormToScreen(*this, point);
}

bool StackedForm::translatePointFormToWindow(const Form&, GP::Point& point)
{
    return parent() != nullptr && parent()->translatePointFormToWindow(*this, point);
}

bool StackedForm::translatePointFormToOverlay(const Form&, GP::Point& point)
{
    return parent() != nullptr && parent()->translatePointFormToOverlay(*this, point);
}

bool StackedForm::translateRectFormToOverlay(const Form&, GP::Rect& rect)
{
    return parent() != nullptr && parent()->translateRectFormToOverlay(*this, rect);
}

}  // namespace ZT::TGK
