/*
 * Each domain is a function-local static, built once at the first call with the language chosen by
 * then, so GetTextLoader::initLocale has to run before that call.
 */
#include "GetTextDomain_GP.h"

namespace ZT::GP {

GetTextDomain<char const*, std::string>& GetLibraryTextDomain() {
    static GetTextDomain<char const*, std::string> s_domain("lib");
    return s_domain;
}

GetTextDomain<char const*, std::string>& GetApplicationTextDomain() {
    static GetTextDomain<char const*, std::string> s_domain("application");
    return s_domain;
}

GetTextDomain<std::string, std::string>& GetResourceTextDomain() {
    static GetTextDomain<std::string, std::string> s_domain("resources");
    return s_domain;
}

}  // namespace ZT::GP
