#include "MainForm_EFK.h"

#include <cctype>
#include <optional>

#include "AboutScreen_EFK.h"
#include "Application_GP.h"
#include "Component_EFK.h"
#include "External_UIA.h"
#include "Init_EFK.h"
#include "Manager_EFK.h"
#include "Message_GP.h"
#include "StringUtil_GP.h"
#include "WindowImpl_UIA.h"

namespace ZT::EFK::APP {

std::string MainForm::getInfoURL()
{
    // "Mirel EQ" -> .../products/mirel-eq
    std::string page;
    for (char c : ZT::EFK::Lib::getProductName())
        page += c == ' ' ? '-' : char(std::tolower(static_cast<unsigned char>(c)));
    return "https://www.velmoraaudioworks.com/products/" + page;
}

void MainForm::visitInfoURL() const
{
    const std::string url = ZT::GP::StringUtil::toAscii(getInfoURL());
    ZT::UIA::External::openURL(url.c_str());
}

void MainForm::setMouseCursorHiding(bool on)
{
    getManager().getComponent().setMouseCursorHiding(on);
}

MainForm::~MainForm()
{
    closeQuestion();
    closeAbout();
}

void MainForm::deInit()
{
    getManager().getNotices().setShown(false);
    closeQuestion();
    closeAbout();
    MainFormBase::deInit();
}

void MainForm::update()
{
    MainFormBase::update();
    // The box ended in one of its own events (its switch, Escape, the window manager's close):
    // it goes here, outside them.
    if (m_pAbout != nullptr && !m_pAbout->isOpen())
        closeAbout();
    if (m_pQuestion != nullptr && !m_pQuestion->isOpen()) {
        const auto answer = static_cast<ZT::GP::Message::eButton>(m_pQuestion->getAnswer());
        Answer onAnswer = std::move(m_onAnswer);
        closeQuestion();
        if (onAnswer)
            onAnswer(answer);
    }
    // Notices of the instance (Message::show) wait for the box, one at a time.
    ZT::EFK::GUI::NoticeQueue& notices = getManager().getNotices();
    notices.setShown(getManager().getWindow() != nullptr && !ZT::GP::Message::s_showMessageFunctor);
    if (m_pQuestion == nullptr && !isAboutOpen())
        if (std::optional<ZT::EFK::GUI::NoticeQueue::Notice> notice = notices.next())
            ask(Question{notice->text, ZT::GP::Message::eOk, ZT::GP::Message::eButtonNone,
                         ZT::GP::Message::eIconInformation, notice->title.c_str()},
                {});
}

void MainForm::ask(const Question& question, Answer onAnswer)
{
    ZT::UIA::WindowBase* window = getManager().getWindow();
    if (ZT::GP::Message::s_showMessageFunctor || window == nullptr) {
        MainFormBase::ask(question, std::move(onAnswer));
        return;
    }
    const ZT::GP::Message::eButton cancel = ZT::GP::Message::getCancelButton(question.type);
    if (m_pQuestion != nullptr) {
        // One question at a time: a second one while the first is open is not asked.
        if (onAnswer)
            onAnswer(cancel);
        return;
    }
    ZT::TGK::QuestionDialog::Content content;
    const std::string title = question.title != nullptr ? question.title : ZT::GP::Application::s_pAppName;
    content.header = title;
    content.text = question.text;
    for (auto& [label, tag] : ZT::GP::Message::getButtons(question.type))
        content.buttons.push_back({label, int(tag)});
    content.defaultTag = question.defaultButton == ZT::GP::Message::eButtonNone ? -1 : int(question.defaultButton);
    content.cancelTag = int(cancel);
    m_pQuestion = std::make_unique<ZT::TGK::QuestionDialog>(std::move(content), getHeaderResourceManager(),
                                                            kHeaderFontID);
    if (!m_pQuestion->open(window, title)) {
        // No box could be made: nobody can answer, so nothing is destroyed.
        closeQuestion();
        if (onAnswer)
            onAnswer(cancel);
        return;
    }
    m_onAnswer = std::move(onAnswer);
}

void MainForm::onAboutClicked()
{
    if (isAboutOpen())
        return;
    closeAbout();
    m_pAboutResources = std::make_unique<ZT::TGK::ResourceManager>();
    m_pAboutResources->init(AboutScreen::kFormID, AboutScreen::kFormID);
    m_pAbout = AboutScreen::open(getManager().getWindow(), *m_pAboutResources);
    if (m_pAbout == nullptr)
        closeAbout();
}

void MainForm::onBlockedPress()
{
    // A press on the editor while a box is open: the box comes forward with the keyboard.
    ZT::UIA::WindowBase* box = isQuestionOpen() ? static_cast<ZT::UIA::WindowBase*>(m_pQuestion.get())
                                                : static_cast<ZT::UIA::WindowBase*>(m_pAbout.get());
    if (box != nullptr && box->getImpl() != nullptr) {
        box->getImpl()->activate();
        box->setKeyFocus();
    }
}

void MainForm::closeQuestion()
{
    m_onAnswer = nullptr;
    m_pQuestion.reset();  // its window goes before its form
}

void MainForm::closeAbout()
{
    if (m_pAbout != nullptr)
        m_pAbout->destroy();  // its window goes before its forms
    m_pAbout.reset();
    if (m_pAboutResources != nullptr)
        m_pAboutResources->deInit();
    m_pAboutResources.reset();
}

}  // namespace ZT::EFK::APP
