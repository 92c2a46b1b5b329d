/*
 * Turns a bundle's information list into one packed 32-bit version. file_version tries two keys in
 * turn; for each, bundle_info_string fetches the text and parse_version_text packs it, and the
 * first nonzero result wins.
 */
#include <plist/plist.h>

#include <cctype>
#include <cstdlib>
#include <iterator>

#include "FileStreams_LINUX.h"
#include "Filesystem_FS.h"

namespace zt::filesystem {

namespace {

// Information lists larger than this are not bundle information.
constexpr std::streamsize kMaxInfoListSize = 1 << 20;

}  // namespace

// value is written only on success, so a caller's earlier text survives a false return.
bool bundle_info_string(const path& bundlePath, const char* key, std::string& value) {
    if (!key) return false;
    ZT::MACOS::InputFileStream in(bundlePath / "Contents" / "Info.plist");
    if (!in) return false;
    std::string data;
    // The extra byte tells a list of exactly the limit from a longer one: 1048577 bytes read means
    // too large. A shorter file sets the stream's fail state, so the byte count is tested instead.
    data.resize(static_cast<std::size_t>(kMaxInfoListSize) + 1);
    in.read(data.data(), kMaxInfoListSize + 1);
    const std::streamsize n = in.gcount();
    if (n <= 0 || n > kMaxInfoListSize) return false;
    plist_t root = nullptr;
    plist_from_memory(data.data(), static_cast<uint32_t>(n), &root);
    if (!root) return false;
    bool found = false;
    if (plist_get_node_type(root) == PLIST_DICT) {
        // The node still belongs to root and goes with plist_free; the text fetched from it is a
        // separate allocation that needs its own free.
        plist_t node = plist_dict_get_item(root, key);
        if (node && plist_get_node_type(node) == PLIST_STRING) {
            char* text = nullptr;
            plist_get_string_val(node, &text);
            if (text) {
                value = text;
                found = true;
            }
            std::free(text);
        }
    }
    plist_free(root);
    return found;
}

uint32_t parse_version_text(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && !std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    if (i == text.size()) return 0;
    uint32_t parts[4] = {0, 0, 0, 0};
    for (int k = 0; k < 4; ++k) {
        uint32_t v = 0;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
            v = v * 10 + static_cast<uint32_t>(text[i++] - '0');  // only the low byte is kept
        // Unsigned overflow wraps modulo 2^32, a multiple of 256, so the low byte is right for any
        // number of digits: 300 gives 44.
        parts[k] = v & 0xFF;
        // A dot counts only when something follows it, so "1." ends after one number, while "1..2"
        // reads an empty second part as 0.
        if (i + 1 >= text.size() || text[i] != '.') break;
        ++i;
    }
    return parts[0] << 24 | parts[1] << 16 | parts[2] << 8 | parts[3];
}

uint32_t file_version(const path& bundlePath) {
    for (const char* key : {"CFBundleVersion", "CFBundleShortVersionString"}) {
        std::string text;
        if (!bundle_info_string(bundlePath, key, text)) continue;
        const uint32_t v = parse_version_text(text);
        // Zero doubles as "no version", so a text such as "0.0" also moves on to the next key.
        if (v != 0) return v;
    }
    return 0;
}

}  // namespace zt::filesystem
