/*
 * Takes down the splash window, then its form, then the resources, so the form's deInit still runs
 * before the resource manager's; a repeated hide finds no form and skips that step.
 */
#include "SplashDialog2_TGK.h"

#include "FormManager_TGK.h"

namespace ZT::TGK {

void SplashDialog2::hide()
{
    destroy();
    if (m_pForm != nullptr) {
        if (FormManager* manager = getFormManager())
            if (manager->getFormRect(*m_pForm) != nullptr) {
                manager->setOwnsForms(false);
                manager->removeForm(m_pForm);  // leaves the slots; deleted below
            }
        m_pForm->deInit();
        delete m_pForm;
        m_pForm = nullptr;
    }
    m_resourceManager.deInit();
}

}  // namespace ZT::TGK
