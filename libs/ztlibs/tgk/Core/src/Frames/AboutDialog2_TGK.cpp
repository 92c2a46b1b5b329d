/*
 * Fills the about form with the module version and the processor text and closes the box when its
 * switch changes. A derived class supplies the ids through virtual getters; init uses them to add
 * the form, find its controls and register as listener, and onControlEvent then waits for the
 * close switch.
 */
#include "AboutDialog2_TGK.h"

#include "AppModule_UIA.h"
#include "FontManager_TGK.h"
#include "FormManager_TGK.h"
#include "LabelControl_TGK.h"
#include "ResourceManager_TGK.h"
#include "SwitchControl_TGK.h"
#include "SystemInfo_GP.h"

namespace ZT::TGK {

// With no manager given and owns true, the base class makes a form manager of its own, which init
// then uses.
AboutDialog2::AboutDialog2() : Dialog(nullptr, nullptr, true) {}

AboutDialog2::~AboutDialog2()
{
    // The form is a member and is gone before the base class resets and deletes its manager, so it
    // has to leave the manager here.
    if (FormManager* manager = getFormManager())
        manager->removeForm(&m_aboutForm);  // not owned: only leaves the slots
    m_aboutForm.deInit();
}

std::string AboutDialog2::makeProcessorModeText(bool sse, bool sse2, bool sse3)
{
    std::string list;
    if (sse)
        list += "SSE, ";
    if (sse2)
        list += "SSE2, ";
    if (sse3)
        list += "SSE3, ";
    if (list.empty())
        return "x64";
    // Cuts the last comma and space: "SSE, SSE3, " becomes "SSE, SSE3". The empty case has
    // returned above, so the subtraction cannot wrap.
    list.resize(list.size() - 2);
    return "x64 (" + list + ")";
}

std::string AboutDialog2::getProcessorModeText()
{
    uint32_t simd = 0, features = 0, cores = 0, units = 0, vendor = 0, type = 0, family = 0, model = 0,
             stepping = 0;
    std::string name;
    GP::IA32::getCPUCaps(simd, features, cores, units, vendor, type, family, model, stepping, name);
    // Each set is one bit of simd: a value of 10 has bits 2 and 8 and gives "x64 (SSE, SSE2)".
    return makeProcessorModeText((simd & 2u) != 0, (simd & 8u) != 0, (simd & 16u) != 0);
}

// Kept apart from the constructor because the id getters are pure virtual and can be called only
// once the derived object exists.
void AboutDialog2::init(ResourceManager* resourceManager)
{
    setResourceManager(resourceManager);
    m_aboutForm.setResourceManager(resourceManager);
    FormManager* manager = getFormManager();
    if (manager != nullptr)
        manager->createAndAddForm(&m_aboutForm, getMainFormID(), true);
    // Cleared first, so that without a current module the label gets an empty text and not that of
    // an earlier init.
    m_versionText.clear();
    if (UIA::AppModule* module = UIA::AppModule::getCurrentModule())
        module->getVersionInfo(m_versionText);
    // A missing control or one of another class is skipped.
    if (LabelControl* version = findLabel(getVersionLabelControlID()))
        version->setText(m_versionText);
    if (LabelControl* processor = findLabel(getProcessorModeLabelControlID()))
        processor->setText(getProcessorModeText());
    // Any switch closes the box, whichever of its registered names built it.
    if (auto* close = dynamic_cast<SwitchControl*>(m_aboutForm.getControl(getCloseSwitchControlID())))
        close->addEventListener(this);
    if (resourceManager != nullptr)
        if (FontManager* fonts = resourceManager->getFontManager())
            for (const auto& [id, entry] : fonts->getEntries())
                if (Font* font = entry->getResource()) {
                    // This changes the font objects held by the resource manager, so others
                    // drawing with the same manager's fonts are affected too.
                    font->setDontTranslateStandardFont();
                    font->setDontTranslateSelectionFont();
                }
    // Runs last, so a derived box finds the texts set and the listener registered.
    enableControls(&m_aboutForm);
}

LabelControl* AboutDialog2::findLabel(uint32_t id)
{
    Control* control = m_aboutForm.getControl(id);
    // The name is compared as well as the type, so a class derived from the label that reports
    // another name is skipped.
    if (control == nullptr || control->getClassName() != "Label")
        return nullptr;
    return dynamic_cast<LabelControl*>(control);
}

bool AboutDialog2::onControlEvent(uint32_t controlId, uint32_t eventId, ControlEventData*)
{
    if (controlId == getCloseSwitchControlID() && eventId == kListenerValue) {
        endDialog();
        return true;
    }
    return false;
}

}  // namespace ZT::TGK
