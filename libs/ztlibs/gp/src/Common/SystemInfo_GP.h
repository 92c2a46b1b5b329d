#pragma once
// Facts about the machine: SystemInfo is gathered at library start-up, SystemInfo2 group by
// group at the first question. On this platform the facts come from CPUID, sysconf,
// /proc/cpuinfo, /proc/meminfo, uname, the DMI tables, the kernel's DRM devices and an OpenGL
// context made through EGL in a helper process of the bundle. No lock: the main thread asks for
// the facts, except the display devices and the OpenGL version, which only usage reporting's
// worker asks for (once per process, and only when the user has opted in).
#include <cstdint>
#include <string>
#include <vector>

#include "CFString_LINUX.h"
#include "VersionNumber_GP.h"

namespace ZT::GP {

namespace IA32 {

struct CPUID {
    // Fills EAX, EBX, ECX, EDX of a leaf and sub-leaf. Replaceable for tests.
    using QueryFn = void (*)(uint32_t leaf, uint32_t subLeaf, uint32_t regs[4]);
    static void query(uint32_t leaf, uint32_t subLeaf, uint32_t regs[4]);
    static inline QueryFn s_pQuery = &CPUID::query;

    struct Standard {
        static inline uint32_t uMaxCall = 0;
    };
    struct Extended {
        static inline uint32_t uMaxCall = 0x80000000u;
    };
};

// SIMD bits: 1 MMX, 2 SSE, 4 AMD extended 3DNow!, 8 SSE2, 16 SSE3, 32 SSSE3, 64 SSE4a,
// 128 SSE4.1, 256 SSE4.2, 512 AVX. Feature bits: 1 several logical processors per core,
// 2 long mode, 4 no-execute, 8 several cores per package, 16 CMPXCHG16B.
// Vendors: 1 Intel, 2 AMD, 5 Cyrix, 6 Transmeta, 7 Apple's translator, 0 other.
void getCPUCaps(uint32_t& simd, uint32_t& features, uint32_t& coresPerPackage, uint32_t& unitsPerCore,
                uint32_t& vendor, uint32_t& type, uint32_t& family, uint32_t& model, uint32_t& stepping,
                std::string& name);

}  // namespace IA32

// Language numbers: 0 "en", 1 "fr", 2 "de", 3 "ja", 4 "es", 6 "it", 5 any other.
int32_t convertMacLocaleToSystemLanguage(MACOS::CFStringRef locale);
int32_t convertLocaleToSystemLanguage(const std::string& locale);

class SystemInfo {
public:
    static bool init();
    static bool deInit() { return true; }

    static inline int32_t s_eOSLanguage = 5;
    static inline int32_t s_eOSLocale = 5;
    static inline uint32_t s_uNumberOfProcessingUnits = 1;
    static inline uint32_t s_uNumberOfCores = 1;
    static inline uint32_t s_uNumberOfPackages = 1;
    static inline uint32_t s_uNumberOfCoresPerPackage = 1;
    static inline uint32_t s_uNumberOfUnitsPerCore = 1;
    static inline uint32_t s_uProcessorVendor = 0;
    static inline uint32_t s_uProcessorType = 0;
    static inline uint32_t s_uProcessorFamilyCode = 0;
    static inline uint32_t s_uProcessorModelNumber = 0;
    static inline uint32_t s_uProcessorRevision = 0;
    static inline uint32_t s_eSIMDSupport = 0;
    static inline uint32_t s_eProcessorFeatures = 0;
    static inline std::string s_strProcessorName;
    static inline int32_t s_eOSType = 0;  // 4: the system the plug-in was made for
    static inline uint32_t s_uMajorVersion = 0;
    static inline uint32_t s_uMinorVersion = 0;
    static inline uint32_t s_uMicroVersion = 0;
    static inline std::string s_strComputerName;
};

class SystemInfo2 {
public:
    enum DeviceType { eDesktop = 1, eLaptop = 2, eMobile = 3 };
    enum OSTargetISA { eISAUnknown = 0, eIA32 = 1, eX64 = 2, eARMv7 = 3, eARMv8 = 4 };

    static void retrieveCPUInfo();
    static void retrieveHWInfo();
    static void retrieveOSInfo();
    static void retrieveDeviceInfo();
    static void retrieveGPUInfo();
    static void retrieveOpenGLInfo();

    static const std::string& getDeviceTypeString(DeviceType type);
    static const std::string& getOSTargetISAString(OSTargetISA isa);

    // Each accessor retrieves its group first when the group is not available yet.
    static uint32_t getNumPhysicalCores();
    static uint32_t getNumLogicalCores();
    static uint32_t getNumProcessorPacks();
    static const std::string& getProcessorName();
    static uint32_t getProcessorSpeed();  // MHz
    static uint64_t getSystemMemory();    // bytes
    static const VersionNumber& getOSVersion();
    static OSTargetISA getOSTargetISA();
    static const std::string& getModelIdentifier();
    static DeviceType getDeviceType();
    static const std::vector<std::string>& getGPUNames();
    static const std::vector<uint64_t>& getGPUMemorySizes();
    // Asked once per process: a version that was not found is not looked for again, unless the
    // question was cancelled.
    static const VersionNumber& getOpenGLVersion();
    // Any thread, never blocks: ends an OpenGL retrieval under way at once (no version) and
    // answers the later ones with none, without asking, until it is allowed again. For the
    // asking thread's stop and the end of the process.
    static void setOpenGLInfoCancelled(bool cancelled) noexcept;
    static bool isOpenGLInfoCancelled() noexcept;

    static inline uint32_t s_numPhysicalCores = 0;
    static inline uint32_t s_numLogicalCores = 0;
    static inline uint32_t s_numProcessorPacks = 0;
    static inline std::string s_processorName;
    static inline uint32_t s_processorSpeed = 0;
    static inline bool s_calledRetrieveCPUInfo = false;
    static inline uint64_t s_szSystemMemory = 0;
    static inline bool s_calledRetrieveHWInfo = false;
    static inline VersionNumber s_osVersion;
    static inline OSTargetISA s_osTargetISA = eISAUnknown;
    static inline std::string s_modelIdentifier;
    static inline DeviceType s_deviceType = eDesktop;
    static inline bool s_calledRetrieveDeviceInfo = false;
    static inline std::vector<std::string> s_gpuNames;
    static inline std::vector<uint64_t> s_gpuMemorySizes;
    static inline VersionNumber s_openGLVersion;
};

namespace DETAIL::SYSINFO {

struct CpuCounts {
    uint32_t logical = 0;
    uint32_t physical = 0;  // 0 when the text names no cores
    uint32_t packages = 0;  // 0 when the text names no packages
    std::string name;       // white space removed at both ends
};
// The text of /proc/cpuinfo.
CpuCounts parseCpuInfo(const std::string& text);
// MemTotal of /proc/meminfo in bytes; 0 when missing.
uint64_t parseMemTotal(const std::string& text);
// Major, minor and patch from a kernel release such as "6.1.0-13-amd64".
VersionNumber parseKernelRelease(const std::string& release);
SystemInfo2::OSTargetISA isaOfMachine(const std::string& machine);
// A laptop when the model contains "Book" or the DMI chassis type is a portable one.
SystemInfo2::DeviceType deviceTypeOf(const std::string& model, int chassisType);

}  // namespace DETAIL::SYSINFO

}  // namespace ZT::GP
