#pragma once
// Modal message box with a fixed button set, a default button and an icon. A process-wide functor
// can take the place of the box (tests, hosts without a window system); a thread's target takes
// its notices to a box that does not block the caller (an editor's own).
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "CharSequence_GP.h"

namespace ZT::GP {

class Message {
public:
    enum eType { eOk = 0, eOkCancel = 1, eYesNo = 2, eYesNoCancel = 3, eRetryCancel = 4, eAbortRetryIgnore = 5 };
    enum eButton {
        eButtonOk = 0,
        eButtonCancel = 1,
        eButtonYes = 2,
        eButtonNo = 3,
        eButtonAbort = 4,
        eButtonRetry = 5,
        eButtonIgnore = 6,
        eButtonNone = 7,  // no default button
    };
    enum eIcon {
        eIconInformation = 0,
        eIconCritical = 1,
        eIconWarning = 2,
        eIconQuestion = 3,
        eIconNote = 4,
        eIconDefault = 5,  // and above: the box's own style
    };

    using ShowFunctor = std::function<eButton(CharSequence<char> text, eType type, eButton defaultButton,
                                              eIcon icon, const char* title)>;

    // Main thread (or the failing thread of an assertion). A null title shows the application
    // name. Returns the button that closed the box; an unknown type shows nothing and returns
    // the default button. A notice the thread's target takes is also written to standard error
    // (a report the process ends after must not be lost) and answers OK at once.
    static eButton show(CharSequence<char> text, eType type, eButton defaultButton, eIcon icon,
                        const char* title);

    // The buttons of a type in the order they are shown, each with its label translated through
    // the "lib" text domain; empty for an unknown type.
    static std::vector<std::pair<std::string, eButton>> getButtons(eType type);
    // The button that Escape, closing the box and an answer nobody gave stand for: the one that
    // changes nothing (Cancel, else No, else Abort; OK for a plain notice).
    static eButton getCancelButton(eType type);

    static inline ShowFunctor s_showMessageFunctor;

    // Where notices (type eOk) go instead of the platform's box while the calling thread works
    // for something that shows them in a box of its own (an instance's open editor).
    class Target {
    public:
        virtual ~Target() = default;
        // The thread that set it. True when the notice was taken; false leaves it to the
        // platform's box. Must not wait for a user.
        virtual bool takeNotice(const std::string& title, const std::string& text) = 0;
    };
    // Makes a target the calling thread's for its lifetime; the one before comes back after.
    class ScopedTarget {
    public:
        explicit ScopedTarget(Target* target) : m_pPrevious(s_pTarget) { s_pTarget = target; }
        ~ScopedTarget() { s_pTarget = m_pPrevious; }
        ScopedTarget(const ScopedTarget&) = delete;
        ScopedTarget& operator=(const ScopedTarget&) = delete;

    private:
        Target* m_pPrevious;
    };

private:
    static inline thread_local Target* s_pTarget = nullptr;
};

}  // namespace ZT::GP
