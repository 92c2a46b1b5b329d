#pragma once
// Starting programs without a shell: the path and every argument reach the new process as
// separate argv elements, so quotes, blanks and shell characters in them are never interpreted.
#include <string>
#include <vector>

namespace ZT::WINSYS {

// True for text of the form scheme:rest with an RFC 3986 scheme, no control characters and
// no blanks; such text can be handed to a URL handler as one argument.
bool isURLText(const std::string& text);

// Starts path with args through posix_spawn, in the background (the child is reaped by a
// detached waiter). True when the process was started.
bool spawnDetached(const std::string& path, const std::vector<std::string>& args);

// Opens a URL with the desktop's handler (xdg-open url). False for text that is not a URL.
bool spawnOpenURL(const std::string& url);

// Splits an argument text at blanks; single or double quotes group a blank-containing
// argument. No expansion of any kind.
std::vector<std::string> splitArguments(const std::string& text);

}  // namespace ZT::WINSYS
