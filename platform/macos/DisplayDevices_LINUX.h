#pragma once
// Stand-in for the system registry's display devices: the DRM cards the kernel lists in
// /sys/class/drm ("card0", "card1", ...; connectors and render nodes are no devices), in the
// order of their numbers. A card's name is the one its driver gives (the device's product_name),
// else the PCI vendor and device names from the PCI ids database (Debian's pci.ids), else its
// PCI ids in hex; a card without PCI ids is named after its driver. Its memory size is the
// driver's video memory total (mem_info_vram_total) in bytes, else 0. One thread at a time.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ZT::MACOS {

struct DisplayDevice {
    std::string name;
    uint64_t memoryBytes = 0;
};

class DisplayDevices {
public:
    // The devices under the current roots.
    static std::vector<DisplayDevice> list();
    static std::vector<DisplayDevice> list(const std::string& drmRoot, const std::string& pciIdsFile);
    // Tests: where list() looks until resetRoots().
    static void setRoots(std::string drmRoot, std::string pciIdsFile);
    static void resetRoots();
    // The PCI ids database of the system: the first of the known places that holds one.
    static std::string systemPciIdsFile();
    // The readable name of a PCI device from the text of a PCI ids database: "Vendor Device",
    // "Vendor Device dddd" when only the vendor is listed, "Device vvvv:dddd" when neither is.
    static std::string pciName(std::string_view idsText, uint16_t vendor, uint16_t device);
};

}  // namespace ZT::MACOS
