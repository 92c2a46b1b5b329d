#pragma once
// The effect's about screen: the standard about box over form 10000 (version label 4,
// processor label 9, close switch 3) with the logo in label 14, the host kind in label 6 and the
// product's name and maker in labels 15 and 16. Main thread only.
#include <memory>

#include "AboutDialog2_TGK.h"
#include "OstraFontHelper_EFK.h"

#include "WindowBase_UIA.h"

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
    // Opens the box over the window without a loop of its own, on the given resources (which
    // must outlive it); null without a window or when no dialog window could be made. A plug-in
    // editor uses this: the host's idle calls serve the box as they serve the editor.
    static std::unique_ptr<AboutScreen> open(ZT::UIA::WindowBase* window, ZT::TGK::ResourceManager& resources);

private:
    static ZT::UIA::WindowBase::CreateData createData(ZT::UIA::WindowBase* window);

    OstraFontHelper m_fonts;
    ZT::TGK::FontManager* m_pFontManager = nullptr;
};

}  // namespace ZT::EFK::APP
