#pragma once
// What a text-editing control offers to input methods. Positions are byte offsets into the
// control's UTF-8 text; a range with start -1 and length 0 is no range.
#include <cstdint>

#include "Rect_GP.h"

namespace ZT::UIA {

class TextInputBase {
public:
    struct tRange {
        int32_t start = -1;
        int64_t length = 0;
        bool operator==(const tRange&) const = default;
    };

    virtual ~TextInputBase() = default;
    virtual void setSelectedRange(const tRange& range) = 0;
    virtual tRange getSelectedRange() = 0;
    virtual void selectAll() = 0;
    // Screen rectangle of the text in range (layer coordinates).
    virtual GP::Rect screenRectForRange(const tRange& range) = 0;
    virtual void setMarkedRange(const tRange& range) = 0;
    virtual tRange getMarkedRange() = 0;
};

}  // namespace ZT::UIA
