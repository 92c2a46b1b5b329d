#include "GPServices_UIA.h"

#include "Assertion_GP.h"

#if __has_include("Init_GP.h")
#include "Init_GP.h"
#define ZT_UIA_HAS_GP_LOCALE 1
#endif
#if __has_include("CurrentDSOHandle_GP.h")
#include "CurrentDSOHandle_GP.h"
#define ZT_UIA_HAS_GP_DSO 1
#endif

namespace ZT::UIA::DETAIL {

MACOS::Bundle* currentBundle() {
#ifdef ZT_UIA_HAS_GP_DSO
    return GP::getCurrentDSOHandle();
#else
    static int s_anchor = 0;  // an address inside this module
    static MACOS::Bundle* s_pBundle = MACOS::Bundle::createForAddress(&s_anchor);
    return s_pBundle;
#endif
}

void initLocale(const char* locale) {
#ifdef ZT_UIA_HAS_GP_LOCALE
    GP::Lib::initLocale(locale);
#else
    (void)locale;
#endif
}

void setAssertionsSilent(bool silent) { GP::Assertion::setSilent(silent); }

std::vector<std::string> preferredLanguages() { return {}; }

}  // namespace ZT::UIA::DETAIL
