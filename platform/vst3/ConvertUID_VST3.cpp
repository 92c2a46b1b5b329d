/*
 * Builds the class id text in a fixed buffer, 14 digits of prefix and unique id plus two per name
 * byte, and lets FUID::fromString parse it.
 */
#include "ConvertUID_VST3.h"

#include <cctype>
#include <cstdio>

namespace ZT::VST3 {

bool convertVST2UID_To_FUID(Steinberg::FUID& out, int uniqueId, const char* name, bool isController) {
    if (!name) return false;
    char text[Steinberg::FUID::kTextLength + 1];
    int n = std::snprintf(text, sizeof text, "%06x%08x", isController ? 0x565345u : 0x565354u, unsigned(uniqueId));
    // 6 + 8 + 9 * 2 digits: exactly the 32 of a class id.
    bool ended = false;
    for (int i = 0; i < 9 && n < Steinberg::FUID::kTextLength; ++i) {
        // Once the terminator is met, name is no longer read and c stays 0: "AB" gives 6162, then
        // 00 seven times.
        unsigned c = 0;
        if (!ended) {
            c = static_cast<unsigned char>(name[i]);
            if (c == 0) ended = true;
            else c = unsigned(std::tolower(int(c)));
        }
        n += std::snprintf(text + n, sizeof text - size_t(n), "%02X", c & 0xFFu);
    }
    return out.fromString(text);
}

}  // namespace ZT::VST3
