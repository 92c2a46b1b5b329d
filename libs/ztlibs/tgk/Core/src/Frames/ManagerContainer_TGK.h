#pragma once
// Holds the form manager of a frame (owned or not), its resource manager and the container it
// was opened from.
namespace ZT::UIA {
class WindowBase;
}

namespace ZT::TGK {

class FormManager;
class ResourceManager;

class ManagerContainer {
public:
    // With no form manager and owns true, a new one is made and owned.
    ManagerContainer(ManagerContainer* parent, FormManager* formManager, bool owns);
    ManagerContainer(const ManagerContainer&) = delete;
    ManagerContainer& operator=(const ManagerContainer&) = delete;
    virtual ~ManagerContainer();

    virtual const UIA::WindowBase* getWindowBase() const = 0;
    virtual UIA::WindowBase* getWindowBase() = 0;
    virtual void setFormManager(FormManager* formManager, bool owns);
    virtual void setResourceManager(ResourceManager* manager) { m_pResourceManager = manager; }

    // Called by a form manager that goes first: this container no longer holds it.
    void forgetFormManager(const FormManager* formManager);

    ManagerContainer* getParent() const { return m_pParent; }
    FormManager* getFormManager() const { return m_pFormManager; }
    ResourceManager* getResourceManager() const { return m_pResourceManager; }

private:
    ManagerContainer* m_pParent = nullptr;
    FormManager* m_pFormManager = nullptr;
    ResourceManager* m_pResourceManager = nullptr;
    bool m_bOwnsFormManager = false;
};

}  // namespace ZT::TGK
