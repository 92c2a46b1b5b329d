/*
 * Checks how facts about the machine are gathered, mostly without depending on the machine at
 * hand. The CPU tests swap the CPUID query for a lookup in a shared table of leaves, fill that
 * table and read the result through one call. The Linux parsers get literal text, display devices
 * come from folders of test data, and the OpenGL version comes from a helper program whose path
 * the test sets. Results kept in static members have to be cleared before a test changes their
 * source, or the earlier answer would be returned. Only the start-up and OpenGL tests look at real
 * hardware, so they check bounds instead of exact values.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "DisplayDevices_LINUX.h"
#include "OpenGLVersionProbe_LINUX.h"
#include "SystemInfo_GP.h"

using namespace ZT::GP;
namespace SI = ZT::GP::DETAIL::SYSINFO;

namespace {

// The CPUID leaves of the processor under test.
std::map<uint32_t, std::array<uint32_t, 4>> s_leaves;

// Stands in for the CPUID instruction. The second argument is ignored, so a leaf gives the same
// answer whatever is passed there, and a leaf missing from the table reads as four zeros.
void fakeQuery(uint32_t leaf, uint32_t, uint32_t regs[4]) {
    const auto it = s_leaves.find(leaf);
    for (int i = 0; i < 4; ++i) regs[i] = it == s_leaves.end() ? 0 : it->second[i];
}

// Registers are stored in the order EAX, EBX, ECX, EDX, but CPUID spreads the vendor text over
// EBX, EDX, ECX. "GenuineIntel" therefore goes as "Genu" to index 1, "ineI" to 3 and "ntel" to 2.
// The text must have at least 12 characters.
std::array<uint32_t, 4> vendorLeaf(uint32_t maxLeaf, const char* vendor) {
    std::array<uint32_t, 4> r{maxLeaf, 0, 0, 0};
    std::memcpy(&r[1], vendor, 4);
    std::memcpy(&r[3], vendor + 4, 4);
    std::memcpy(&r[2], vendor + 8, 4);
    return r;
}

// Spreads the text over leaves 0x80000002 to 0x80000004, 16 bytes each. It copies 48 bytes without
// looking for a terminator, so shorter names must be padded by the caller.
void brandLeaves(const char* text48) {
    for (uint32_t i = 0; i < 3; ++i) {
        std::array<uint32_t, 4> r{};
        std::memcpy(r.data(), text48 + 16 * i, 16);
        s_leaves[0x80000002u + i] = r;
    }
}

struct Caps {
    uint32_t simd, features, coresPerPackage, unitsPerCore, vendor, type, family, model, stepping;
    std::string name;
};

// Queries afresh on each call, so a test may change a leaf and ask again.
Caps caps() {
    Caps c{};
    IA32::getCPUCaps(c.simd, c.features, c.coresPerPackage, c.unitsPerCore, c.vendor, c.type, c.family, c.model,
                     c.stepping, c.name);
    return c;
}

// The table and the query pointer are global and outlive a test: the table is emptied before each
// one, and the real query is put back afterwards so that other tests see the actual processor.
class CpuCapsTest : public ::testing::Test {
protected:
    void SetUp() override {
        s_leaves.clear();
        IA32::CPUID::s_pQuery = &fakeQuery;
    }
    void TearDown() override { IA32::CPUID::s_pQuery = &IA32::CPUID::query; }
};

}  // namespace

TEST_F(CpuCapsTest, ReadsAnIntelProcessorWithSeveralCoresAndThreads) {
    s_leaves[0] = vendorLeaf(11, "GenuineIntel");
    // Family 6, model 14, stepping 3; 16 logical per package; SSE..SSE4.2, AVX, CX16.
    s_leaves[1] = {0x000006E3u, 16u << 16, (1u << 0) | (1u << 9) | (1u << 13) | (1u << 19) | (1u << 20) | (1u << 28),
                   (1u << 23) | (1u << 25) | (1u << 26) | (1u << 28)};
    // The field from bit 26 up holds the number of cores less one, so 7 means 8. With the 16
    // logical processors from leaf 1 this gives 16 / 8 = 2 units per core.
    s_leaves[4] = {(7u << 26), 0, 0, 0};  // 8 cores per package
    s_leaves[0x80000000u] = {0x80000008u, 0, 0, 0};
    s_leaves[0x80000001u] = {0, 0, 0, (1u << 29) | (1u << 20)};
    // Leading blanks must be stripped and the name must end at the first NUL of the padding.
    brandLeaves("       Test CPU @ 3.00GHz\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0");
    const Caps c = caps();
    EXPECT_EQ(c.vendor, 1u);
    EXPECT_EQ(c.type, 3u);
    EXPECT_EQ(c.family, 6u);
    // The signature 0x6E3 reads from the right as stepping 3, model 0xE and family 6.
    EXPECT_EQ(c.model, 14u);
    EXPECT_EQ(c.stepping, 3u);
    EXPECT_EQ(c.simd, 1u | 2u | 8u | 16u | 32u | 128u | 256u | 512u);
    EXPECT_EQ(c.features, 1u | 2u | 4u | 8u | 16u);
    EXPECT_EQ(c.coresPerPackage, 8u);
    EXPECT_EQ(c.unitsPerCore, 2u);
    EXPECT_EQ(c.name, "Test CPU @ 3.00GHz");
    // The highest supported leaves, taken from the first register of leaves 0 and 0x80000000, stay
    // in static members after the call.
    EXPECT_EQ(IA32::CPUID::Standard::uMaxCall, 11u);
    EXPECT_EQ(IA32::CPUID::Extended::uMaxCall, 0x80000008u);
}

TEST_F(CpuCapsTest, ReadsAnAmdProcessorAndItsCoreCount) {
    s_leaves[0] = vendorLeaf(1, "AuthenticAMD");
    s_leaves[1] = {0x00000F10u, 0, 0, (1u << 25)};
    s_leaves[0x80000000u] = {0x80000008u, 0, 0, 0};
    s_leaves[0x80000001u] = {0, 0, (1u << 6), (1u << 30)};
    // Bits 12 to 15 hold the exponent 3, and 2^3 = 8 wins over the low byte, which would give 5 +
    // 1 = 6.
    s_leaves[0x80000008u] = {0, 0, (3u << 12) | 5u, 0};  // 2^3 cores
    const Caps c = caps();
    EXPECT_EQ(c.vendor, 2u);
    EXPECT_EQ(c.type, 5u);
    EXPECT_EQ(c.simd, 2u | 4u | 64u);
    EXPECT_EQ(c.coresPerPackage, 8u);
    EXPECT_EQ(c.features & 8u, 8u);
    s_leaves[0x80000008u] = {0, 0, 5u, 0};  // no shift: bits 0 to 7 plus 1
    EXPECT_EQ(caps().coresPerPackage, 6u);
}

// With neither a known vendor nor extended leaves, the counts fall back to 1 instead of 0, and the
// name to a fixed text that is compared letter by letter.
TEST_F(CpuCapsTest, ProcessorWithoutExtendedLeavesIsUnknown) {
    s_leaves[0] = vendorLeaf(1, "SomeOtherCPU");
    const Caps c = caps();
    EXPECT_EQ(c.vendor, 0u);
    EXPECT_EQ(c.type, 0u);
    EXPECT_EQ(c.coresPerPackage, 1u);
    EXPECT_EQ(c.unitsPerCore, 1u);
    EXPECT_EQ(c.name, "<Unkown>");
}

TEST(SystemFacts, ParseTheLinuxSources) {
    const std::string cpuinfo =
        "processor\t: 0\nmodel name\t:   Example  CPU 9000  \nphysical id\t: 0\ncore id\t: 0\n\n"
        "processor\t: 1\nmodel name\t: Example  CPU 9000\nphysical id\t: 0\ncore id\t: 0\n\n"
        "processor\t: 2\nphysical id\t: 0\ncore id\t: 1\n\n"
        "processor\t: 3\nphysical id\t: 1\ncore id\t: 0\n";
    // Cores are told apart by the pair of physical id and core id: (0,0), (0,0), (0,1), (1,0) make
    // three cores in two packages. The name loses its outer blanks but keeps the double blank
    // inside.
    const SI::CpuCounts c = SI::parseCpuInfo(cpuinfo);
    EXPECT_EQ(c.logical, 4u);
    EXPECT_EQ(c.physical, 3u);
    EXPECT_EQ(c.packages, 2u);
    EXPECT_EQ(c.name, "Example  CPU 9000");
    // Without id lines the core and package counts stay 0, meaning not known, while the processors
    // are still counted.
    const SI::CpuCounts bare = SI::parseCpuInfo("processor : 0\nprocessor : 1\n");
    EXPECT_EQ(bare.logical, 2u);
    EXPECT_EQ(bare.physical, 0u);
    EXPECT_EQ(bare.packages, 0u);

    // The file gives kB, the result is in bytes. The MemFree line in front must not be taken for
    // the total.
    EXPECT_EQ(SI::parseMemTotal("MemFree: 5 kB\nMemTotal:       16318200 kB\n"), 16318200ull * 1024);
    EXPECT_EQ(SI::parseMemTotal("nothing"), 0u);

    const VersionNumber k = SI::parseKernelRelease("6.1.0-13-amd64");
    EXPECT_EQ(k.major, 6u);
    EXPECT_EQ(k.minor, 1u);
    EXPECT_EQ(k.patch, 0u);
    EXPECT_EQ(SI::parseKernelRelease("5.10").minor, 10u);
    EXPECT_EQ(SI::parseKernelRelease("odd").major, 0u);

    EXPECT_EQ(SystemInfo2::getOSTargetISAString(SI::isaOfMachine("x86_64")), "x64");
    EXPECT_EQ(SystemInfo2::getOSTargetISAString(SI::isaOfMachine("arm64")), "armv8");
    EXPECT_EQ(SystemInfo2::getOSTargetISAString(SI::isaOfMachine("aarch64")), "armv8");
    EXPECT_EQ(SystemInfo2::getOSTargetISAString(SI::isaOfMachine("i686")), "unknown");

    EXPECT_EQ(SystemInfo2::getDeviceTypeString(SI::deviceTypeOf("ThinkBook 14", 3)), "Laptop");
    EXPECT_EQ(SystemInfo2::getDeviceTypeString(SI::deviceTypeOf("Standard PC", 10)), "Laptop");
    // When neither the name nor the number tells anything the answer is Desktop; the text
    // "unknown" is left for a value without a name of its own, such as 9 below.
    EXPECT_EQ(SystemInfo2::getDeviceTypeString(SI::deviceTypeOf("unknown", 0)), "Desktop");
    EXPECT_EQ(SystemInfo2::getDeviceTypeString(static_cast<SystemInfo2::DeviceType>(9)), "unknown");
    EXPECT_EQ(SystemInfo2::getDeviceTypeString(SystemInfo2::eMobile), "Mobile");
}

TEST(SystemFacts, LanguageNumbersComeFromTheFirstTwoCharacters) {
    EXPECT_EQ(convertLocaleToSystemLanguage("de_AT"), 2);
    EXPECT_EQ(convertLocaleToSystemLanguage("pt_BR"), 5);
    EXPECT_EQ(convertLocaleToSystemLanguage("it"), 6);
    EXPECT_EQ(convertLocaleToSystemLanguage("en_GB.UTF-8"), 0);
    // An empty locale and a null one give 5, the same number as Portuguese, so 5 does not prove
    // that a language was recognised.
    EXPECT_EQ(convertLocaleToSystemLanguage(""), 5);
    ZT::MACOS::CFStringRef ja = ZT::MACOS::CFStringObject::createWithBytes("ja_JP", 5, ZT::MACOS::eCFEncodingUTF8);
    EXPECT_EQ(convertMacLocaleToSystemLanguage(ja), 3);
    ja->release();
    EXPECT_EQ(convertMacLocaleToSystemLanguage(nullptr), 5);
}

TEST(SystemFacts, StartUpGathersConsistentCounts) {
    // Has to succeed first, since it fills the static members read below.
    ASSERT_TRUE(SystemInfo::init());
    EXPECT_GE(SystemInfo::s_uNumberOfProcessingUnits, SystemInfo::s_uNumberOfCores);
    EXPECT_GE(SystemInfo::s_uNumberOfCores, 1u);
    EXPECT_GE(SystemInfo::s_uNumberOfPackages, 1u);
    EXPECT_FALSE(SystemInfo::s_strProcessorName.empty());
    EXPECT_GT(SystemInfo2::getSystemMemory(), 0u);
    EXPECT_GT(SystemInfo2::getOSVersion().major, 0u);
    EXPECT_FALSE(SystemInfo2::getModelIdentifier().empty());
}

// Display devices come from the kernel's DRM cards, once found kept; while none are found they
// are looked for at every question.
TEST(SystemFacts, DisplayDevicesFromTheDrmCards) {
    const std::string data = ZT_PLATFORM_TEST_DATA_DIR;
    SystemInfo2::s_gpuNames.clear();
    SystemInfo2::s_gpuMemorySizes.clear();
    ZT::MACOS::DisplayDevices::setRoots(data + "/drm/missing", data + "/pci.ids");
    // Asked before any card exists, to show that the empty answer is not kept.
    EXPECT_TRUE(SystemInfo2::getGPUNames().empty());
    ZT::MACOS::DisplayDevices::setRoots(data + "/drm/two", data + "/pci.ids");
    // A device without a known memory size keeps its place with 0, so sizes and names stay in
    // step. The second value is 32752 MiB.
    EXPECT_EQ(SystemInfo2::getGPUMemorySizes(), (std::vector<uint64_t>{0, 34342961152u}));
    ZT::MACOS::DisplayDevices::setRoots(data + "/drm/one", data + "/pci.ids");
    // The roots have moved by now, yet the names expected are those of the two devices whose sizes
    // were found above.
    EXPECT_EQ(SystemInfo2::getGPUNames(),
              (std::vector<std::string>{"Intel Corporation TigerLake-LP GT2 [Iris Xe Graphics]", "Radeon Pro W6800"}));
    ZT::MACOS::DisplayDevices::resetRoots();
    SystemInfo2::s_gpuNames.clear();
    SystemInfo2::s_gpuMemorySizes.clear();
}

// The OpenGL version of a 3.2 core-profile context, asked in the bundle's helper program;
// without a helper none, and none while the question is cancelled, asked again once allowed.
TEST(SystemFacts, OpenGLVersionOfACoreProfileContextFromTheHelper) {
    using ZT::MACOS::OpenGLVersionProbe;
    SystemInfo2::s_openGLVersion = VersionNumber{};
    OpenGLVersionProbe::forget();
    OpenGLVersionProbe::s_helperPathOverride = "/nonexistent/ZTOpenGLVersion";
    EXPECT_EQ(SystemInfo2::getOpenGLVersion(), VersionNumber{});
    // Drops the outcome of the failed attempt, so the real helper is asked.
    OpenGLVersionProbe::forget();
    OpenGLVersionProbe::s_helperPathOverride = ZT_OPENGL_HELPER_EXE;
    OpenGLVersionProbe::s_timeoutMsOverride = 60000;  // a sanitizer build on a busy machine
    SystemInfo2::setOpenGLInfoCancelled(true);
    EXPECT_TRUE(SystemInfo2::isOpenGLInfoCancelled());
    EXPECT_EQ(SystemInfo2::getOpenGLVersion(), VersionNumber{});
    SystemInfo2::setOpenGLInfoCancelled(false);
    const VersionNumber& gl = SystemInfo2::getOpenGLVersion();
    // Major times 100 plus minor makes one comparable number: 3.2 becomes 302, and 4.0 passes as
    // 400 although its minor is lower.
    EXPECT_GE(gl.major * 100 + gl.minor, 302u) << gl.major << "." << gl.minor;
    EXPECT_EQ(gl.patch, 0u);
    OpenGLVersionProbe::s_helperPathOverride.clear();
    OpenGLVersionProbe::forget();
}
