#pragma once
// The kind of host this image runs in, recorded once by the application at start-up.
#include <cstdint>

namespace ZT::UIA {

class AppTarget {
public:
    enum eTarget : uint32_t { kUndefined = 0, kStandalone = 1, kVST = 2, kVST3 = 3, kAU = 5, kAAX = 8 };

    static AppTarget& instance();

    eTarget get() const { return m_eTarget; }
    void set(uint32_t kind) { m_eTarget = static_cast<eTarget>(kind); }
    // "Standalone", "VST", "VST3", "AU", "AAX", else "undefined".
    const char* asString() const;
    // Inside a plug-in the host owns the process.
    bool isPlugIn() const { return isPlugInKind(m_eTarget); }
    static bool isPlugInKind(uint32_t kind);

private:
    eTarget m_eTarget = kUndefined;
};

}  // namespace ZT::UIA
