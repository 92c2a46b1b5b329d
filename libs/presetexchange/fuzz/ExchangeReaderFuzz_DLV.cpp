// libFuzzer entry: any bytes through the MessagePack decoder and the exchange-file reader.
#include <cstdlib>

#include "FuzzExchangeInput_DLV.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!dlvf::FUZZ::exerciseReaders(data, size))
        std::abort();  // a broken invariant is a finding like a crash
    return 0;
}
