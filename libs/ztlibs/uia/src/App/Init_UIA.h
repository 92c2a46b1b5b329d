#pragma once
// Start-up and shut-down of the platform UI layer, called in the module's start-up order.
namespace ZT::UIA {

class Lib {
public:
    // Key tables, menus, standard cursors and cross-thread posting. Asserts when called twice.
    static bool init();
    static void deInit();
    static bool isInitialized() { return s_bInitialized; }

    // Settings read by the content view: one paint for the whole dirty area, and the wheel's
    // sensitivities.
    static inline bool s_bCocoaDrawRectUnion = true;
    static inline double s_iCocoaScrollSensX = 0.33333;
    static inline double s_iCocoaScrollSensY = 0.8;

private:
    static inline bool s_bInitialized = false;
};

}  // namespace ZT::UIA
