#pragma once
// The VST 2 adapter with an editor: makes the instance's editor (through the application) when
// the host first asks for the editor's rectangle or opens it, hosts it in a child window of the
// host's, and deletes it when the host closes it or the instance is de-initialised.
// Main thread only.
#include "DLVAwareInterface_AB.h"
#include "HVXAwareInterface_AB.h"
#include "InterfaceVSTHeadless_AB.h"

namespace ZT::VST2 {
class EditorControllerUIA;
}

namespace ZT::AB {

class Editor;

class InterfaceVST : public HVXAwareInterface<DLVAwareInterface<InterfaceVSTHeadless>> {
public:
    using Base = HVXAwareInterface<DLVAwareInterface<InterfaceVSTHeadless>>;

    explicit InterfaceVST(const ConfigVST2& config);
    ~InterfaceVST() override;

    VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) override;
    void deInit() override;

    // The controller while an editor exists, else null.
    ZT::VST2::EditorControllerUIA* getEditorController() const { return m_pEditorController; }

protected:
    bool getCurrentHVXEditorViewMode(uint32_t& mode) const override;
    bool setCurrentHVXEditorViewMode(uint32_t mode) override;
    // Asks the application for an editor (event 101001); null when it makes none. Tests and
    // adapters without an application override it.
    virtual Editor* createEditor();

private:
    void makeEditorController();
    void deleteEditorController();

    ZT::VST2::EditorControllerUIA* m_pEditorController = nullptr;
};

}  // namespace ZT::AB
