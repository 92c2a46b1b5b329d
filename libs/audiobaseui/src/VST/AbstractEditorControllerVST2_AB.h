#pragma once
// The VST 2 editor of an instance: the host's editor calls on one side, the instance that owns
// it on the other. The rectangle is what getRect hands out. Main thread only.
#include "AEffEditor_VST2.h"
#include "Point_GP.h"

namespace ZT::AB {
class InterfaceVST;
class EditorUIA;
}  // namespace ZT::AB

namespace ZT::VST2 {

class AbstractEditorController : public AEffEditor {
public:
    AbstractEditorController(ZT::AB::InterfaceVST* owner, bool hostCanSizeWindow);

    virtual ZT::AB::EditorUIA* getEditor() const = 0;
    ZT::AB::InterfaceVST* getOwner() const { return m_pOwner; }
    // The host answered yes to "sizeWindow" when the controller was made (recorded only).
    bool getHostCanSizeWindow() const { return m_bHostCanSizeWindow; }

protected:
    ZT::AB::InterfaceVST* m_pOwner = nullptr;
    ERect m_rect{0, 0, 0, 0};
    bool m_bHostCanSizeWindow = false;
};

}  // namespace ZT::VST2
