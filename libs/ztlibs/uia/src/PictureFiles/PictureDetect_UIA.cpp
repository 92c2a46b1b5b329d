// Reading a picture file of unknown format: PNG, then JPEG, then TGA, each from the same start.
#include "IStorage_GP.h"
#include "Picture_UIA.h"
#include "Stream_GP.h"

namespace ZT::UIA {

bool Picture::readDetect(GP::Stream& stream, eOrientation orientation, bool detectAlpha)
{
    GP::IStorage* storage = stream.getStorage();
    const int64_t start = storage != nullptr ? storage->getPos64() : 0;
    // A failed reader may leave the storage at its end or in the error state; seeking back
    // reopens it for the next attempt.
    auto rewind = [&] {
        if (storage != nullptr)
            storage->seek64(start, GP::IStorage::eSeekStart);
    };
    if (readPNG(stream, orientation, detectAlpha))
        return true;
    rewind();
    if (readJPG(stream, orientation, detectAlpha))
        return true;
    rewind();
    return readTGA(stream, orientation, detectAlpha);
}

}  // namespace ZT::UIA
