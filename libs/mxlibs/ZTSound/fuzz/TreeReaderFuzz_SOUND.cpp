// libFuzzer entry: any bytes loaded as a repository from memory (see FuzzTreeInput_SOUND.h).
#include <cstdlib>

#include "FuzzTreeInput_SOUND.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!ZT::SOUND::FUZZ::exerciseTreeReader(data, size))
        std::abort();  // a broken invariant is a finding like a crash
    return 0;
}
