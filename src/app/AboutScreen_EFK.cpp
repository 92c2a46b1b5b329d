#include "AboutScreen_EFK.h"

#include "AppTarget_UIA.h"
#include "LabelControl_TGK.h"
#include "ResourceManager_TGK.h"
#include "WindowBase_UIA.h"

namespace ZT::EFK::APP {

namespace {
constexpr uint32_t kTitleFontID = 10008;
constexpr uint32_t kTextFontID = 10009;
constexpr uint32_t kLogoLabelID = 14;
constexpr uint32_t kTargetLabelID = 6;
constexpr uint32_t kDialogFlags = 0x40;
constexpr uint32_t kDialogStyle = 0x88;
}  // namespace

AboutScreen::~AboutScreen()
{
    m_fonts.releaseFonts(m_pFontManager);
}

void AboutScreen::enableControls(ZT::TGK::Form* form)
{
    ZT::TGK::ResourceManager* resources = form != nullptr ? form->getResourceManager() : nullptr;
    m_pFontManager = resources != nullptr ? resources->getFontManager() : nullptr;
    m_fonts.initOstraFont(m_pFontManager, kTitleFontID, 13, 0xFF212121u, 0xFF000000u, 0xFFFFFFFFu);
    m_fonts.initOstraFont(m_pFontManager, kTextFontID, 10, 0xFF212121u, 0xFF000000u, 0xFFFFFFFFu);
    if (form == nullptr)
        return;
    if (auto* logo = dynamic_cast<ZT::TGK::LabelControl*>(form->getControl(kLogoLabelID)))
        logo->setPictureID(kLogoPictureID);
    if (auto* target = dynamic_cast<ZT::TGK::LabelControl*>(form->getControl(kTargetLabelID)))
        target->setText(ZT::UIA::AppTarget::instance().asString());
}

bool AboutScreen::doShow(ZT::UIA::WindowBase* window)
{
    if (window == nullptr)
        return false;
    ZT::TGK::ResourceManager resources;
    resources.init(kFormID, kFormID);
    bool shown = false;
    {
        AboutScreen screen;
        screen.init(&resources);
        ZT::UIA::WindowBase::CreateData data;
        data.flags = kDialogFlags;
        data.style = kDialogStyle;
        data.parent = window;
        shown = screen.doDialog(data);
        // Its fonts go back while the resources still exist.
        screen.m_fonts.releaseFonts(screen.m_pFontManager);
    }
    resources.deInit();
    return shown;
}

}  // namespace ZT::EFK::APP
