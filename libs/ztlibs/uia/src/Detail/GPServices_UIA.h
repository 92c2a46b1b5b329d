#pragma once
// What the module start-up needs of the general-purpose library, in one place.
#include "Bundle_LINUX.h"

#include <string>
#include <vector>

namespace ZT::UIA::DETAIL {

// The bundle of the loaded module holding this code (not owned), or null.
MACOS::Bundle* currentBundle();
// Sets the text domains' language; null or empty picks the bundle's preferred localisation.
void initLocale(const char* locale);
// Switches assertion reports on (false) or off (true).
void setAssertionsSilent(bool silent);
// The user's preferred languages from the product's preferences, empty when unknown.
std::vector<std::string> preferredLanguages();

}  // namespace ZT::UIA::DETAIL
