// libFuzzer entry: any bytes as a scrollable pane record and as a tree record, then layout,
// drawing and input
// (see FuzzPaneInput_TGK.h).
#include <cstdlib>

#include "FuzzPaneInput_TGK.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!ZT::TGK::FUZZ::exercisePaneRecord(data, size) || !ZT::TGK::FUZZ::exerciseTreeRecord(data, size))
        std::abort();
    return 0;
}
