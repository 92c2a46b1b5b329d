/*
 * Gathers facts about the processor, memory, system, graphics and locale of the running Linux
 * machine. SystemInfo2 reads the system's text files and calls, passes the text to the parsers in
 * DETAIL::SYSINFO, and keeps the results in static members that its accessors fill on demand.
 * SystemInfo::init then combines those counts with what CPUID reports, preferring the system's
 * counts when they agree with each other. A source that cannot be read gives empty text, which the
 * parsers turn into zeros or defaults rather than errors.
 */
#include "SystemInfo_GP.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include "DisplayDevices_LINUX.h"
#include "FileStreams_LINUX.h"
#include "GetTextLoader_GP.h"
#include "OpenGLVersionProbe_LINUX.h"

namespace ZT::GP {

namespace {

// Reads until a read delivers no bytes instead of asking for the size first, because files under
// /proc report a size of 0. A file that cannot be opened looks the same to the callers as an empty
// one.
std::string readSmallFile(const char* path) {
    MACOS::InputFileStream in(path);
    if (!in) return std::string();
    std::string text;
    char buffer[4096];
    // These files are small; a bound keeps a strange one from growing without end.
    while (text.size() < (1u << 20) && in.read(buffer, sizeof buffer).gcount() > 0)
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
    return text;
}

// Text of white space only gives an empty string; that case has to leave before the length is
// computed from the last non-blank position. For " 3\n" both positions are 1, so the length is 1 -
// 1 + 1 = 1.
std::string trim(const std::string& s) {
    const char* ws = " \t\r\n\f\v";
    const std::size_t b = s.find_first_not_of(ws);
    if (b == std::string::npos) return std::string();
    return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

// The order is the POSIX precedence for messages, with LC_ALL overriding the others. A variable
// set to an empty value counts as unset. The result points into the environment, so use or copy it
// before the environment changes.
const char* firstLocaleVariable() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* v = std::getenv(name); v && v[0]) return v;
    return "";
}

}  // namespace

// --- CPUID -------------------------------------------------------------------------------------

