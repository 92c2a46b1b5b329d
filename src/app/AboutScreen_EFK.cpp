/*
 * Fills the about box and opens it in one of two ways. doShow builds its own resources, runs the
 * box as a dialog and tears both down before it returns; open borrows the caller's resources and
 * hands back a box that stays open. Both call init with the resources before any window is made
 * and take the window settings from createData. enableControls obtains the fonts from the form's
 * resources and fills the labels, so those resources must still exist when the fonts are released.
 */
#include "AboutScreen_EFK.h"

#include "AppTarget_UIA.h"
#include "Init_EFK.h"
#include "LabelControl_TGK.h"
#include "ResourceManager_TGK.h"
#include "WindowBase_UIA.h"

namespace ZT::EFK::APP {

namespace {
constexpr uint32_t kTitleFontID = 10008;
constexpr uint32_t kTextFontID = 10009;
constexpr uint32_t kLogoLabelID = 14;
constexpr uint32_t kTargetLabelID = 6;
constexpr uint32_t kProductLabelID = 15;
constexpr uint32_t kVendorLabelID = 16;
constexpr uint32_t kDialogFlags = ZT::UIA::WindowBase::kCreateParent;
// A titled window with a close button: a window manager shows whose box it is and can close it.
constexpr uint32_t kDialogStyle = ZT::UIA::WindowBase::kStyleFixedSize | ZT::UIA::WindowBase::kStyleCloseButton;
}  // namespace

AboutScreen::~AboutScreen()
{
    // After doShow this is a second release, and when enableControls never ran the manager is
    // still null, so releaseFonts has to accept both cases.
    m_fonts.releaseFonts(m_pFontManager);
}

void AboutScreen::enableControls(ZT::TGK::Form* form)
{
    ZT::TGK::ResourceManager* resources = form != nullptr ? form->getResourceManager() : nullptr;
    m_pFontManager = resources != nullptr ? resources->getFontManager() : nullptr;
    // The font set-up runs even without a form, in which case the manager passed is null; only the
    // labels further down need the form.
    m_fonts.initOstraFont(m_pFontManager, kTitleFontID, 13, 0xFF212121u, 0xFF000000u, 0xFFFFFFFFu);
    m_fonts.initOstraFont(m_pFontManager, kTextFontID, 10, 0xFF212121u, 0xFF000000u, 0xFFFFFFFFu);
    if (form == nullptr)
        return;
    // A control that is missing or of another type makes the cast null, and that label is skipped
    // while the others are still filled.
    if (auto* logo = dynamic_cast<ZT::TGK::LabelControl*>(form->getControl(kLogoLabelID)))
        logo->setPictureID(kLogoPictureID);
    if (auto* target = dynamic_cast<ZT::TGK::LabelControl*>(form->getControl(kTargetLabelID)))
        target->setText(ZT::UIA::AppTarget::instance().asString());
    if (auto* product = dynamic_cast<ZT::TGK::LabelControl*>(form->getControl(kProductLabelID)))
        product->setText(ZT::EFK::Lib::getProductName());
    if (auto* vendor = dynamic_cast<ZT::TGK::LabelControl*>(form->getControl(kVendorLabelID)))
        vendor->setText(ZT::EFK::Lib::getProductVendor());
}

ZT::UIA::WindowBase::CreateData AboutScreen::createData(ZT::UIA::WindowBase* window)
{
    ZT::UIA::WindowBase::CreateData data;
    data.flags = kDialogFlags;
    data.style = kDialogStyle;
    data.parent = window;
    data.setTitle(("About " + ZT::EFK::Lib::getProductName()).c_str());
    return data;
}

std::unique_ptr<AboutScreen> AboutScreen::open(ZT::UIA::WindowBase* window, ZT::TGK::ResourceManager& resources)
{
    if (window == nullptr)
        return nullptr;
    auto screen = std::make_unique<AboutScreen>();
    screen->init(&resources);
    // On failure the unique_ptr destroys the box on return, so the caller gets null and has
    // nothing to clean up.
    if (!screen->openModeless(createData(window)))
        return nullptr;
    return screen;
}

bool AboutScreen::doShow(ZT::UIA::WindowBase* window)
{
    if (window == nullptr)
        return false;
    ZT::TGK::ResourceManager resources;
    resources.init(kFormID, kFormID);
    bool shown = false;
    {
        // The inner scope destroys the box before resources.deInit runs, because the box was
        // initialized on those resources.
        AboutScreen screen;
        screen.init(&resources);
        shown = screen.doDialog(createData(window));
        // Its fonts go back while the resources still exist.
        screen.m_fonts.releaseFonts(screen.m_pFontManager);
    }
    resources.deInit();
    return shown;
}

}  // namespace ZT::EFK::APP
