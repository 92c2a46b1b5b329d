#include "MainForm_EFK.h"

#include <cctype>

#include "AboutScreen_EFK.h"
#include "Component_EFK.h"
#include "External_UIA.h"
#include "Init_EFK.h"
#include "Manager_EFK.h"
#include "StringUtil_GP.h"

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

void MainForm::onAboutClicked()
{
    AboutScreen::doShow(getManager().getWindow());
}

}  // namespace ZT::EFK::APP
