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
    std::string getValue() const&;
    std::string getValue() &&;
    const std::u16string& getUnits() const;

    // Stops at the first unit 0; CR LF becomes CR; a leading byte-order mark is dropped.
    bool readRawData(const void* bytes, size_t length) override;
    void writeRawData(void* buffer) const override;
    size_t getRawDataSize() const override { return getUnits().size() * 2; }

    // The value that reading the units of this UTF-8 text would give, without making them
    // (invalid sequences dropped first). False, and nothing read, when the text holds no
    // character.
    bool readUtf8(const void* bytes, size_t length);

private:
    // Text read as UTF-8 is kept as UTF-8 until its units are asked for: a long paste need not
    // go to UTF-16 and back.
    mutable std::u16string m_value;
    std::string m_utf8;
    mutable bool m_bUnitsStale = false;
};

}  // namespace ZT::UIA
