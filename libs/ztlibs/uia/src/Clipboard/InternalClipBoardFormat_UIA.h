#pragma once
// The in-process drag format. Its pasteboard type is private to this loaded module (prefix,
// "application.internalclipboardformat." and an identifier made when the module loads). Its
// bytes are a 16-byte token made for each drag, never an address: the drag-and-drop manager
// keeps the dragged object and its source window with the token, and anything that does not
// match the live token exactly reads as no object.
#include <array>

#include "ClipBoardFormat_UIA.h"

namespace ZT::UIA {

class InternalClipBoardFormat : public RawDataClipBoardFormat {
public:
    using Token = std::array<uint8_t, 16>;

    InternalClipBoardFormat() : RawDataClipBoardFormat(&FormatHandle()) {}
    static const ClipBoardFormatHandle& FormatHandle();

    void setToken(const Token& token) {
        m_token = token;
        m_bHasToken = true;
    }
    bool hasToken() const { return m_bHasToken; }
    const Token& getToken() const { return m_token; }

    // Exactly 16 bytes, or nothing is taken.
    bool readRawData(const void* bytes, size_t length) override;
    void writeRawData(void* buffer) const override;
    size_t getRawDataSize() const override { return 16; }

private:
    Token m_token{};
    bool m_bHasToken = false;
};

}  // namespace ZT::UIA