namespace IA32 {

void CPUID::query(uint32_t leaf, uint32_t subLeaf, uint32_t regs[4]) {
    // Zeros are the whole answer on other architectures: getCPUCaps then sees no standard and no
    // extended leaves and keeps its defaults.
    regs[0] = regs[1] = regs[2] = regs[3] = 0;
#if defined(__x86_64__) || defined(__i386__)
    __cpuid_count(leaf, subLeaf, regs[0], regs[1], regs[2], regs[3]);
#else
    (void)leaf;
    (void)subLeaf;
#endif
}

// Sets each output to a default first, then refines it from the leaves the processor offers.
// Queries go through s_pQuery, so a replaced function drives the whole decoding. The highest leaf
// numbers are kept in CPUID::Standard and CPUID::Extended and must be read before any higher leaf
// is asked for.
void getCPUCaps(uint32_t& simd, uint32_t& features, uint32_t& coresPerPackage, uint32_t& unitsPerCore,
                uint32_t& vendor, uint32_t& type, uint32_t& family, uint32_t& model, uint32_t& stepping,
                std::string& name) {
    simd = features = 0;
    coresPerPackage = unitsPerCore = 1;
    vendor = type = family = model = stepping = 0;
    uint32_t r[4];
    CPUID::s_pQuery(0, 0, r);
    CPUID::Standard::uMaxCall = r[0];
    char vendorText[13] = {};
    // The vendor text lies in EBX, EDX, ECX, in that order, hence the register indices 1, 3, 2.
    // The thirteenth byte stays zero and ends the string for strcmp.
    std::memcpy(vendorText, &r[1], 4);
    std::memcpy(vendorText + 4, &r[3], 4);
    std::memcpy(vendorText + 8, &r[2], 4);

    // Stays zero when leaf 1 is not available, so the later tests of its bits simply find nothing
    // set.
    uint32_t leaf1[4] = {0, 0, 0, 0};
    if (CPUID::Standard::uMaxCall != 0) {
        CPUID::s_pQuery(1, 0, leaf1);
        // Only the four-bit base fields are taken, so family and model each range from 0 to 15.
        // For EAX 0x000906EA this gives family 6, model 14, stepping 10.
        family = (leaf1[0] >> 8) & 0xF;
        model = (leaf1[0] >> 4) & 0xF;
        stepping = leaf1[0] & 0xF;
        const uint32_t ecx = leaf1[2], edx = leaf1[3];
        if (edx & (1u << 23)) simd |= 1;
        if (edx & (1u << 25)) simd |= 2;
        if (edx & (1u << 26)) simd |= 8;
        if (ecx & (1u << 0)) simd |= 16;
        if (ecx & (1u << 9)) simd |= 32;
        if (ecx & (1u << 19)) simd |= 128;
        if (ecx & (1u << 20)) simd |= 256;
        if (ecx & (1u << 28)) simd |= 512;
        if (ecx & (1u << 13)) features |= 16;
    }

    CPUID::s_pQuery(0x80000000u, 0, r);
    CPUID::Extended::uMaxCall = r[0];
    uint32_t ext1[4] = {0, 0, 0, 0};
    std::string brand;
    if (CPUID::Extended::uMaxCall != 0) {
        CPUID::s_pQuery(0x80000001u, 0, ext1);
        if (ext1[3] & (1u << 29)) features |= 2;
        if (ext1[3] & (1u << 20)) features |= 4;
        if (CPUID::Extended::uMaxCall > 0x80000001u) {
            // Each leaf carries 16 characters of the brand text, 48 in all. The second condition
            // stops early on a processor that offers fewer of these leaves.
            for (uint32_t leaf = 0x80000002u; leaf <= 0x80000004u && leaf <= CPUID::Extended::uMaxCall; ++leaf) {
                CPUID::s_pQuery(leaf, 0, r);
                brand.append(reinterpret_cast<const char*>(r), 16);
            }
            brand = brand.c_str();  // the text ends at its first NUL
        }
    }

    const std::pair<const char*, uint32_t> vendors[] = {{"GenuineIntel", 1}, {"AuthenticAMD", 2}, {"CyrixInstead", 5},
                                                         {"GenuineTMx86", 6}, {"VirtualApple", 7}};
    // A vendor text that matches no entry leaves the number at 0, and then neither vendor branch
    // below runs.
    for (const auto& [text, number] : vendors)
        if (std::strcmp(vendorText, text) == 0) vendor = number;

    if (vendor == 1) {
        if (family == 15) type = 2;
        else if (family == 6) type = model > 12 ? 3 : 1;
        // Without the hyper-threading bit the logical count in EBX is not meaningful, so both
        // counts keep their default of 1.
        if (leaf1[3] & (1u << 28)) {
            const uint32_t unitsPerPackage = (leaf1[1] >> 16) & 0xFF;
            unitsPerCore = std::max(1u, unitsPerPackage);
            if (CPUID::Standard::uMaxCall >= 4) {
                CPUID::s_pQuery(4, 0, r);
                // The field holds the number of cores minus one. With 7 in the field and 16
                // logical processors per package, this gives 8 cores and 16 / 8 = 2 units per
                // core, which sets feature bits 8 and 1.
                coresPerPackage = ((r[0] >> 26) & 0x3F) + 1;
                if (coresPerPackage > 1) features |= 8;
                // The integer division gives 0 when the leaf names more cores than logical
                // processors, so the result is raised to 1.
                unitsPerCore = std::max(1u, unitsPerPackage / coresPerPackage);
                if (unitsPerCore >= 2) features |= 1;
            }
        }
    } else if (vendor == 2) {
        if (family == 6) type = 4;
        else if (family == 15) type = 5;
        // These two bits are read from the extended leaf for this vendor only; ext1 is still zero
        // if that leaf was not available.
        if (ext1[2] & (1u << 6)) simd |= 64;
        if (ext1[3] & (1u << 30)) simd |= 4;
        if (CPUID::Extended::uMaxCall >= 0x80000008u) {
            CPUID::s_pQuery(0x80000008u, 0, r);
            const uint32_t shift = (r[2] >> 12) & 0xF;
            // A non-zero shift gives the core count as a power of two: 4 means 16. Otherwise the
            // low byte holds the count minus one, so 7 means 8.
            coresPerPackage = shift != 0 ? (1u << shift) : (r[2] & 0xFF) + 1;
            if (coresPerPackage >= 2) features |= 8;
        }
    }

    // Some processors pad the brand text with leading spaces. An empty or all-blank text gets the
    // placeholder name instead.
    const std::size_t start = brand.find_first_not_of(' ');
    name = start == std::string::npos ? std::string("<Unkown>") : brand.substr(start);
}

}  // namespace IA32

