#include "External_UIA.h"

#include "Launch_LINUX.h"
#include "WindowSystem_LINUX.h"

#include <cstring>

namespace ZT::UIA {

bool External::openURL(const char* url) {
    if (!url) return false;
    return openPreprocessedURL(url);
}

bool External::openPreprocessedURL(const char* url) {
    // Text that is not a URL is refused rather than handed to a handler that might treat it
    // as a file name or an option.
    if (!url || !WINSYS::isURLText(url)) return false;
    return WINSYS::windowSystem().openURL(url);
}

bool External::launchApplication(const char* path, const char* arguments) {
    if (!path || !*path) return false;
    std::vector<std::string> args;
    if (arguments) args = WINSYS::splitArguments(arguments);
    return WINSYS::windowSystem().launchApplication(path, args);
}

bool External::launchApplication(const char* path, const std::vector<std::string>& arguments) {
    if (!path || !*path) return false;
    return WINSYS::windowSystem().launchApplication(path, arguments);
}

}  // namespace ZT::UIA
