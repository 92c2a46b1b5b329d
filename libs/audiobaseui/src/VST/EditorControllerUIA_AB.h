#pragma once
// The VST 2 editor of an instance whose editor is drawn by the platform UI layer: the editor's
// window as a child of the host's window, and the host's editor calls. Owns the editor.
// Main thread only.
#include "AbstractEditorControllerVST2_AB.h"
#include "EditorWindow_AB.h"

namespace ZT::VST2 {

class EditorControllerUIA : public AbstractEditorController, public ZT::AB::EditorWindow<ZT::UIA::Window> {
public:
    EditorControllerUIA(ZT::AB::InterfaceVST* owner, ZT::AB::EditorUIA* editor);
    // Deletes the editor, then the window goes.
    ~EditorControllerUIA() override;

    // (0, 0, editor height, editor width); false for a null argument.
    bool getRect(ERect** rect) override;
    // ptr: the host's window (on Linux its X window id). False without one or when the window
    // cannot be made there.
    bool open(void* ptr) override;
    void close() override;
    VstInt32 onKeyDown(VstKeyCode&) override { return 0; }
    VstInt32 onKeyUp(VstKeyCode&) override { return 0; }

    ZT::AB::EditorUIA* getEditor() const override { return EditorController::getEditor(); }
    // Resizes the window and asks the host to resize its own.
    void onEditorSizeChanged(const GP::Point& size) override;
};

}  // namespace ZT::VST2
