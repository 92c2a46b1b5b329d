#include "GetTextLoader_GP.h"

namespace ZT::GP {

void GetTextLoader::initLocale(const char* locale) {
    s_bAvailable = locale != nullptr;
    s_locale = locale ? locale : "";
}

const char* GetTextLoader::getLocale() {
    return s_bAvailable ? s_locale.c_str() : nullptr;
}

}  // namespace ZT::GP
