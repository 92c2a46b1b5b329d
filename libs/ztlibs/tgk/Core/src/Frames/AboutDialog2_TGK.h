#pragma once
// The about box: a dialog with one form from a form resource showing the module's version and
// the processor's instruction sets, closed by its close switch. A derived box names the form
// and its controls.
#include <string>

#include "Dialog_TGK.h"
#include "Form_TGK.h"

namespace ZT::TGK {

class LabelControl;

class AboutDialog2 : public Dialog, public ControlListener {
public:
    AboutDialog2();
    ~AboutDialog2() override;

    void init(ResourceManager* resourceManager);
    bool onControlEvent(uint32_t controlId, uint32_t eventId, ControlEventData* data) override;

    virtual uint32_t getMainFormID() = 0;
    virtual uint32_t getVersionLabelControlID() = 0;
    virtual uint32_t getProcessorModeLabelControlID() = 0;
    virtual uint32_t getCloseSwitchControlID() = 0;
    virtual void enableControls(Form*) {}

    // "x64", then the offered instruction sets in brackets: "x64 (SSE, SSE2, SSE3)".
    static std::string makeProcessorModeText(bool sse, bool sse2, bool sse3);
    // The same for the processor this runs on.
    static std::string getProcessorModeText();

    Form& getAboutForm() { return m_aboutForm; }
    const std::string& getVersionText() const { return m_versionText; }

private:
    LabelControl* findLabel(uint32_t id);

    Form m_aboutForm;
    std::string m_versionText;
};

}  // namespace ZT::TGK
