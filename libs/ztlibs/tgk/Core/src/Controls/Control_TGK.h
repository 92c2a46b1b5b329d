#pragma once
// Base of every control of a form.
namespace ZT::TGK {

class Control {
public:
    virtual ~Control() = default;

    // Main thread, module start-up: whether controls draw the default automation marking.
    static void useDefaultAutomationDrawCallback(bool use) { s_bUseDefaultAutomationDraw = use; }
    static bool isDefaultAutomationDrawCallbackUsed() { return s_bUseDefaultAutomationDraw; }

private:
    static inline bool s_bUseDefaultAutomationDraw = false;
};

}  // namespace ZT::TGK