// Only the first two characters count, and their case matters: "en_US.UTF-8" gives 0, while "C"
// and an empty string give 5.
int32_t convertLocaleToSystemLanguage(const std::string& locale) {
    const std::pair<const char*, int32_t> languages[] = {{"en", 0}, {"fr", 1}, {"de", 2}, {"ja", 3}, {"es", 4}, {"it", 6}};
    for (const auto& [code, number] : languages)
        if (locale.compare(0, 2, code) == 0) return number;
    return 5;
}

int32_t convertMacLocaleToSystemLanguage(MACOS::CFStringRef locale) {
    std::string text;
    if (locale) locale->getBytes(MACOS::eCFEncodingMacRoman, '?', text);
    // The cut cannot change the result, since the conversion looks at the first two characters
    // only. A null locale arrives there as empty text and gives 5.
    if (text.size() > 255) text.resize(255);
    return convertLocaleToSystemLanguage(text);
}

// --- SystemInfo --------------------------------------------------------------------------------

bool SystemInfo::init() {
    s_uProcessorRevision = 0;
    s_eSIMDSupport = 0;
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf returns -1 on failure; one processor is then assumed.
    const uint32_t hostLogical = online > 0 ? static_cast<uint32_t>(online) : 1;
    const uint32_t packs = SystemInfo2::getNumProcessorPacks();
    const uint32_t physical = SystemInfo2::getNumPhysicalCores();
    const uint32_t logical = SystemInfo2::getNumLogicalCores();
    // Guards the divisions below: it ensures at least one package and one core. It fails, for
    // example, when /proc/cpuinfo names no core ids and the physical count is 0.
    const bool consistent = packs > 0 && physical >= packs && logical >= physical;
    s_uNumberOfProcessingUnits = consistent ? logical : hostLogical;
    s_uNumberOfCores = consistent ? physical : hostLogical;

    // Must run before the branch below, which replaces the CPUID counts and name with the system's
    // when they are consistent, and otherwise uses the CPUID cores per package.
    IA32::getCPUCaps(s_eSIMDSupport, s_eProcessorFeatures, s_uNumberOfCoresPerPackage, s_uNumberOfUnitsPerCore,
                     s_uProcessorVendor, s_uProcessorType, s_uProcessorFamilyCode, s_uProcessorModelNumber,
                     s_uProcessorRevision, s_strProcessorName);
    if (consistent) {
        s_uNumberOfPackages = packs;
        // With 1 package, 8 cores and 16 logical processors this gives 8 cores per package and 2
        // units per core.
        s_uNumberOfCoresPerPackage = s_uNumberOfCores / s_uNumberOfPackages;
        s_uNumberOfUnitsPerCore = s_uNumberOfProcessingUnits / s_uNumberOfCores;
        if (!SystemInfo2::getProcessorName().empty()) s_strProcessorName = SystemInfo2::getProcessorName();
    } else {
        // Estimates the packages: 16 processors at 8 cores per package give 2. With 4 processors
        // the division gives 0, so the outer max raises it to 1.
        s_uNumberOfPackages = std::max(1u, s_uNumberOfCores / std::max(1u, s_uNumberOfCoresPerPackage));
    }

    // No number stands for this system; the type stays unknown.
    s_eOSType = 0;
    const VersionNumber& os = SystemInfo2::getOSVersion();
    s_uMajorVersion = os.major;
    s_uMinorVersion = os.minor;
    s_uMicroVersion = os.patch;

    s_eOSLanguage = 5;
    const std::vector<std::string> preferred = GetTextLoader::preferredLanguages();
    if (!preferred.empty()) s_eOSLanguage = convertLocaleToSystemLanguage(preferred.front());
    s_eOSLocale = convertLocaleToSystemLanguage(firstLocaleVariable());

    char host[256] = {};
    // One byte less than the buffer is offered, so the zeroed last byte still ends a name that was
    // cut off.
    if (gethostname(host, sizeof host - 1) == 0) s_strComputerName = host;
    return true;
}

