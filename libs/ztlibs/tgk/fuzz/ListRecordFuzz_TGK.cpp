// libFuzzer entry: any bytes as a list record, then data, drawing, input and sorting
// (see FuzzListInput_TGK.h).
#include <cstdlib>

#include "FuzzListInput_TGK.h"
#include "Init_TGK.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = ZT::TGK::Lib::init();
    if (!started || !ZT::TGK::FUZZ::exerciseListRecord(data, size))
        std::abort();
    return 0;
}
