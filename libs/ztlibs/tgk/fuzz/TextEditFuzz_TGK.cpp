// libFuzzer entry: any bytes as an editing session with a text field (see
// FuzzTextEditInput_TGK.h).
#include <cstdlib>

#include "FuzzTextEditInput_TGK.h"
#include "Init_TGK.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = ZT::TGK::Lib::init();
    if (!started || !ZT::TGK::FUZZ::exerciseTextEdit(data, size))
        std::abort();  // a broken invariant is a finding like a crash
    return 0;
}
