/*
 * Copies and pastes through a temporary ExchangeData; a null pasteboard after the writing
 * constructor means the format or the pasteboard refused.
 */
#include "ClipBoard_UIA.h"

#include "ExchangeData_UIA.h"

namespace ZT::UIA {

bool ClipBoard::setFormat(const ClipBoardFormat& format) { return ExchangeData(format, true).getPasteboard() != nullptr; }

bool ClipBoard::getFormat(ClipBoardFormat& format) {
    ExchangeData::IOContext io{&WINSYS::pasteboardSystem().generalPasteboard()};
    return ExchangeData(io).getFormat(format);
}

}  // namespace ZT::UIA
