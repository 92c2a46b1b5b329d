#pragma once
// Facts about the machine, gathered at library start-up.
namespace ZT::GP {

class SystemInfo {
public:
    // Main thread, library start-up and shut-down.
    static bool init();
    static bool deInit();
};

}  // namespace ZT::GP
