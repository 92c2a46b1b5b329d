#include "GPServices_UIA.h"

#include "Assertion_GP.h"
#include "CurrentDSOHandle_GP.h"
#include "Init_GP.h"

namespace ZT::UIA::DETAIL {

MACOS::Bundle* currentBundle() { return GP::getCurrentDSOHandle(); }

void initLocale(const char* locale) { GP::Lib::initLocale(locale); }

void setAssertionsSilent(bool silent) { GP::Assertion::setSilent(silent); }

// The preference registry has no string-list read yet; an empty list lets the library pick the
// bundle's preferred localisation.
std::vector<std::string> preferredLanguages() { return {}; }

}  // namespace ZT::UIA::DETAIL
