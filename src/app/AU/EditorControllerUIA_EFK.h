#pragma once
// The editor of an Audio Unit instance in a host's view: the platform window made inside the
// view the host gives, and at the same time a controller the instance tears down when it goes.
// Owns the editor. Main thread only.
#include <cstdint>

#include "AbstractEditorController_AB.h"
#include "EditorWindow_AB.h"

namespace ZT::AB {
class InterfaceAU;
}

namespace ZT::AU {

class EditorControllerUIA : public ZT::AB::EditorWindow<ZT::UIA::Window>, public AbstractEditorController {
public:
    // Lists itself with the instance behind the editor (when there is one).
    explicit EditorControllerUIA(ZT::AB::EditorUIA* editor);
    // Leaves the instance's list, deletes the editor, then the window goes.
    ~EditorControllerUIA() override;

    // Makes the editor's view inside the host's view (its native id) at the editor's size and
    // opens it. False when the view cannot be made there.
    bool openIn(uint64_t hostView);
    // The view as it is now, painted afresh by the editor and put into a framebuffer the way a
    // window shows it, without the window system: width x height words 0xAARRGGBB, rows of width
    // words. False when the size is not the view's or there is no editor.
    bool drawOffscreen(uint32_t* pixels, int32_t width, int32_t height) const;
    // The instance is going: the controller deletes itself.
    void destroyEditorController() override;
    // The instance behind the editor, or null.
    ZT::AB::InterfaceAU* getInterface() const { return m_pInterface; }

private:
    ZT::AB::InterfaceAU* m_pInterface = nullptr;
};

}  // namespace ZT::AU
