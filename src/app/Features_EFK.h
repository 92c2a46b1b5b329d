#pragma once
// The framework's feature toggles, read once at module start-up.
namespace ZT::EFK::APP {

class Features {
public:
    // Main thread, module start-up.
    static void initFeatures();
    // Toggle 1: the remote-automation server.
    static bool isRobotFrameworkEnabled();
};

}  // namespace ZT::EFK::APP
