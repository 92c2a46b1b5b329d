/*
 * Serialises a one-block format as exactly one item; an empty value still adds an empty item,
 * without calling writeRawData.
 */
#include "ClipBoardFormat_UIA.h"

namespace ZT::UIA {

bool RawDataClipBoardFormat::writeToContext(IOContext& context) const {
    if (!context.items) return false;
    std::vector<uint8_t> item(getRawDataSize());
    if (!item.empty()) writeRawData(item.data());
    context.items->push_back(std::move(item));
    return true;
}

}  // namespace ZT::UIA
