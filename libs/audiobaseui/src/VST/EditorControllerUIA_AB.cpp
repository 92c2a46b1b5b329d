/*
 * Answers the host's editor calls by way of the platform window. getRect and open both take the
 * size from the editor, so the window is made as large as the rectangle just reported. Size
 * changes go the other way, from the editor through the window to the host.
 */
#include "EditorControllerUIA_AB.h"

#include <algorithm>
#include <cstdint>

#include "ChildWindowImpl_LINUX.h"
#include "InterfaceVST_AB.h"
#include "Keys_UIA.h"

namespace ZT::VST2 {

namespace {

// ERect sides are 16-bit: a size of 40000 becomes 32767 and -5 becomes 0 instead of wrapping.
VstInt16 clampToRect(int32_t v) { return VstInt16(std::clamp<int32_t>(v, 0, INT16_MAX)); }

}  // namespace

EditorControllerUIA::EditorControllerUIA(ZT::AB::InterfaceVST* owner, ZT::AB::EditorUIA* editor)
    : AbstractEditorController(owner, owner && owner->canHostDo("sizeWindow") > 0),
      ZT::AB::EditorWindow<ZT::UIA::Window>(editor) {}

EditorControllerUIA::~EditorControllerUIA() {
    // The pointer is fetched before releaseEditor() and deleted after it, so the editor is let go
    // before it is destroyed.
    ZT::AB::EditorUIA* editor = EditorController::getEditor();
    releaseEditor();
    delete editor;
    endGUITimer();
    // The base destructor makes the same check, but virtual calls made from there no longer reach
    // this class.
    if (getImpl()) destroy();
}

bool EditorControllerUIA::getRect(ERect** rect) {
    if (!rect) return false;
    const ZT::AB::EditorUIA* editor = getEditor();
    const GP::Point size = editor ? editor->getSize() : GP::Point();
    // The order is top, left, bottom, right, so a 120 by 90 editor gives {0, 0, 90, 120}. The host
    // receives a pointer to this member, which the next call overwrites.
    m_rect = ERect{0, 0, clampToRect(size.y), clampToRect(size.x)};
    *rect = &m_rect;
    return true;
}

bool EditorControllerUIA::open(void* ptr) {
    const uint64_t parent = uint64_t(reinterpret_cast<uintptr_t>(ptr));
    // A second open while a window exists is refused, so the present window is never replaced.
    if (parent == 0 || getImpl()) return false;
    const ZT::AB::EditorUIA* editor = getEditor();
    const GP::Point size = editor ? editor->getSize() : GP::Point();
    auto* impl = new ZT::UIA::COCOA::ChildWindowImpl(*this);
    setImpl(impl);
    if (!impl->createAsChildOfView(ZT::UIA::COCOA::NSObjectRef{parent}, size)) {
        // Creation may have taken the window out again before failing; deleting it is right only
        // while it is still the installed one.
        if (getImpl() == impl) {
            setImpl(nullptr);
            delete impl;
        }
        return false;
    }
    systemWindow = ptr;
    // The plug-in reaches the display with its first window: the key tables read at start-up
    // had no keyboard layout to read yet.
    ZT::UIA::DETAIL::Keys::deInit();
    ZT::UIA::DETAIL::Keys::init();
    return true;
}

void EditorControllerUIA::close() {
    if (getImpl()) destroy();
    systemWindow = nullptr;
}

// The host is asked whatever it answered to "sizeWindow". The width travels in the index argument
// and the height in the value argument.
void EditorControllerUIA::onEditorSizeChanged(const GP::Point& size) {
    EditorWindow<ZT::UIA::Window>::onEditorSizeChanged(size);
    // A view-mode change may come from a host call that holds the instance's state.
    if (m_pOwner) m_pOwner->notifyHost(audioMasterSizeWindow, VstInt32(size.x), VstIntPtr(size.y));
}

AbstractEditorController::AbstractEditorController(ZT::AB::InterfaceVST* owner, bool hostCanSizeWindow)
    : AEffEditor(owner), m_pOwner(owner), m_bHostCanSizeWindow(hostCanSizeWindow) {}

}  // namespace ZT::VST2
