/*
 * Builds the format's handle on first use and copies the drag token to and from raw pasteboard
 * bytes.
 */
#include "InternalClipBoardFormat_UIA.h"

#include <cstring>

#include "UUID_GP.h"

namespace ZT::UIA {

const ClipBoardFormatHandle& InternalClipBoardFormat::FormatHandle() {
    // The initializer runs once, so later calls return the same random identifier.
    static const ClipBoardFormatHandle s_handle([] {
        GP::UUID id;
        id.generateRandom();
        return std::string(ClipBoardFormatHandle::s_StdFormatPrefix) + "application.internalclipboardformat." +
               id.toString();
    }());
    return s_handle;
}

bool InternalClipBoardFormat::readRawData(const void* bytes, size_t length) {
    // A wrong length leaves any earlier token in place.
    if (length != m_token.size()) return false;
    std::memcpy(m_token.data(), bytes, m_token.size());
    m_bHasToken = true;
    return true;
}

void InternalClipBoardFormat::writeRawData(void* buffer) const { std::memcpy(buffer, m_token.data(), m_token.size()); }

}  // namespace ZT::UIA