// --- SystemInfo2 -------------------------------------------------------------------------------

namespace DETAIL::SYSINFO {

// Collects one processor block at a time and counts it when the next "processor" line or the end
// of the text arrives. Two packages with core ids 0 to 3 and two threads per core give 16 logical,
// 8 physical and 2 packages.
CpuCounts parseCpuInfo(const std::string& text) {
    CpuCounts c;
    std::set<std::string> packages;
    // Core ids repeat from one package to the next, so a core is identified by the pair of package
    // and core id.
    std::set<std::pair<std::string, std::string>> cores;
    std::string package, core;
    bool inProcessor = false;
    auto finish = [&] {
        if (!inProcessor) return;
        ++c.logical;
        if (!package.empty()) packages.insert(package);
        if (!package.empty() && !core.empty()) cores.insert({package, core});
        package.clear();
        core.clear();
        inProcessor = false;
    };
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        const std::string key = trim(line.substr(0, colon));
        const std::string value = trim(line.substr(colon + 1));
        if (key == "processor") {
            finish();
            inProcessor = true;
        } else if (key == "physical id") {
            package = value;
        } else if (key == "core id") {
            core = value;
        } else if (key == "model name" && c.name.empty()) {
            c.name = value;
        }
    }
    // No further "processor" line follows the last block, so it has to be counted here.
    finish();
    c.packages = static_cast<uint32_t>(packages.size());
    c.physical = static_cast<uint32_t>(cores.size());
    return c;
}

uint64_t parseMemTotal(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("MemTotal:", 0) != 0) continue;
        // Skips the 9 characters of "MemTotal:"; strtoull passes over the blanks and stops before
        // the unit.
        const uint64_t kib = std::strtoull(line.c_str() + 9, nullptr, 10);
        // The value is in KiB, so 16384 becomes 16777216 bytes. One too large to shift within 64
        // bits gives 0, the same as a missing line.
        return kib <= (UINT64_MAX >> 10) ? kib << 10 : 0;
    }
    return 0;
}

// Fills the parts from left to right and stops at the first thing that is not a number followed by
// a dot; the remaining parts keep their defaults. "6.1.0-13-amd64" gives 6, 1, 0.
VersionNumber parseKernelRelease(const std::string& release) {
    VersionNumber v;
    uint32_t* parts[] = {&v.major, &v.minor, &v.patch};
    std::size_t pos = 0;
    for (uint32_t* part : parts) {
        if (pos >= release.size() || release[pos] < '0' || release[pos] > '9') break;
        uint64_t n = 0;
        // The limit on n ends the loop soon after the value leaves 32 bits, before the 64-bit sum
        // could wrap. Such a part is then dropped by the check that follows.
        while (pos < release.size() && release[pos] >= '0' && release[pos] <= '9' && n <= UINT32_MAX)
            n = n * 10 + static_cast<uint64_t>(release[pos++] - '0');
        if (n > UINT32_MAX) break;
        *part = static_cast<uint32_t>(n);
        if (pos >= release.size() || release[pos] != '.') break;
        ++pos;
    }
    return v;
}

