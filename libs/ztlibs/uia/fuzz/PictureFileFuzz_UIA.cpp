// libFuzzer entry: any bytes as a picture file and as a resource container
// (see FuzzPictureInput_UIA.h).
#include <cstdlib>

#include "FuzzPictureInput_UIA.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!ZT::UIA::FUZZ::exercisePictureFiles(data, size))
        std::abort();  // a broken invariant is a finding like a crash
    return 0;
}
