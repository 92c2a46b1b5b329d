/*
 * Runs the forms of one editor window and the hint that floats over them. The hint is shown
 * through the same overlay path as other overlays, so showing and hiding call into each other, and
 * m_pDisplayedHint and m_pShowing tell the two uses apart. Pointer moves can close the hint and
 * the frame timer keeps its text current. The main form is borrowed, while its resource manager is
 * owned here and must outlast the form's use of it.
 */
#include "FormManager_EFK.h"

#include "Frame_TGK.h"
#include "HintOwner_EFK.h"
#include "MainFormBase_EFK.h"

namespace ZT::EFK::GUI {

namespace {
constexpr int kHintMinimum = 12;
constexpr int kHintMaximum = 300;
constexpr int kHintOffsetY = 20;
constexpr int kHintStartWidth = 200;
constexpr int kHintStartHeight = 12;
// Narrowing by up to this many pixels keeps the hint where it is, so it does not flicker.
constexpr int kHintShrinkTolerance = 10;
constexpr int kHintExtraWidth = 5;
}  // namespace

FormManager::FormManager() = default;

FormManager::~FormManager()
{
    // The hint display is a member: the overlay form must not hold it when the base goes.
    FormManager::hideOverlayControl();
    m_pDisplayedHint = nullptr;
    m_pHintOwner = nullptr;
    // The main form belongs to the editor, which resets the forms before it deletes it.
    resetForms();
    m_pMainForm = nullptr;
    if (m_pResourceManager)
        m_pResourceManager->deInit();
}

void FormManager::init(MainFormBase* form, ZT::AB::IInstrument*)
{
    if (form == nullptr)
        return;
    m_pResourceManager = std::make_unique<ZT::TGK::ResourceManager>();
    m_pResourceManager->init(1, 1);
    m_pMainForm = form;
    initResourceManagerForForm(form);
    // The form gets a plain pointer while the unique_ptr keeps ownership. It is set before the
    // form's init so that the resources are in place when init runs.
    form->setResourceManager(m_pResourceManager.get());
    form->init();
    addForm(form, true);
}

void FormManager::deInit()
{
    if (m_pMainForm != nullptr)
        m_pMainForm->deInit();
}

void FormManager::setHVXViewVisible(bool visible)
{
    if (m_pMainForm == nullptr)
        return;
    m_pMainForm->setHVXViewVisible(visible);
    // Read after the switch because the view may change the form's visible size; the managed form
    // is then resized to match and put back at the origin before the layout.
    const GP::Point size = m_pMainForm->getVisibleSize();
    resizeForm(*m_pMainForm, size.x, size.y);
    setFormPosition(*m_pMainForm, GP::Point(0, 0));
    doLayout(nullptr);
}

bool FormManager::showOverlayControl(ZT::TGK::Control& control)
{
    ZT::TGK::Frame* frame = getFrame();
    // The frame's resource manager is swapped for the header's only during the base call and put
    // back afterwards.
    ZT::TGK::ResourceManager* previous = frame != nullptr ? frame->getResourceManager() : nullptr;
    if (frame != nullptr && m_pMainForm != nullptr)
        frame->setResourceManager(m_pMainForm->getHeaderResourceManager());
    control.setVisible(true);
    // The toolkit first hides the overlay shown before; a hint being shown stays the hint.
    m_pShowing = &control;
    const bool result = ZT::TGK::FormManager::showOverlayControl(control);
    m_pShowing = nullptr;
    if (frame != nullptr)
        frame->setResourceManager(previous);
    return result;
}

bool FormManager::hideOverlayControl()
{
    // When displayHint opens the hint, both pointers name it and the nested hide leaves it alone.
    // When another control is being shown, or nothing is, they differ and the hint is hidden and
    // forgotten.
    if (m_pDisplayedHint != nullptr && m_pDisplayedHint != m_pShowing) {
        m_pDisplayedHint->setVisible(false);
        m_pDisplayedHint = nullptr;
    }
    const bool result = ZT::TGK::FormManager::hideOverlayControl();
    // The overlay was opened with the header resources, which go with the main form.
    ZT::TGK::Frame* frame = getFrame();
    getOverlayForm().setResourceManager(frame != nullptr ? frame->getResourceManager() : nullptr);
    return result;
}

void FormManager::hideHint()
{
    // Without this test, a call made while no hint is up would close whatever other overlay is
    // open.
    if (m_pDisplayedHint == &m_hintDisplay)
        hideOverlayControl();
}

bool FormManager::pointerInOwner(const GP::Point& point) const
{
    if (m_pHintOwner == nullptr)
        return false;
    ZT::TGK::Control& control = m_pHintOwner->getControl();
    GP::Rect rect = control.getPosition();
    control.translateRectToWindow(rect);
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        return false;
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

bool FormManager::sendEvent(uint32_t id, ZT::UIA::EventData* data)
{
    if (id == ZT::UIA::kEventMouseMove && data != nullptr) {
        const auto* move = static_cast<const ZT::UIA::MouseEventData*>(data);
        m_lastPointer = GP::Point(move->point.x, move->point.y);
        // A hint stays up while its owner holds the mouse capture, so dragging a control beyond
        // its edges does not lose it.
        if (m_pDisplayedHint == &m_hintDisplay && m_pHintOwner != nullptr &&
            !m_pHintOwner->getControl().hasMouseCapture() && !pointerInOwner(m_lastPointer))
            hideHint();
    }
    return ZT::TGK::FormManager::sendEvent(id, data);
}

void FormManager::onFrameTimer(ZT::UIA::EventData* data)
{
    // The timer only refreshes a hint that is already up; the first showing needs a direct call to
    // displayHint.
    if (m_pDisplayedHint != nullptr)
        displayHint();
    ZT::TGK::FormManager::onFrameTimer(data);
}

void FormManager::displayHint()
{
    std::string text;
    // An owner that declines leaves a hint already on screen unchanged; this method never hides
    // it.
    if (m_pHintOwner == nullptr || !m_pHintOwner->canShowHint() || !m_pHintOwner->getHintText(text))
        return;
    const bool shown = m_pDisplayedHint == &m_hintDisplay;
    if (!shown && !pointerInOwner(m_lastPointer))
        return;
    if (shown && m_hintDisplay.getText() == text)
        return;
    m_hintDisplay.setText(text);
    GP::Rect current = m_hintDisplay.getPosition();
    GP::Rect rect = current;
    if (!shown) {
        // With the pointer at (100, 50) the starting rectangle spans x 100 to 300 and y 70 to 82;
        // the measured size replaces it below.
        rect = GP::Rect(m_lastPointer.x, m_lastPointer.y + kHintOffsetY, m_lastPointer.x + kHintStartWidth,
                        m_lastPointer.y + kHintOffsetY + kHintStartHeight);
        m_hintDisplay.setPosition(rect);
        // Must come before showOverlayControl: the hide nested in that call would otherwise not
        // recognise the hint as the displayed one.
        setDisplayedHintPointer();
        showOverlayControl(m_hintDisplay);
        current = m_hintDisplay.getPosition();
    }
    const GP::Point size = m_hintDisplay.getOptimalSize(kHintMinimum, kHintMinimum, kHintMaximum, kHintMaximum);
    rect.right = rect.left + size.x;
    rect.bottom = rect.top + size.y;
    const GP::Point extent = getSize();
    // Moves the hint back inside without shrinking it: in a window 800 wide, a hint from 700 to
    // 850 becomes 650 to 800.
    if (rect.right > extent.x) {
        rect.left -= rect.right - extent.x;
        rect.right = extent.x;
    }
    if (rect.bottom > extent.y) {
        rect.top -= rect.bottom - extent.y;
        rect.bottom = extent.y;
    }
    if (rect == current)
        return;
    // The current width includes the extra pixels added below, the new one does not. A text
    // measured at 100 is shown at 105; a later one of 95 to 105 keeps the rectangle, while 94
    // resizes it to 99.
    const int width = rect.right - rect.left;
    const int currentWidth = current.right - current.left;
    if (rect.left == current.left && rect.top == current.top && rect.bottom == current.bottom &&
        width <= currentWidth && width >= currentWidth - kHintShrinkTolerance)
        return;
    rect.right += kHintExtraWidth;
    m_hintDisplay.setPosition(rect);
}

}  // namespace ZT::EFK::GUI