SystemInfo2::OSTargetISA isaOfMachine(const std::string& machine) {
    if (machine == "x86_64") return SystemInfo2::eX64;
    // The kernel's name for 64-bit ARM.
    if (machine == "arm64" || machine == "aarch64") return SystemInfo2::eARMv8;
    return SystemInfo2::eISAUnknown;
}

SystemInfo2::DeviceType deviceTypeOf(const std::string& model, int chassisType) {
    // DMI chassis types: portable, laptop, notebook, sub-notebook, convertible, detachable.
    const int portable[] = {8, 9, 10, 14, 31, 32};
    // The model name is tested first, so a match decides whatever the chassis type says.
    if (model.find("Book") != std::string::npos) return SystemInfo2::eLaptop;
    if (std::find(std::begin(portable), std::end(portable), chassisType) != std::end(portable))
        return SystemInfo2::eLaptop;
    return SystemInfo2::eDesktop;
}

}  // namespace DETAIL::SYSINFO

void SystemInfo2::retrieveCPUInfo() {
    // Set before reading, so a failed read is not repeated by each accessor.
    s_calledRetrieveCPUInfo = true;
    const DETAIL::SYSINFO::CpuCounts c = DETAIL::SYSINFO::parseCpuInfo(readSmallFile("/proc/cpuinfo"));
    s_numLogicalCores = c.logical;
    s_numPhysicalCores = c.physical;
    // Packages are raised to at least 1 while physical cores may stay 0, which SystemInfo::init
    // treats as inconsistent.
    s_numProcessorPacks = c.packages > 0 ? c.packages : 1;
    s_processorName = c.name;
    const std::string maxKHz = readSmallFile("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq");
    // The file gives kHz, so 3600000 becomes 3600 MHz. A missing file gives 0.
    s_processorSpeed = static_cast<uint32_t>(std::strtoull(maxKHz.c_str(), nullptr, 10) / 1000);
}

void SystemInfo2::retrieveHWInfo() {
    s_calledRetrieveHWInfo = true;
    s_szSystemMemory = DETAIL::SYSINFO::parseMemTotal(readSmallFile("/proc/meminfo"));
}

void SystemInfo2::retrieveOSInfo() {
    struct utsname u{};
    // On failure the version stays null, so the next accessor call tries again.
    if (uname(&u) != 0) return;
    s_osVersion = DETAIL::SYSINFO::parseKernelRelease(u.release);
    s_osTargetISA = DETAIL::SYSINFO::isaOfMachine(u.machine);
}

void SystemInfo2::retrieveDeviceInfo() {
    s_calledRetrieveDeviceInfo = true;
    s_modelIdentifier = trim(readSmallFile("/sys/class/dmi/id/product_name"));
    if (s_modelIdentifier.empty()) s_modelIdentifier = "unknown";
    const std::string chassis = trim(readSmallFile("/sys/class/dmi/id/chassis_type"));
    // An unreadable chassis type is empty text, which atoi turns into 0, not a portable type.
    s_deviceType = DETAIL::SYSINFO::deviceTypeOf(s_modelIdentifier, std::atoi(chassis.c_str()));
}

// Appends one entry to both lists per device, so the same index in each describes the same device.
void SystemInfo2::retrieveGPUInfo() {
    for (const MACOS::DisplayDevice& d : MACOS::DisplayDevices::list()) {
        s_gpuNames.push_back(d.name);
        s_gpuMemorySizes.push_back(d.memoryBytes);
    }
}

void SystemInfo2::retrieveOpenGLInfo() {
    uint32_t major = 0, minor = 0;
    // In a helper process: the graphics driver never loads into the host.
    if (!MACOS::OpenGLVersionProbe::ask(major, minor)) return;
    s_openGLVersion.major = major;
    s_openGLVersion.minor = minor;
}

