/*
 * Answers a message request by one of three routes, tried in order: the process-wide functor, the
 * calling thread's target for plain OK notices, and a modal alert. The type selects a row of
 * buttons, and each button value in turn selects its label, so the enums and the tables must
 * change together. The button value also travels through the alert as its tag and is cast back to
 * give the answer.
 */
#include "Message_GP.h"

#include <cstdio>

#include "Alert_LINUX.h"
#include "Application_GP.h"
#include "GetTextDomain_GP.h"

namespace ZT::GP {

namespace {

// Indexed by eButton value. The texts are also the keys for the translation lookup.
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

// One entry for each eType in enum order; a new type needs an entry here, a row above and a wider
// range check below.
const Message::eButton kCancelButtons[6] = {Message::eButtonOk,     Message::eButtonCancel, Message::eButtonNo,
                                             Message::eButtonCancel, Message::eButtonCancel, Message::eButtonAbort};

// Guards the table lookups, since an eType can be cast from an integer outside the tables.
bool isKnownType(Message::eType type) { return type >= Message::eOk && type <= Message::eAbortRetryIgnore; }

}  // namespace

std::vector<std::pair<std::string, Message::eButton>> Message::getButtons(eType type) {
    std::vector<std::pair<std::string, eButton>> buttons;
    if (!isKnownType(type)) return buttons;
    // Type 3 reads the values 2, 3, 1 and stops at -1, which gives Yes, No, Cancel.
    for (const int* b = kTypeButtons[type]; *b >= 0; ++b)
        buttons.emplace_back(GetLibraryTextDomain().get(kButtonLabels[*b]), static_cast<eButton>(*b));
    return buttons;
}

Message::eButton Message::getCancelButton(eType type) { return isKnownType(type) ? kCancelButtons[type] : eButtonNone; }

Message::eButton Message::show(CharSequence<char> text, eType type, eButton defaultButton, eIcon icon,
                               const char* title) {
    // Comes before the type check, so the functor also receives unknown types.
    if (s_showMessageFunctor) return s_showMessageFunctor(text, type, defaultButton, icon, title);
    if (!isKnownType(type)) return defaultButton;
    if (type == eOk && s_pTarget != nullptr) {
        const std::string header = title ? title : Application::s_pAppName;
        const std::string body = text.str();
        if (s_pTarget->takeNotice(header, body)) {
            std::fprintf(stderr, "[%s] %s\n", header.c_str(), body.c_str());
            std::fflush(stderr);
            return eButtonOk;
        }
    }

    MACOS::Alert alert;
    alert.messageText = title ? title : Application::s_pAppName;
    alert.informativeText = text.str();
    const eButton cancel = getCancelButton(type);
    for (auto& [label, tag] : getButtons(type)) {
        // The index is taken before the button is added, so it is the place the button is about to
        // get. For eYesNoCancel with eButtonNo as default, Yes already holds place 0 and the index
        // becomes 1. eButtonNone matches no button.
        if (tag == defaultButton && alert.defaultButtonIndex < 0) alert.defaultButtonIndex = int(alert.buttons.size());
        if (tag == cancel) alert.cancelButtonIndex = int(alert.buttons.size());
        alert.addButton(std::move(label), tag);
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
