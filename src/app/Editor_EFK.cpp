/*
 * Ties the framework's GUI to the view of one instance. The constructor builds the main form and
 * form manager and registers the editor with the component manager; opening the view passes on the
 * window and starts a preset scan. Teardown is separate from destruction, because a newer editor
 * on the same manager dismantles the GUI of the one before it.
 */
#include "Editor_EFK.h"

#include "AudioClass_EFK.h"
#include "FormManager_EFK.h"
#include "InterfaceBase_AB.h"
#include "MainForm_EFK.h"
#include "Manager_EFK.h"
#include "PresetDatabase_EFK.h"
#include "UsageDataTracking_EFK.h"

namespace ZT::EFK::APP {

namespace {
constexpr uint32_t kIntegrationViewMode = 2;
}

Editor::Editor(AudioClass* instrument) : EditorTGK(instrument), m_pAudioClass(instrument)
{
    ZT::EFK::COMP::Manager& manager = *instrument->getManager();
    m_pMainForm = new MainForm(manager);
    // The earlier editor object survives without its forms. Its teardown clears the manager's
    // editor pointer, so it must run before setEditor(this) below.
    if (Editor* previous = manager.getEditor(); previous != nullptr && previous != this && previous->hasGUI())
        previous->tearDownGUI();
    auto* formManager = new ZT::EFK::GUI::FormManager();
    formManager->setManagerContainer(this);
    formManager->init(m_pMainForm, instrument);
    setFormManager(formManager, true);
    manager.setEditor(this);
}

Editor::~Editor()
{
    countViewOpen(false);
    if (hasGUI())
        tearDownGUI();
}

void Editor::countViewOpen(bool open)
{
    // Only a change is reported, so onViewClosed followed by the destructor counts one closing,
    // not two.
    if (open == m_bCountedOpen)
        return;
    m_bCountedOpen = open;
    if (open)
        ZT::EFK::usage_data_tracking::onEditorOpened();
    else
        ZT::EFK::usage_data_tracking::onEditorClosed();
}

ZT::AB::Editor* Editor::create(AudioClass* instrument)
{
    return instrument != nullptr && instrument->getManager() != nullptr ? new Editor(instrument) : nullptr;
}

ZT::EFK::GUI::FormManager* Editor::getFrameworkFormManager() const
{
    return dynamic_cast<ZT::EFK::GUI::FormManager*>(getFormManager());
}

void Editor::tearDownGUI()
{
    if (ZT::EFK::GUI::FormManager* formManager = getFrameworkFormManager()) {
        formManager->deInit();
        formManager->resetForms();
    }
    // The form manager was initialised with this form, so it is shut down first; onViewClosed
    // relies on the null pointer after a teardown.
    delete m_pMainForm;
    m_pMainForm = nullptr;
    setFormManager(nullptr, true);
    ZT::EFK::COMP::Manager& manager = *m_pAudioClass->getManager();
    // Another editor may be registered by now, and its entry must stay.
    if (manager.getEditor() == this)
        manager.setEditor(nullptr);
}

void Editor::onViewOpened()
{
    EditorTGK::onViewOpened();
    countViewOpen(true);
    m_pAudioClass->onEditorOpen();
    m_pAudioClass->getManager()->setWindow(getWindowBase());
    ZT::EFK::DB::PresetDatabase::getDatabase().scan();
}

void Editor::onViewClosed()
{
    if (m_pMainForm != nullptr)
        m_pMainForm->closePopupMenus();
    // Undoes onViewOpened in reverse order, with the base class last.
    m_pAudioClass->getManager()->setWindow(nullptr);
    m_pAudioClass->onEditorClose();
    countViewOpen(false);
    EditorTGK::onViewClosed();
}

void Editor::onGUITimer()
{
    if (!hasGUI())
        return;
    // The forms read the preset state (the name shown, the compare slot): while a host call on
    // another thread changes it (a program, a chunk), this tick is left out; the next one shows it.
    const ZT::AB::InterfaceBase::StateLock state(m_pAudioClass->getStateInterface(), std::try_to_lock);
    if (state.isHeld())
        EditorTGK::onGUITimer();
}

void Editor::setHVXViewMode(eHVXViewMode mode)
{
    // Accepts the normal mode and 2; any other value leaves both the forms and the base class
    // unchanged.
    if (mode != ZT::AB::Editor::eHVXViewNormal && uint32_t(mode) != kIntegrationViewMode)
        return;
    if (ZT::EFK::GUI::FormManager* formManager = getFrameworkFormManager())
        formManager->setHVXViewVisible(mode != ZT::AB::Editor::eHVXViewNormal);
    EditorTGK::setHVXViewMode(mode);
}

}  // namespace ZT::EFK::APP