const std::string& SystemInfo2::getDeviceTypeString(DeviceType type) {
    // Static because the function returns a reference. A value outside the enumeration falls past
    // the switch to the last text.
    static const std::string s_texts[] = {"Desktop", "Laptop", "Mobile", "unknown"};
    switch (type) {
        case eDesktop: return s_texts[0];
        case eLaptop: return s_texts[1];
        case eMobile: return s_texts[2];
    }
    return s_texts[3];
}

const std::string& SystemInfo2::getOSTargetISAString(OSTargetISA isa) {
    static const std::string s_texts[] = {"ia32", "x64", "armv7", "armv8", "unknown"};
    switch (isa) {
        case eIA32: return s_texts[0];
        case eX64: return s_texts[1];
        case eARMv7: return s_texts[2];
        case eARMv8: return s_texts[3];
        case eISAUnknown: break;
    }
    return s_texts[4];
}

uint32_t SystemInfo2::getNumPhysicalCores() {
    if (!s_calledRetrieveCPUInfo) retrieveCPUInfo();
    return s_numPhysicalCores;
}

uint32_t SystemInfo2::getNumLogicalCores() {
    if (!s_calledRetrieveCPUInfo) retrieveCPUInfo();
    return s_numLogicalCores;
}

uint32_t SystemInfo2::getNumProcessorPacks() {
    if (!s_calledRetrieveCPUInfo) retrieveCPUInfo();
    return s_numProcessorPacks;
}

const std::string& SystemInfo2::getProcessorName() {
    if (!s_calledRetrieveCPUInfo) retrieveCPUInfo();
    return s_processorName;
}

uint32_t SystemInfo2::getProcessorSpeed() {
    if (!s_calledRetrieveCPUInfo) retrieveCPUInfo();
    return s_processorSpeed;
}

uint64_t SystemInfo2::getSystemMemory() {
    if (!s_calledRetrieveHWInfo) retrieveHWInfo();
    return s_szSystemMemory;
}

namespace {
// Version groups have no "retrieved" flag; a component sum of 0 stands for not yet known.
bool isNullVersion(const VersionNumber& v) {
    return static_cast<uint32_t>(v.major + v.minor + v.patch + v.build) == 0;
}
}  // namespace

const VersionNumber& SystemInfo2::getOSVersion() {
    if (isNullVersion(s_osVersion)) retrieveOSInfo();
    return s_osVersion;
}

SystemInfo2::OSTargetISA SystemInfo2::getOSTargetISA() {
    // Tests the version, not the ISA, because one uname call fills both and an unknown ISA is a
    // valid answer.
    if (isNullVersion(s_osVersion)) retrieveOSInfo();
    return s_osTargetISA;
}

const std::string& SystemInfo2::getModelIdentifier() {
    if (!s_calledRetrieveDeviceInfo) retrieveDeviceInfo();
    return s_modelIdentifier;
}

SystemInfo2::DeviceType SystemInfo2::getDeviceType() {
    if (!s_calledRetrieveDeviceInfo) retrieveDeviceInfo();
    return s_deviceType;
}

const std::vector<std::string>& SystemInfo2::getGPUNames() {
    if (s_gpuNames.empty()) retrieveGPUInfo();
    return s_gpuNames;
}

const std::vector<uint64_t>& SystemInfo2::getGPUMemorySizes() {
    // Tests the names, since both lists are filled together; testing each list separately could
    // append the devices twice.
    if (s_gpuNames.empty()) retrieveGPUInfo();
    return s_gpuMemorySizes;
}

const VersionNumber& SystemInfo2::getOpenGLVersion() {
    if (isNullVersion(s_openGLVersion)) retrieveOpenGLInfo();
    return s_openGLVersion;
}

void SystemInfo2::setOpenGLInfoCancelled(bool cancelled) noexcept {
    if (cancelled)
        MACOS::OpenGLVersionProbe::cancel();
    else
        MACOS::OpenGLVersionProbe::resume();
}

bool SystemInfo2::isOpenGLInfoCancelled() noexcept { return MACOS::OpenGLVersionProbe::isCancelled(); }

}  // namespace ZT::GP
