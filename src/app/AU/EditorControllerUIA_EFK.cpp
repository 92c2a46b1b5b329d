/*
 * Ties an editor to a window in the host's view and to the Audio Unit instance behind it. The
 * constructor reaches the instance through the editor's instrument and joins its list; openIn then
 * makes the platform window, while drawOffscreen paints the same editor into memory without
 * needing one. The destructor undoes all of this, also when the instance ends first and calls
 * destroyEditorController.
 */
#include "EditorControllerUIA_EFK.h"

#include <cstring>

#include "ChildWindowImpl_LINUX.h"
#include "DeviceContext_UIA.h"
#include "EditorUIA_AB.h"
#include "IInstrument_AB.h"
#include "InterfaceAU_AB.h"
#include "Picture_UIA.h"
#include "Region_GP.h"
#include "WindowSurface_LINUX.h"

namespace ZT::AU {

EditorControllerUIA::EditorControllerUIA(ZT::AB::EditorUIA* editor) : ZT::AB::EditorWindow<ZT::UIA::Window>(editor) {
    ZT::AB::IInstrument* instrument = editor ? editor->getInstrument() : nullptr;
    m_pInterface = instrument ? dynamic_cast<ZT::AB::InterfaceAU*>(instrument->getInterface()) : nullptr;
    if (m_pInterface) m_pInterface->addEditorController(this);
}

EditorControllerUIA::~EditorControllerUIA() {
    // Comes first, so that the instance no longer lists a controller whose editor is already gone.
    if (m_pInterface) m_pInterface->removeEditorController(this);
    // The pointer is taken before releaseEditor lets go of the editor, because the delete still
    // needs it.
    ZT::AB::EditorUIA* editor = EditorController::getEditor();
    releaseEditor();
    delete editor;
    endGUITimer();
    if (getImpl()) destroy();
}

bool EditorControllerUIA::openIn(uint64_t hostView) {
    if (hostView == 0 || getImpl()) return false;
    const ZT::AB::EditorUIA* editor = getEditor();
    const GP::Point size = editor ? editor->getSize() : GP::Point();
    auto* impl = new ZT::UIA::COCOA::ChildWindowImpl(*this);
    setImpl(impl);
    if (!impl->createAsChildOfView(ZT::UIA::COCOA::NSObjectRef{hostView}, size)) {
        // Deleted only while the window still holds it; if the failed call already took it away, a
        // delete here could free it twice.
        if (getImpl() == impl) {
            setImpl(nullptr);
            delete impl;
        }
        return false;
    }
    return true;
}

bool EditorControllerUIA::drawOffscreen(uint32_t* pixels, int32_t width, int32_t height) const {
    ZT::AB::EditorUIA* editor = getEditor();
    const GP::Point size = getViewSize();
    if (!editor || !pixels || width <= 0 || height <= 0 || size.x != width || size.y != height) return false;
    UIA::Picture picture;
    const GP::Point pixelSize = backBufferSize(size, EditorController::getBackingScaleFactor());
    if (!picture.setSize(pixelSize.x, pixelSize.y, true)) return false;
    picture.clear(0);  // what the editor leaves unpainted, as in a new back buffer
    GP::Region region;
    region.addFast(GP::Rect(0, 0, size.x, size.y));
    editor->paint(picture, region, ZT::AB::EditorUIA::ePaintAll);
    // A window's framebuffer starts black and shows the picture through a paint's device context.
    WINSYS::SurfaceBuffer framebuffer(width, height);
    WINSYS::WindowSurface surface = framebuffer.surface();
    UIA::DeviceContext dc(width, height);
    dc.attachOSHandle(&surface);
    dc.updateFromPicture(picture, hasAlphaBlending());
    dc.detachOSHandle();
    // Copied row by row because the framebuffer's stride may differ from the packed output: at
    // width 100, each row copies 400 bytes and the output advances by 100 words.
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(pixels + size_t(y) * size_t(width), framebuffer.bytes().data() + size_t(y) * framebuffer.stride(),
                    size_t(width) * 4);
    return true;
}

// Requires an object made with new, and the caller may not touch it afterwards.
void EditorControllerUIA::destroyEditorController() { delete this; }

}  // namespace ZT::AU
