/*
 * Ties the life of the editor controller to the host's editor opcodes. The rectangle and open
 * opcodes create it on demand, close deletes it, and everything that needs an editor goes through
 * the one controller pointer, null meaning there is none. Deletion can be repeated, so closing,
 * deInit and the destructor may follow one another in any combination.
 */
#include "InterfaceVST_AB.h"

#include "Application_UIA.h"
#include "CreateEditorEventData_AB.h"
#include "EditorControllerUIA_AB.h"

namespace ZT::AB {

InterfaceVST::InterfaceVST(const ConfigVST2& config) : Base(config) { setEditorFlag(true); }

InterfaceVST::~InterfaceVST() { deleteEditorController(); }

void InterfaceVST::deInit() {
    deleteEditorController();
    Base::deInit();
}

Editor* InterfaceVST::createEditor() {
    UIA::Application* app = UIA::Application::getApplication();
    if (!app) return nullptr;
    CreateEditorEventData record;
    record.instrument = getInstrument();
    const bool handled = app->sendEvent(kEventCreateEditor, &record);
    if (!handled) {
        // An editor may have been filled in although the event was not answered as handled; nobody
        // else would delete it.
        delete record.editor;
        return nullptr;
    }
    return record.editor;
}

void InterfaceVST::makeEditorController() {
    if (m_pEditorController) return;
    Editor* editor = createEditor();
    if (!editor) return;
    // The static_cast to EditorUIA below relies on this check.
    if (editor->editorBackend() != 0) {  // not drawn by the platform UI layer: no editor here
        delete editor;
        return;
    }
    m_pEditorController = new ZT::VST2::EditorControllerUIA(this, static_cast<EditorUIA*>(editor));
    setEditor(m_pEditorController);
}

void InterfaceVST::deleteEditorController() {
    if (!m_pEditorController) return;
    ZT::VST2::EditorControllerUIA* controller = m_pEditorController;
    // Both pointers are cleared before the delete, so a call arriving while the controller is
    // being destroyed finds no editor.
    m_pEditorController = nullptr;
    setEditor(nullptr);
    delete controller;
}

VstIntPtr InterfaceVST::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    switch (opcode) {
    case effEditGetRect:
    case effEditOpen:
        // Either opcode may come first; if the controller already exists, this does nothing. When
        // no editor can be made, the opcode is still passed on and answered without one.
        makeEditorController();
        return AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
    case effEditClose: {
        // The close has to reach the controller before it is deleted, and its answer is kept
        // across the deletion.
        const VstIntPtr answer = AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
        deleteEditorController();
        return answer;
    }
    case effEditIdle:
        // Idle goes down both paths, but the answer returned is the one from Base.
        AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
        return Base::dispatcher(opcode, index, value, ptr, opt);
    default: return Base::dispatcher(opcode, index, value, ptr, opt);
    }
}

bool InterfaceVST::getCurrentHVXEditorViewMode(uint32_t& mode) const {
    // With no editor open there is no mode to report, so mode is left unchanged and the answer is
    // false.
    const Editor* editor = m_pEditorController ? m_pEditorController->getEditor() : nullptr;
    if (!editor) return false;
    mode = uint32_t(editor->getHVXViewMode());
    return true;
}

bool InterfaceVST::setCurrentHVXEditorViewMode(uint32_t mode) {
    Editor* editor = m_pEditorController ? m_pEditorController->getEditor() : nullptr;
    if (!editor) return false;
    editor->setHVXViewMode(Editor::eHVXViewMode(mode));
    return true;
}

}  // namespace ZT::AB
