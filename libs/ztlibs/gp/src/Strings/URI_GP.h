#pragma once
// File URLs and percent-decoding.
#include <string>

#include "CFURL_LINUX.h"

namespace ZT::GP {

// Holds one retained platform URL (may be null).
class URI {
public:
    explicit URI(ZT::MACOS::CFURLRef url);
    URI(const URI& other);
    URI& operator=(const URI& other);
    ~URI();

    // The HFS-style path (NFC). False, with path cleared, when the URL text does not decode to
    // well-formed UTF-8; false, with path unchanged, when there is no URL or no path.
    bool getFileNameString(std::string& path);
    // The POSIX path (NFC); empty when there is no URL or no path.
    std::string getAsPath() const;

    ZT::MACOS::CFURLRef get() const noexcept { return m_pUrl; }

private:
    ZT::MACOS::CFURLRef m_pUrl;
};

namespace util {
// '+' becomes a blank and "%hh" its byte; a '%' without two hexadecimal digits after it makes
// the whole result empty (traced under "decodeURI").
std::string decodeURI(const std::string& text);
}  // namespace util

}  // namespace ZT::GP
