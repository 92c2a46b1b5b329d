/*
 * Turns the card entries of a DRM directory into a list of named devices, lowest card number
 * first. Listing scans the directory, sorts the cards and builds one device per card from small
 * text files below its "device" entry, turning to the PCI ids text only when the driver gives no
 * product name. That text is held by the listing and handed from card to card. The roots are
 * shared static state without a lock, so replacing them and listing must stay on one thread.
 */
#include "DisplayDevices_LINUX.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "FileStreams_LINUX.h"

namespace ZT::MACOS {

namespace {

namespace fs = std::filesystem;

const char* const kDrmRoot = "/sys/class/drm";
// Debian's pci.ids package, and where other systems keep the same file.
const char* const kPciIdsFiles[] = {"/usr/share/misc/pci.ids", "/usr/share/hwdata/pci.ids"};

// Set by tests on the main thread only, as every use is.
std::string s_drmRoot;
std::string s_pciIdsFile;
// A flag of its own, so that whatever strings were set replace the defaults, even empty ones.
bool s_bRootsSet = false;

// The database is about 1.5 MB; a bound keeps a strange file from growing without end.
constexpr std::size_t kMaxPciIdsSize = 16u << 20;

std::string readText(const fs::path& path, std::size_t limit) {
    InputFileStream in(path);
    std::string text;
    char buffer[4096];
    // The last, partial read fails the stream but still has a gcount above 0, so the tail is kept
    // and the loop ends on the next test. A file that did not open yields an empty text.
    while (in && text.size() < limit && in.read(buffer, sizeof buffer).gcount() > 0)
        text.append(buffer, std::size_t(in.gcount()));
    // Whole chunks are appended, so a limit of 64 can be overshot by up to one buffer.
    if (text.size() > limit) text.resize(limit);
    return text;
}

std::string trimmed(std::string s) {
    const char* ws = " \t\r\n";
    const std::size_t b = s.find_first_not_of(ws);
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

// A sysfs number file: "0x10de" or "8589934592"; false when it holds no number.
bool readNumber(const fs::path& path, uint64_t& value) {
    const std::string text = trimmed(readText(path, 64));
    if (text.empty()) return false;
    char* end = nullptr;
    // Base 0 takes the base from the prefix: "0x10de" gives 4318, "8589934592" is read as decimal.
    value = std::strtoull(text.c_str(), &end, 0);
    return end && *end == '\0';
}

// The card number of "cardN", or -1 for any other entry (connectors "card0-DP-1", "renderD128").
long cardNumber(const std::string& entry) {
    if (entry.size() < 5 || entry.compare(0, 4, "card") != 0) return -1;
    if (!std::all_of(entry.begin() + 4, entry.end(), [](char c) { return c >= '0' && c <= '9'; })) return -1;
    // At most nine digits after "card", which fit even a 32-bit long.
    return entry.size() > 13 ? -1 : std::strtol(entry.c_str() + 4, nullptr, 10);
}

// "xxxx  Name": four hex digits, then the name after white space.
bool isIdLine(std::string_view s) {
    // The hex test also rejects a line such as "C 03  Name", whose fifth character is a space too.
    return s.size() > 5 && s[4] == ' ' && std::all_of(s.begin(), s.begin() + 4, [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

// Only for text that passed isIdLine, which guarantees the four digits.
uint16_t idOf(std::string_view s) { return uint16_t(std::strtoul(std::string(s.substr(0, 4)).c_str(), nullptr, 16)); }

std::string nameAfterId(std::string_view line) {
    std::string_view rest = line.substr(4);
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    while (!rest.empty() && (rest.back() == '\r' || rest.back() == ' ')) rest.remove_suffix(1);
    return std::string(rest);
}

std::string hexText(uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04x", unsigned(value));
    return text;
}

// The ids database is read once a listing needs it.
DisplayDevice deviceOf(const fs::path& device, const std::string& pciIdsFile, std::string& ids) {
    DisplayDevice d;
    uint64_t memory = 0;
    // Read before the name, because the returns below would otherwise skip it.
    if (readNumber(device / "mem_info_vram_total", memory)) d.memoryBytes = memory;
    d.name = trimmed(readText(device / "product_name", 256));
    if (!d.name.empty()) return d;
    uint64_t vendor = 0, id = 0;
    if (readNumber(device / "vendor", vendor) && readNumber(device / "device", id) && vendor <= 0xFFFF &&
        id <= 0xFFFF) {
        // Loaded by the first card that needs it; later cards find it filled.
        if (ids.empty()) ids = readText(pciIdsFile, kMaxPciIdsSize);
        d.name = DisplayDevices::pciName(ids, uint16_t(vendor), uint16_t(id));
        return d;
    }
    std::error_code ec;
    const fs::path driver = fs::read_symlink(device / "driver", ec);
    if (!ec) d.name = driver.filename().string();
    return d;
}

}  // namespace

std::string DisplayDevices::pciName(std::string_view text, uint16_t vendor, uint16_t device) {
    // Vendor lines, each followed by its device lines (one tab) and their subsystems (two tabs).
    std::string vendorName, deviceName;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (line.empty() || line.front() == '#') continue;
        if (line.front() != '\t') {
            // Reached at the next line without a tab once the vendor was found; the rest of the
            // text cannot hold its devices.
            if (!vendorName.empty()) break;  // the vendor's devices end here
            if (isIdLine(line) && idOf(line) == vendor) vendorName = nameAfterId(line);
        } else if (!vendorName.empty() && isIdLine(line.substr(1)) && idOf(line.substr(1)) == device) {
            deviceName = nameAfterId(line.substr(1));
            break;
        }
    }
    if (vendorName.empty()) return "Device " + hexText(vendor) + ":" + hexText(device);
    if (deviceName.empty()) return vendorName + " Device " + hexText(device);
    return vendorName + " " + deviceName;
}

std::vector<DisplayDevice> DisplayDevices::list(const std::string& drmRoot, const std::string& pciIdsFile) {
    std::vector<std::pair<long, fs::path>> cards;
    std::error_code ec;
    // With the error code, a missing directory gives an empty list instead of an exception.
    for (fs::directory_iterator it(drmRoot, ec), last; !ec && it != last; it.increment(ec)) {
        const long number = cardNumber(it->path().filename().string());
        if (number >= 0) cards.emplace_back(number, it->path());
    }
    // By number, so card2 comes before card10, which sorting by name would reverse.
    std::sort(cards.begin(), cards.end());
    std::vector<DisplayDevice> devices;
    std::string ids;
    for (const auto& [number, card] : cards) {
        DisplayDevice d = deviceOf(card / "device", pciIdsFile, ids);
        // A card with no product name, PCI ids or driver link is left out.
        if (!d.name.empty()) devices.push_back(std::move(d));
    }
    return devices;
}

std::string DisplayDevices::systemPciIdsFile() {
    for (const char* file : kPciIdsFiles) {
        std::error_code ec;
        if (fs::is_regular_file(file, ec)) return file;
    }
    // With neither file there, reading this path yields no text and pciName falls back to hex ids.
    return kPciIdsFiles[0];
}

std::vector<DisplayDevice> DisplayDevices::list() {
    return s_bRootsSet ? list(s_drmRoot, s_pciIdsFile) : list(kDrmRoot, systemPciIdsFile());
}

void DisplayDevices::setRoots(std::string drmRoot, std::string pciIdsFile) {
    s_drmRoot = std::move(drmRoot);
    s_pciIdsFile = std::move(pciIdsFile);
    s_bRootsSet = true;
}

void DisplayDevices::resetRoots() {
    s_drmRoot.clear();
    s_pciIdsFile.clear();
    s_bRootsSet = false;
}

}  // namespace ZT::MACOS
