#pragma once
// The editor half of a plug-in editor: owns the content and meets its controller (the host
// adapter's side, EditorController_AB.h) through a small interface. Main thread only.
#include <cstdint>

#include "Point_GP.h"

namespace ZT::AB {

class IInstrument;
class EditorController;

// Automation states of a parameter as the host reports them; the editor maps them onto its
// controls' overlay states.
enum eAutomationState : int32_t {
    eAutomationOff = 0,
    eAutomationRead = 1,
    eAutomationWrite = 2,
    eAutomationTouch = 3,
    eAutomationLatch = 4,
};

class Editor {
public:
    // The controller-integration view mode of the editor.
    enum eHVXViewMode : uint32_t { eHVXViewNormal = 0 };

    explicit Editor(IInstrument* instrument) : m_pInstrument(instrument) {}
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;
    virtual ~Editor() = default;

    virtual void onViewOpened() {}
    virtual void onViewClosed() {}
    virtual void onViewSizeChanged(const GP::Point&) {}
    virtual GP::Point getSize() const = 0;
    // False: no limit (or no preference).
    virtual bool getMinSize(GP::Point&) const { return false; }
    virtual bool getMaxSize(GP::Point&) const { return false; }
    virtual bool getIdealSize(GP::Point&) const { return false; }
    // 0: drawn by the platform UI layer.
    virtual int editorBackend() const = 0;
    virtual void setHVXViewMode(eHVXViewMode mode) { m_eHVXViewMode = mode; }
    // The automation parameter under a point of the view, or -1.
    virtual int getAutomationParameterUnderPoint(const GP::Point&) const { return -1; }
    virtual void onAutomationParameterStateChange(uint32_t /*index*/, eAutomationState) {}

    IInstrument* getInstrument() const { return m_pInstrument; }
    EditorController* getController() const { return m_pController; }
    eHVXViewMode getHVXViewMode() const { return m_eHVXViewMode; }

private:
    friend class EditorController;  // registers and deregisters itself

    IInstrument* m_pInstrument = nullptr;
    EditorController* m_pController = nullptr;
    eHVXViewMode m_eHVXViewMode = eHVXViewNormal;
};

}  // namespace ZT::AB
