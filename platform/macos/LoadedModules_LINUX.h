#pragma once
// The shared objects loaded in this process. A graphics driver that a call loads and then unloads
// again (at the end of an EGL display) leaves what it never frees behind in an unmapped module,
// where a leak checker can no longer tell whose it is: kept loaded instead, its allocations keep
// their module's name, by which the test build's leak checker knows them for the system's own.
#include <string>
#include <vector>

namespace ZT::MACOS {

class LoadedModules {
public:
    // Notes the modules loaded now.
    LoadedModules();
    // Keeps every module loaded since this object was made loaded until the process ends
    // (loaded again and closed later, they stay mapped). Those already unloaded stay unloaded.
    void keepNewOnesLoaded() const;
    // The file names of the loaded shared objects (the program itself not among them).
    static std::vector<std::string> names();

private:
    std::vector<std::string> m_before;
};

}  // namespace ZT::MACOS
