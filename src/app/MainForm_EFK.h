#pragma once
// The effect's main form: the framework main form with the product's about screen, web page and
// the component's cursor-hiding switch. Main thread only.
#include <memory>
#include <string>

#include "AboutScreen_EFK.h"
#include "MainFormBase_EFK.h"
#include "QuestionDialog_TGK.h"
#include "ResourceManager_TGK.h"

namespace ZT::EFK::APP {

class MainForm : public ZT::EFK::GUI::MainFormBase {
public:
    explicit MainForm(ZT::EFK::COMP::Manager& manager) : MainFormBase(manager) {}

    ~MainForm() override;

    void init() override { MainFormBase::init(); }
    void deInit() override;
    void update() override;
    void visitInfoURL() const override;
    void setMouseCursorHiding(bool on) override;
    // Opens the about box over the editor's window, or brings an open one to the front. The box
    // is modal to the editor alone: the editor takes no mouse input while it is open, and the
    // host keeps running.
    void onAboutClicked() override;
    bool isInputBlocked() const override { return isAboutOpen() || isQuestionOpen(); }
    void onBlockedPress() override;
    bool isAboutOpen() const { return m_pAbout != nullptr && m_pAbout->isOpen(); }
    // Asks in a box over the editor's window, modal to the editor alone and served by the host's
    // idle calls; onAnswer runs from update once the box closed. When the editor closes first,
    // nobody answered and onAnswer never runs. Without a window (or with a process-wide message
    // handler, as remote automation installs) the base answers at once.
    void ask(const Question& question, Answer onAnswer) override;
    bool isQuestionOpen() const { return m_pQuestion != nullptr && m_pQuestion->isOpen(); }
    ZT::TGK::QuestionDialog* getQuestion() const { return m_pQuestion.get(); }

    // The product's page on the maker's web site.
    static std::string getInfoURL();

private:
    void closeAbout();
    // Closes the box; its answer, if any, is dropped.
    void closeQuestion();

    // The open about box and the resources it draws from (released after it).
    std::unique_ptr<ZT::TGK::ResourceManager> m_pAboutResources;
    std::unique_ptr<AboutScreen> m_pAbout;
    std::unique_ptr<ZT::TGK::QuestionDialog> m_pQuestion;
    Answer m_onAnswer;
};

}  // namespace ZT::EFK::APP
