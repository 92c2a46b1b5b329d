/*
 * Starts programs from an argument vector and checks or splits the texts that feed it.
 * spawnOpenURL passes text on to spawnDetached only if isURLText accepts it; spawnDetached hands
 * the child to the reaper and returns without waiting for its result. splitArguments stands apart
 * and yields a list that fits spawnDetached's args.
 */
#include "Launch_LINUX.h"

#include <spawn.h>

#include <cctype>

#include "ChildReaper_LINUX.h"

extern char** environ;

namespace ZT::WINSYS {

bool isURLText(const std::string& text) {
    const size_t colon = text.find(':');
    // Both sides of the first colon must hold something: ":x" and "http:" fail, "a:b" passes.
    if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size()) return false;
    if (!std::isalpha(static_cast<unsigned char>(text[0]))) return false;
    for (size_t i = 1; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    for (unsigned char c : text)
        if (c <= 0x20 || c == 0x7F) return false;
    return true;
}

bool spawnDetached(const std::string& path, const std::vector<std::string>& args) {
    if (path.empty()) return false;
    std::vector<std::string> storage;
    storage.reserve(args.size() + 1);
    storage.push_back(path);
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // Pointers are taken only once storage is complete, since growing it could move the strings;
    // path itself becomes argv[0].
    for (auto& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    // A bare name is looked up in PATH; anything with a slash is taken as it is.
    const bool search = path.find('/') == std::string::npos;
    const int rc = search ? posix_spawnp(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ)
                          : posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ);
    if (rc != 0) return false;
    // The program runs in the background; a detached waiter reaps it so no zombie remains.
    MACOS::reapWhenEnded(pid);
    return true;
}

bool spawnOpenURL(const std::string& url) {
    if (!isURLText(url)) return false;
    // The text starts with a letter, so xdg-open cannot read it as an option.
    return spawnDetached("xdg-open", {url});
}

std::vector<std::string> splitArguments(const std::string& text) {
    std::vector<std::string> out;
    std::string cur;
    // Kept apart from cur so that a quoted empty text still counts: a "b c"d '' gives a, b cd and
    // an empty argument.
    bool inArg = false;
    char quote = 0;
    for (char c : text) {
        if (quote) {
            if (c == quote)
                quote = 0;
            else
                cur += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
            inArg = true;
        } else if (c == ' ' || c == '\t' || c == '\n') {
            if (inArg) out.push_back(std::move(cur));
            cur.clear();
            inArg = false;
        } else {
            cur += c;
            inArg = true;
        }
    }
    // An unclosed quote is no error; its argument runs to the end of the text.
    if (inArg) out.push_back(std::move(cur));
    return out;
}

}  // namespace ZT::WINSYS
