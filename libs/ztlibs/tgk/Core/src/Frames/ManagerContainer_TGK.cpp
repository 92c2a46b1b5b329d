/*
 * Keeps the form manager of a frame and deletes it only while the ownership flag is set, at
 * destruction or when another one replaces it. The forms are reset before either delete.
 */
#include "ManagerContainer_TGK.h"

#include "FormManager_TGK.h"

namespace ZT::TGK {

ManagerContainer::ManagerContainer(ManagerContainer* parent, FormManager* formManager, bool owns)
    : m_pParent(parent), m_pFormManager(formManager), m_bOwnsFormManager(owns)
{
    if (m_pFormManager == nullptr && owns)
        m_pFormManager = new FormManager();
    // Taken once, at construction; a later change in the parent does not reach this container.
    if (parent != nullptr)
        m_pResourceManager = parent->getResourceManager();
}

ManagerContainer::~ManagerContainer()
{
    if (m_bOwnsFormManager && m_pFormManager != nullptr) {
        FormManager* manager = m_pFormManager;
        // Cleared before the delete, so a forgetFormManager call during it finds nothing to match.
        m_pFormManager = nullptr;
        manager->resetForms();
        delete manager;
    }
}

void ManagerContainer::forgetFormManager(const FormManager* formManager)
{
    if (formManager != nullptr && m_pFormManager == formManager) {
        m_pFormManager = nullptr;
        m_bOwnsFormManager = false;
    }
}

void ManagerContainer::setFormManager(FormManager* formManager, bool owns)
{
    // Setting the same manager again must not delete it; then just the ownership changes.
    if (m_bOwnsFormManager && m_pFormManager != nullptr && m_pFormManager != formManager) {
        m_pFormManager->resetForms();
        delete m_pFormManager;
    }
    m_pFormManager = formManager;
    m_bOwnsFormManager = owns;
}

}  // namespace ZT::TGK
