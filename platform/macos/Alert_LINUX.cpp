/*
 * Settles an alert at once: an installed runner decides alone and nothing is printed, else the
 * text goes to stderr and a button's tag is returned.
 */
#include "Alert_LINUX.h"

#include <cstdio>

namespace ZT::MACOS {

int Alert::runModal() const {
    if (s_modalRunner) return s_modalRunner(*this);
    std::fprintf(stderr, "[%s] %s\n", messageText.c_str(), informativeText.c_str());
    std::fflush(stderr);
    // An index past the buttons counts as none.
    if (cancelButtonIndex >= 0 && size_t(cancelButtonIndex) < buttons.size()) return buttons[cancelButtonIndex].tag;
    if (defaultButtonIndex >= 0 && size_t(defaultButtonIndex) < buttons.size()) return buttons[defaultButtonIndex].tag;
    return buttons.empty() ? -1 : buttons.front().tag;
}

}  // namespace ZT::MACOS
