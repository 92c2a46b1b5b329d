/*
 * Looks ahead over an item's header and walks inwards through its nested class frames, collecting
 * each head. Each frame begins with its base class's frame right after the head, so reading four
 * fields leaves the stream at the next head. The limit shrinks to each accepted frame, and the
 * stream is put back at the end.
 */
#include "ItemFrameStack_SOUND.h"

#include <algorithm>

#include "IStorage_GP.h"
#include "ItemHeader_SOUND.h"
#include "ItemTypes_SOUND.h"
#include "StreamEnd_SOUND.h"
#include "Stream_GP.h"

namespace ZT::SOUND {

void ItemFrameStack::peek(ZT::GP::Stream& stream, int64_t end)
{
    clear();
    // A storage already in trouble is left as it is: seeking back would clear its error.
    if (!DETAIL::isStreamGood(stream))
        return;
    const int64_t start = DETAIL::getStreamPos(stream);
    const int64_t streamEnd = DETAIL::getStreamEnd(stream);
    int64_t limit = end < 0 ? streamEnd : std::min(end, streamEnd);

    if (limit - start >= int64_t(kItemHeaderSize)) {
        stream.readU64();
        stream.readU32();
        if (stream.readU32() == kItemHeaderMagic) {
            stream.readU32();
            stream.readU32();
            // Built from a value because the default constructor would draw from the thread's
            // generator and shift a seeded sequence.
            ItemUuid uuid(0);
            uuid.read(stream);
            // Item has no base class, so its frame is the innermost one.
            while (DETAIL::isStreamGood(stream) &&
                   (empty() || back().m_uDomainID != kDomainZTSD || back().m_uItemID != eItemIDItem)) {
                const int64_t framePos = DETAIL::getStreamPos(stream);
                if (limit - framePos < int64_t(kFrameHeadSize))
                    break;
                ItemFrame frame;
                frame.m_uFrameSize = stream.readU64();
                frame.m_uDomainID = stream.readU32();
                frame.m_uItemID = stream.readU32();
                frame.m_uFrameVersion = stream.readU32();
                // With the limit at 300 and a frame at 100, a size of 200 is accepted and 201 ends
                // the walk.
                if (frame.m_uFrameSize < kMinFrameSize || frame.m_uFrameSize > uint64_t(limit - framePos))
                    break;
                push_back(frame);
                // A base frame lies inside the frame that encloses it.
                limit = framePos + int64_t(frame.m_uFrameSize);
            }
        }
    }
    stream.getStorage()->seek64(start, ZT::GP::IStorage::eSeekStart);
}

}  // namespace ZT::SOUND
