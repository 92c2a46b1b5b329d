#include "EditorControllerUIA_EFK.h"

#include "ChildWindowImpl_LINUX.h"
#include "EditorUIA_AB.h"
#include "IInstrument_AB.h"
#include "InterfaceAU_AB.h"

namespace ZT::AU {

EditorControllerUIA::EditorControllerUIA(ZT::AB::EditorUIA* editor) : ZT::AB::EditorWindow<ZT::UIA::Window>(editor) {
    ZT::AB::IInstrument* instrument = editor ? editor->getInstrument() : nullptr;
    m_pInterface = instrument ? dynamic_cast<ZT::AB::InterfaceAU*>(instrument->getInterface()) : nullptr;
    if (m_pInterface) m_pInterface->addEditorController(this);
}

EditorControllerUIA::~EditorControllerUIA() {
    if (m_pInterface) m_pInterface->removeEditorController(this);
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
        if (getImpl() == impl) {
            setImpl(nullptr);
            delete impl;
        }
        return false;
    }
    return true;
}

void EditorControllerUIA::destroyEditorController() { delete this; }

}  // namespace ZT::AU
