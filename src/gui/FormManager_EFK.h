#pragma once
// The top-level form manager of one editor window: owns the main form's resource manager, adds
// the main form as its only managed form, shows overlays with the main form's header resources,
// switches the controller-integration view and shows the framework's hint. Main thread only.
#include <memory>
#include <string>

#include "FormManager_TGK.h"
#include "HintDisplay_EFK.h"
#include "Point_GP.h"
#include "ResourceManager_TGK.h"

namespace ZT::AB {
class IInstrument;
}

namespace ZT::EFK::GUI {

class HintOwner;
class MainFormBase;

class FormManager : public ZT::TGK::FormManager {
public:
    FormManager();
    FormManager(const FormManager&) = delete;
    FormManager& operator=(const FormManager&) = delete;
    ~FormManager() override;

    bool sendEvent(uint32_t id, ZT::UIA::EventData* data) override;
    void onFrameTimer(ZT::UIA::EventData* data) override;
    bool showOverlayControl(ZT::TGK::Control& control) override;
    bool hideOverlayControl() override;
    void hideHint() override;

    virtual void setDisplayedHintPointer() { m_pDisplayedHint = &m_hintDisplay; }
    // Nothing without a form. The instrument is not used.
    void init(MainFormBase* form, ZT::AB::IInstrument* instrument);
    void deInit();
    void setHVXViewVisible(bool visible);
    void displayHint();

    MainFormBase* getMainForm() const { return m_pMainForm; }
    ZT::TGK::ResourceManager* getMainResourceManager() const { return m_pResourceManager.get(); }
    HintOwner* getHintOwner() const { return m_pHintOwner; }
    void setHintOwner(HintOwner* owner) { m_pHintOwner = owner; }
    ZT::TGK::Control* getDisplayedHint() const { return m_pDisplayedHint; }
    HintDisplay& getHintDisplay() { return m_hintDisplay; }

private:
    // The owner control's rectangle in window coordinates holds the point (right and bottom
    // excluded; an empty rectangle holds nothing).
    bool pointerInOwner(const GP::Point& point) const;

    MainFormBase* m_pMainForm = nullptr;
    std::unique_ptr<ZT::TGK::ResourceManager> m_pResourceManager;
    HintOwner* m_pHintOwner = nullptr;
    ZT::TGK::Control* m_pDisplayedHint = nullptr;
    ZT::TGK::Control* m_pShowing = nullptr;  // while the toolkit shows it as overlay
    HintDisplay m_hintDisplay;
    GP::Point m_lastPointer;
};

}  // namespace ZT::EFK::GUI
