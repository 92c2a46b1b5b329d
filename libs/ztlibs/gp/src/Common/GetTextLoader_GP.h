#pragma once
// One GNU MO message catalogue, and the process-wide choice of its language.
#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Bundle_LINUX.h"

namespace ZT::GP {

class Stream;

class GetTextLoader {
public:
    // Main thread, application start-up, before any text domain is used. A non-empty code is
    // mapped to one of "ENG", "JPN", "FRA", "DEU", "ITA", "SPA"; otherwise the bundle's
    // localisation that best matches the user's preferred languages is taken ("ENG" when there
    // is none). Without a bundle a null code leaves no language available.
    static void initLocale(const char* locale);
    static void initLocale(const char* locale, const MACOS::Bundle* bundle);
    // The chosen code; null when no language is available; empty before initLocale.
    static const char* getLocale();
    // The code of a language name or identifier, by its first two characters.
    static const char* mapLanguage(const std::string& name);
    // The user's preferred languages, most preferred first: the entries of LANGUAGE, then
    // LC_ALL, LC_MESSAGES and LANG ("C" and "POSIX" left out).
    static std::vector<std::string> preferredLanguages();

    // Loads Resources/<code>.lproj/<domain>.mo of the module's bundle (or of `bundle`).
    void loadLocaleDomain(const char* domain, const char* code);
    void loadLocaleDomain(const char* domain, const char* code, const MACOS::Bundle* bundle);
    // Reads a catalogue in either byte order, revision 0. A catalogue whose tables do not fit
    // in the data is refused whole; an entry whose text lies outside it is skipped. Rejections
    // are reported on the always-printed trace group.
    void loadDomain(Stream& stream);
    // The translation, or the id itself; the pointer lives as long as the catalogue.
    std::pair<const char*, std::size_t> getLoadedText(const char* id) const;
    std::size_t size() const { return m_texts.size(); }

    // Empty: not chosen yet; {1, 0}: no language available; else the code.
    static inline char s_Locale[16] = {};

private:
    std::map<std::string, std::string> m_texts;
};

}  // namespace ZT::GP
