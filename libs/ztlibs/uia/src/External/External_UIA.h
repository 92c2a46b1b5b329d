#pragma once
// Handing URLs to the system and starting other programs. Fire-and-forget: the result says
// only whether the request was accepted. No shell is involved.
#include <string>
#include <vector>

namespace ZT::UIA {

class External {
public:
    // False for null; else openPreprocessedURL.
    static bool openURL(const char* url);
    // False for text that is not a URL (scheme:rest, no blanks or control characters).
    static bool openPreprocessedURL(const char* url);
    // Starts the program in the background with the arguments split at blanks (quotes group);
    // false for a null or empty path, or when it could not be started.
    static bool launchApplication(const char* path, const char* arguments);
    // The same with the arguments given one by one, each passed as it stands.
    static bool launchApplication(const char* path, const std::vector<std::string>& arguments);
    // The desktop's program that opens files and folders with their usual application.
    static constexpr const char* kDesktopOpener = "xdg-open";
};

}  // namespace ZT::UIA
