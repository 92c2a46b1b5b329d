#pragma once
// Which application hosts the unit, from the process's main bundle: the executable's bundle and
// its information list.
#include <cstdint>
#include <string>

namespace ZT::AU {

struct HostInfo {
    enum eHostCode : int {
        eUnknown = 0,
        eLogic = 1,
        eBridge32 = 2,
        eLab = 3,
        eMainStage = 4,
        eLive = 5,
        eTosk = 6,
        eDigitalPerformer = 7,
        ePeak = 8,
        eNoIdentifier = 9,
        eTavunder = 10,
        eReaper = 11,
        eGarageBand = 12,
    };

    int m_iHostCode = eUnknown;
    std::string m_sBundleIdentifier;
    std::string m_sName;
    std::string m_sVersionString;
    uint32_t m_iVersion = 0;

    // Main thread: fills the record from the main bundle.
    void init();
    // The same from a given bundle folder (tests; hosts without a bundle pass an empty path).
    void initFromBundle(const std::string& bundlePath);
    // The first table entry the identifier begins with, else 0.
    static int hostCodeFor(const std::string& identifier);
};

}  // namespace ZT::AU
