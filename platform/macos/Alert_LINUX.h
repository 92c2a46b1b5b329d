#pragma once
// Stand-in for a modal alert panel. Nothing here can wait for a user: the alert is written to
// standard error and answers its cancel button, the one that changes nothing (without one, its
// default button, else the first). Whatever should really ask shows its own box and acts on
// the answer when it comes.
#include <functional>
#include <string>
#include <vector>

namespace ZT::MACOS {

class Alert {
public:
    enum eStyle { eStyleDefault, eStyleInformational, eStyleWarning, eStyleCritical };
    struct Button {
        std::string label;
        int tag;
    };

    std::string messageText;      // the bold header line (UTF-8)
    std::string informativeText;  // the body (UTF-8)
    std::vector<Button> buttons;  // in the order added
    int defaultButtonIndex = -1;  // index into buttons; -1: none
    int cancelButtonIndex = -1;   // the button Escape and closing answer; -1: none
    eStyle style = eStyleDefault;

    void addButton(std::string label, int tag) { buttons.push_back({std::move(label), tag}); }
    // Runs the alert modally; returns the tag of the button that closed it (-1 without buttons).
    int runModal() const;

    // Takes the place of the user (tests): receives the alert, returns the pressed button's tag.
    static inline std::function<int(const Alert&)> s_modalRunner;
};

}  // namespace ZT::MACOS
