#include "MainForm_EFK.h"

#include <cctype>

#include "AboutScreen_EFK.h"
#include "Component_EFK.h"
#include "External_UIA.h"
#include "Init_EFK.h"
#include "Manager_EFK.h"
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
    closeAbout();
}

void MainForm::deInit()
{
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
    // A press on the editor while the box is open: the box comes forward with the keyboard.
    if (m_pAbout != nullptr && m_pAbout->getImpl() != nullptr) {
        m_pAbout->getImpl()->activate();
        m_pAbout->setKeyFocus();
    }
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
