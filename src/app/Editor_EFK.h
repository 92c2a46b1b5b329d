#pragma once
// The framework's editor of one instance: the main form and the framework form manager inside
// the audio base's toolkit editor. An instance keeps one live editor GUI: a new editor takes the
// previous one's GUI down. Every opening of the view rescans the presets; closing it closes the
// header's popups. Main thread only.
#include "EditorTGK_AB.h"

namespace ZT::EFK::GUI {
class FormManager;
}

namespace ZT::EFK::APP {

class AudioClass;
class MainForm;

class Editor : public ZT::AB::EditorTGK {
public:
    explicit Editor(AudioClass* instrument);
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;
    ~Editor() override;

    void onViewOpened() override;
    void onViewClosed() override;
    // Only the normal view (0) and the controller-integration view (2); others change nothing.
    void setHVXViewMode(eHVXViewMode mode) override;
    void onGUITimer() override;

    // The editor factory the application installs.
    static ZT::AB::Editor* create(AudioClass* instrument);

    AudioClass* getAudioClass() const { return m_pAudioClass; }
    MainForm* getMainForm() const { return m_pMainForm; }
    ZT::EFK::GUI::FormManager* getFrameworkFormManager() const;
    bool hasGUI() const { return getFormManager() != nullptr; }

private:
    // De-initialises and releases the form manager and the main form.
    void tearDownGUI();

    // Counted in usage reporting's editors-open count from the view's opening to its closing
    // or the editor's end, whichever comes first.
    void countViewOpen(bool open);

    AudioClass* m_pAudioClass;
    MainForm* m_pMainForm = nullptr;
    bool m_bCountedOpen = false;
};

}  // namespace ZT::EFK::APP
