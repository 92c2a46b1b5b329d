/*
 * Does the work of a frame that needs no particular window class, and stands between the window
 * and the form manager. Events, repaint collection and drawing enter the form tree through
 * routeEvent, collectUpdateRegion and drawRegion; these catch what the tree throws, pass it to
 * traceEscaped and carry on with a harmless result. Window events in the platform's window range
 * take another path, handleWindowEvent, which answers size questions from the manager. The link to
 * the manager is set in the constructor and taken back by detachFormManager or, at the latest, the
 * destructor.
 */
#include "WindowingFrame_TGK.h"

#include <exception>
#include <typeinfo>
#include <utility>

#include "ClipBoard_UIA.h"
#include "DebugTrace_GP.h"
#include "FormManager_TGK.h"
#include "InputState_UIA.h"
#include "TextClipBoardFormat_UIA.h"
#include "WindowBase_UIA.h"

namespace ZT::TGK {

WindowingFrame::WindowingFrame(ManagerContainer* parent, FormManager* formManager, bool owns)
    : Frame(parent, formManager, owns)
{
    if (FormManager* manager = getFormManager())
        manager->setManagerContainer(this);
}

WindowingFrame::~WindowingFrame()
{
    // Only the link goes here: what a subclass answers is already gone.
    FormManager* manager = getFormManager();
    // A manager that answers to another frame by now keeps its link.
    if (manager != nullptr && manager->getFrame() == this)
        manager->setManagerContainer(nullptr);
}

void WindowingFrame::detachFormManager()
{
    // When the manager belongs to another frame, that frame's key focus must not be reset from
    // here.
    FormManager* manager = getFormManager();
    if (manager == nullptr || manager->getFrame() != this)
        return;
    manager->resetKeyFocusElement();
    manager->setManagerContainer(nullptr);
}

// The mask keeps the lowest three bits: a state of 26 (binary 11010) is reported as 2.
uint32_t WindowingFrame::getSyncMouseButtons() const { return UIA::InputState::getSyncMouseButtons() & 7u; }

bool WindowingFrame::getModalKeyInput() const { return UIA::InputState::getModalKeyInput(); }

void WindowingFrame::setModalKeyInput(bool on) { UIA::InputState::setModalKeyInput(on); }

void* WindowingFrame::getStdCursor(UIA::CursorSupport::StdCursor kind) const
{
    return UIA::CursorManager::getStdCursor(kind);
}

void WindowingFrame::textInputStart(UIA::TextInputBase* element)
{
    // Both tests are needed, here and in the two methods below: a subclass may have no window
    // object, or have one whose platform window does not exist.
    if (UIA::WindowBase* window = getWindowBase(); window != nullptr && !isFrameNull())
        window->setTextInputClient(element);
}

void WindowingFrame::textInputEnd()
{
    if (UIA::WindowBase* window = getWindowBase(); window != nullptr && !isFrameNull())
        window->setTextInputClient(nullptr);
}

void WindowingFrame::textInputResetMarkedRange()
{
    if (UIA::WindowBase* window = getWindowBase(); window != nullptr && !isFrameNull())
        window->textInputResetMarkedRange();
}

std::optional<std::string> WindowingFrame::getTextFromClipboard() const
{
    UIA::TextClipBoardFormat text;
    // An empty optional means that no text could be fetched, which callers can tell from an empty
    // text.
    if (!UIA::ClipBoard::getFormat(text))
        return std::nullopt;
    return std::move(text).getValue();
}

void WindowingFrame::copyToClipboard(const std::string& text)
{
    UIA::TextClipBoardFormat format;
    format.setValue(text);
    UIA::ClipBoard::setFormat(format);
}

std::optional<uint32_t> WindowingFrame::translateWindowEventToTGKEvent(uint32_t id) const
{
    // Two window events have a counterpart in the toolkit; other ids give an empty optional.
    if (id == 1000007)
        return kEventCaptureLost;
    if (id == 1000009)
        return kEventKeyFocusLost;
    return std::nullopt;
}

Frame::WindowEventResult WindowingFrame::handleWindowEvent(uint32_t id, UIA::EventData* data)
{
    // Ids outside the window range get the default result. Inside it the first member is true, and
    // the second becomes true when a size was written into the event data.
    if (id < UIA::kEventRangeWindowFirst || id > UIA::kEventRangeWindowLast)
        return {};
    FormManager* manager = getFormManager();
    if (manager == nullptr)
        return {true, false};
    if (id == 1000010) {
        // Without a minimum size, or without data to write to, the event data stays as it came.
        const auto minimum = manager->getMinSize();
        if (!minimum || data == nullptr)
            return {true, false};
        auto* limits = static_cast<UIA::SizeLimitsEventData*>(data);
        limits->flags |= 1u;
        limits->minimum.width = minimum->x;
        limits->minimum.height = minimum->y;
        return {true, true};
    }
    if (id == 1000011) {
        const auto optimal = manager->getOptimalSize();
        if (!optimal || data == nullptr)
            return {true, false};
        auto* ideal = static_cast<UIA::IdealSizeEventData*>(data);
        ideal->size.width = optimal->x;
        ideal->size.height = optimal->y;
        return {true, true};
    }
    // The manager learns of the new size before a form gets the event.
    if (id == 1000003)
        manager->onFrameSizeChanged();
    // The event is passed on when there is exactly one form; with none or several no form gets it.
    // The form's answer does not change the result.
    if (manager->getFormCount() == 1)
        manager->getFormAtIndex(0)->sendEvent(id, data);
    return {true, false};
}

// Must be called from inside a catch block: the bare throw raises the current exception again to
// find its type, and without one the program would terminate.
void WindowingFrame::traceEscaped(const char* where)
{
    std::string kind;
    std::string what;
    try {
        throw;
    } catch (const std::exception& e) {
        kind = typeid(e).name();
        what = e.what();
    } catch (...) {
        kind = "unknown";
        what = "an error of unknown type";
    }
    // One line is written for each kind, so a tree that throws on every tick does not flood the
    // trace. The kind is the type, not the message: of two std::runtime_error with different texts
    // the first is printed. Types not derived from std::exception share one kind.
    if (!m_tracedKinds.insert(kind).second)
        return;
    GP::DebugTrace::printLine("TGK", std::string("error in the form tree while ") + where + ": " + what);
}

bool WindowingFrame::routeEvent(uint32_t id, UIA::EventData* data)
{
    FormManager* manager = getFormManager();
    if (manager == nullptr)
        return false;
    try {
        return manager->sendEvent(id, data);
    } catch (...) {
        traceEscaped("routing an event");
        return false;
    }
}

void WindowingFrame::collectUpdateRegion(GP::Region& region)
{
    FormManager* manager = getFormManager();
    if (manager == nullptr)
        return;
    try {
        manager->getUpdateRegion(region);
    } catch (...) {
        traceEscaped("collecting repaints");
        // What was collected before the throw is replaced by an empty region, so callers that test
        // isEmpty skip the drawing.
        GP::Region none;
        region.expropriate(none);
    }
}

void WindowingFrame::drawRegion(UIA::Picture& picture, const GP::Region& region)
{
    FormManager* manager = getFormManager();
    // With nothing to repaint the tree is not asked to draw at all.
    if (manager == nullptr || region.isEmpty())
        return;
    try {
        manager->onDraw(picture, region, FormManager::eDrawAll);
    } catch (...) {
        traceEscaped("drawing");
    }
}

}  // namespace ZT::TGK
