#include "Message_GP.h"

#include "Alert_LINUX.h"
#include "Application_GP.h"

namespace ZT::GP {

namespace {

const char* const kButtonLabels[] = {"OK", "Cancel", "Yes", "No", "Abort", "Retry", "Ignore"};

// Buttons of each type, in the order they are added to the alert; -1 ends a row.
const int kTypeButtons[6][4] = {
    {Message::eButtonOk, -1},
    {Message::eButtonOk, Message::eButtonCancel, -1},
    {Message::eButtonYes, Message::eButtonNo, -1},
    {Message::eButtonYes, Message::eButtonNo, Message::eButtonCancel, -1},
    {Message::eButtonRetry, Message::eButtonCancel, -1},
    {Message::eButtonAbort, Message::eButtonRetry, Message::eButtonIgnore, -1},
};

}  // namespace

Message::eButton Message::show(CharSequence<char> text, eType type, eButton defaultButton, eIcon icon,
                               const char* title) {
    if (s_showMessageFunctor) return s_showMessageFunctor(text, type, defaultButton, icon, title);
    if (type < eOk || type > eAbortRetryIgnore) return defaultButton;

    MACOS::Alert alert;
    alert.messageText = title ? title : Application::s_pAppName;
    alert.informativeText = text.str();
    for (const int* b = kTypeButtons[type]; *b >= 0; ++b) alert.addButton(kButtonLabels[*b], *b);
    if (defaultButton != eButtonNone) {
        for (size_t i = 0; i < alert.buttons.size(); ++i) {
            if (alert.buttons[i].tag == defaultButton) {
                alert.defaultButtonIndex = static_cast<int>(i);
                break;
            }
        }
    }
    switch (icon) {
        case eIconCritical: alert.style = MACOS::Alert::eStyleCritical; break;
        case eIconWarning: alert.style = MACOS::Alert::eStyleWarning; break;
        case eIconInformation:
        case eIconQuestion:
        case eIconNote: alert.style = MACOS::Alert::eStyleInformational; break;
        default: alert.style = MACOS::Alert::eStyleDefault; break;
    }
    return static_cast<eButton>(alert.runModal());
}

}  // namespace ZT::GP
