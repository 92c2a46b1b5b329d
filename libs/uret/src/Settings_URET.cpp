/*
 * Holds one process-wide set of reporting settings behind a mutex. It starts from the built-in
 * defaults and is read and replaced only as a whole, so a caller keeps its own copy and doesn't
 * see a later setSettings.
 */
#include "Settings_URET.h"

#include <mutex>

namespace zt::uret {

namespace {

std::mutex s_mutex;

// Built at run time rather than kept as one literal in the binary.
std::string hexOf(const unsigned char* bytes, size_t n) {
    static const char* const digits = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        // The high half comes first, so a byte 0x3c gives "3c" and 16 bytes give 32 characters.
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

// Call with s_mutex held: the reference leads to the shared object itself.
Settings& current() {
    static Settings s = defaultSettings();
    return s;
}

}  // namespace

Settings defaultSettings() {
    Settings s;
    s.configurationHost = "config.velmoraaudioworks.com";
    s.configurationPort = 443;
    s.allowedTrackingHosts = {"track.velmoraaudioworks.com"};
    s.projectToken = "9c3e51a07d4f8b26e0a9c7d35b1f4e82";
    static const unsigned char internal[16] = {0x5e, 0x0f, 0x9a, 0x2c, 0x7b, 0x3d, 0x41, 0xe8,
                                               0xa6, 0xc2, 0xf0, 0xb9, 0xd7, 0xe4, 0xa1, 0xc3};
    s.internalToken = hexOf(internal, sizeof internal);
    static const char saltParts[3][9] = {"Vm7#qTz2", "!pR4wXe9", "$kL1nB6d"};
    for (const char* p : saltParts) s.salt += p;
    return s;
}

Settings settings() {
    std::lock_guard<std::mutex> lock(s_mutex);
    return current();
}

void setSettings(const Settings& s) {
    std::lock_guard<std::mutex> lock(s_mutex);
    current() = s;
}

}  // namespace zt::uret
