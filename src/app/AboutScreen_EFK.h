#pragma once
// The effect's about screen: the standard about box over form 10000 (version label 4,
// processor label 9, close switch 3) with the logo in label 14 and the host kind in label 6.
// Main thread only.
#include "AboutDialog2_TGK.h"
#include "OstraFontHelper_EFK.h"

namespace ZT::UIA {
class WindowBase;
}

namespace ZT::EFK::APP {

class AboutScreen : public ZT::TGK::AboutDialog2 {
public:
    static constexpr uint32_t kFormID = 10000;
    static constexpr uint32_t kLogoPictureID = 10033;

    AboutScreen() = default;
    ~AboutScreen() override;

    uint32_t getMainFormID() override { return kFormID; }
    uint32_t getVersionLabelControlID() override { return 4; }
    uint32_t getProcessorModeLabelControlID() override { return 9; }
    uint32_t getCloseSwitchControlID() override { return 3; }
    void enableControls(ZT::TGK::Form* form) override;

    // Shows the box modally over the window with resources of its own; nothing without a window.
    static bool doShow(ZT::UIA::WindowBase* window);

private:
    OstraFontHelper m_fonts;
    ZT::TGK::FontManager* m_pFontManager = nullptr;
};

}  // namespace ZT::EFK::APP
