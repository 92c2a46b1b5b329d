// libFuzzer entry: any bytes as resource tables, a font record and text
// (see FuzzResourceInput_TGK.h).
#include <cstdlib>

#include "FuzzResourceInput_TGK.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!ZT::TGK::FUZZ::exerciseResourceRecords(data, size))
        std::abort();  // a broken invariant is a finding like a crash
    return 0;
}
