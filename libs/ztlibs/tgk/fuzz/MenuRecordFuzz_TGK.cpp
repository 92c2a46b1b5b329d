// libFuzzer entry: any bytes as a self-drawn menu record, a "ButtonMenu" and a
// "ButtonMenuControl2" record, then the menu opened, drawn and driven (see FuzzMenuInput_TGK.h).
#include <cstdlib>

#include "FuzzMenuInput_TGK.h"
#include "Init_TGK.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = ZT::TGK::Lib::init();
    if (!started || !ZT::TGK::FUZZ::exercisePopupMenuRecord(data, size) ||
        !ZT::TGK::FUZZ::exerciseButtonMenuRecord(data, size) || !ZT::TGK::FUZZ::exerciseButtonMenu2Record(data, size))
        std::abort();  // a broken invariant is a finding like a crash
    return 0;
}
