// libFuzzer entry: any bytes as a form resource record with every registered control class
// (see FuzzFormInput_TGK.h).
#include <cstdlib>

#include "FuzzFormInput_TGK.h"
#include "Init_TGK.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = ZT::TGK::Lib::init();
    if (!started || !ZT::TGK::FUZZ::exerciseFormRecord(data, size))
        std::abort();  // a broken invariant is a finding like a crash
    return 0;
}
