#pragma once
// Text on the pasteboard: UTF-16 units in native byte order, without a terminator.
#include <string>

#include "ClipBoardFormat_UIA.h"

namespace ZT::UIA {

class TextClipBoardFormat : public RawDataClipBoardFormat {
public:
    TextClipBoardFormat() : RawDataClipBoardFormat(&FormatHandle()) {}
    static const ClipBoardFormatHandle& FormatHandle();

    // UTF-8 in (invalid sequences dropped), UTF-8 out (invalid UTF-16 units dropped).
    void setValue(const std::string& utf8);
    std::string getValue() const;
    const std::u16string& getUnits() const { return m_value; }

    // Stops at the first unit 0; CR LF becomes CR; a leading byte-order mark is dropped.
    bool readRawData(const void* bytes, size_t length) override;
    void writeRawData(void* buffer) const override;
    size_t getRawDataSize() const override { return m_value.size() * 2; }

private:
    std::u16string m_value;
};

}  // namespace ZT::UIA
