#pragma once
// A text domain: a message catalogue plus a cache of the translations handed out. Domains are
// used on the main thread; the cache is not locked.
#include <map>
#include <string>

#include "GetTextLoader_GP.h"

namespace ZT::GP {

template <typename K, typename T>
class GetTextDomain {
public:
    // Loads the catalogue of the chosen language; a domain made before a language was chosen
    // stays untranslated.
    explicit GetTextDomain(const char* domainName) {
        if (static_cast<unsigned char>(GetTextLoader::s_Locale[0]) >= 2)
            m_loader.loadLocaleDomain(domainName, GetTextLoader::s_Locale);
    }

    // The translation of the id; the reference lives as long as the domain. With pointer keys
    // each literal is looked up once by its address.
    const T& get(const K& id) {
        const auto it = m_cache.find(id);
        if (it != m_cache.end()) return it->second;
        const auto text = m_loader.getLoadedText(textOf(id));
        return m_cache.emplace(id, T(text.first, text.second)).first->second;
    }

    GetTextLoader& loader() { return m_loader; }

private:
    static const char* textOf(const char* id) { return id; }
    static const char* textOf(const std::string& id) { return id.c_str(); }

    std::map<K, T> m_cache;
    GetTextLoader m_loader;
};

// The process-wide domains "lib", "application" (pointer keys) and "resources" (text keys),
// made at their first use.
GetTextDomain<char const*, std::string>& GetLibraryTextDomain();
GetTextDomain<char const*, std::string>& GetApplicationTextDomain();
GetTextDomain<std::string, std::string>& GetResourceTextDomain();

}  // namespace ZT::GP
