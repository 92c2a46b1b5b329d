// Display devices from a tree shaped like the kernel's DRM class folder, named from the PCI ids
// database.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "DisplayDevices_LINUX.h"

using ZT::MACOS::DisplayDevice;
using ZT::MACOS::DisplayDevices;

namespace {

const std::string kData = ZT_TEST_DATA_DIR;
const std::string kIds = kData + "/pci.ids";

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// Cards in the order of their numbers; connectors, render nodes and other entries are no
// devices. A name the driver gives wins over the database's; memory is the driver's VRAM total.
TEST(DisplayDevices, CardsOfTheTreeWithTheirNamesAndMemory) {
    struct Expected {
        const char* name;
        uint64_t memory;
    };
    struct Case {
        const char* tree;
        std::vector<Expected> devices;
    };
    const Case cases[] = {
        {"one", {{"Advanced Micro Devices, Inc. [AMD/ATI] Navi 21 [Radeon RX 6800/6800 XT / 6900 XT]", 17163091968u}}},
        {"two", {{"Intel Corporation TigerLake-LP GT2 [Iris Xe Graphics]", 0}, {"Radeon Pro W6800", 34342961152u}}},
        {"missing", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tree);
        const std::vector<DisplayDevice> devices = DisplayDevices::list(kData + "/drm/" + c.tree, kIds);
        ASSERT_EQ(devices.size(), c.devices.size());
        for (size_t i = 0; i < devices.size(); ++i) {
            EXPECT_EQ(devices[i].name, c.devices[i].name);
            EXPECT_EQ(devices[i].memoryBytes, c.devices[i].memory);
        }
    }
    // The roots a test sets are where the listing looks until they are reset.
    DisplayDevices::setRoots(kData + "/drm/two", kIds);
    EXPECT_EQ(DisplayDevices::list().size(), 2u);
    DisplayDevices::resetRoots();
}

// Without the database, or for ids it does not hold, the name still says what the card is.
TEST(DisplayDevices, NamesFromTheDatabaseOrTheIds) {
    const std::string ids = readAll(kIds);
    ASSERT_FALSE(ids.empty());
    struct Case {
        uint16_t vendor, device;
        const char* name;
    };
    const Case cases[] = {
        {0x1002, 0x73bf, "Advanced Micro Devices, Inc. [AMD/ATI] Navi 21 [Radeon RX 6800/6800 XT / 6900 XT]"},
        {0x10DE, 0x2204, "NVIDIA Corporation GA102 [GeForce RTX 3090]"},
        // Not the number of another vendor's device, nor of a subsystem.
        {0x1002, 0x2204, "Advanced Micro Devices, Inc. [AMD/ATI] Device 2204"},
        {0x1002, 0x1002, "Advanced Micro Devices, Inc. [AMD/ATI] Device 1002"},
        {0xabcd, 0x0001, "Device abcd:0001"},
    };
    for (const Case& c : cases) EXPECT_EQ(DisplayDevices::pciName(ids, c.vendor, c.device), c.name);
    EXPECT_EQ(DisplayDevices::pciName("", 0x1002, 0x73bf), "Device 1002:73bf");

    const std::vector<DisplayDevice> devices = DisplayDevices::list(kData + "/drm/one", kData + "/no-such-file");
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].name, "Device 1002:73bf");
}

// A card that is no PCI device is named after its driver.
TEST(DisplayDevices, ACardWithoutPciIdsIsNamedAfterItsDriver) {
    namespace fs = std::filesystem;
    std::string templ = (fs::temp_directory_path() / "zt-drm-XXXXXX").string();
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    const fs::path root(templ);
    fs::create_directories(root / "drivers/vc4-drm");
    fs::create_directories(root / "drm/card3/device");
    fs::create_symlink(root / "drivers/vc4-drm", root / "drm/card3/device/driver");
    const std::vector<DisplayDevice> devices = DisplayDevices::list((root / "drm").string(), kIds);
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].name, "vc4-drm");
    EXPECT_EQ(devices[0].memoryBytes, 0u);
    fs::remove_all(root);
}

// The system's database, which the set-up installs, names well-known devices.
TEST(DisplayDevices, TheSystemsDatabaseNamesAKnownDevice) {
    const std::string ids = readAll(DisplayDevices::systemPciIdsFile());
    EXPECT_EQ(DisplayDevices::pciName(ids, 0x8086, 0x9a49).rfind("Intel Corporation ", 0), 0u)
        << DisplayDevices::systemPciIdsFile();
}
