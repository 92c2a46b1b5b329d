#pragma once
// Chooses the language of the message catalogues.
#include <string>

namespace ZT::GP {

class GetTextLoader {
public:
    // Main thread, before the library start-up. Null: no language is available.
    static void initLocale(const char* locale);
    // The chosen code; null when no language is available; empty before initLocale.
    static const char* getLocale();

private:
    static inline std::string s_locale;
    static inline bool s_bAvailable = true;
};

}  // namespace ZT::GP
