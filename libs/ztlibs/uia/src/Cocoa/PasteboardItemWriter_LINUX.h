#pragma once
// ZTCocoaPasteboardItemWriter: the data of one dragging item, offered under the types it can
// write. Main thread.
#include <optional>
#include <string>
#include <vector>

#include "Pasteboard_LINUX.h"

namespace ZT::UIA::COCOA {

class ZTCocoaPasteboardItemWriter {
public:
    using Data = std::optional<std::vector<uint8_t>>;

    // File-URL type -> "dataFileURL"; the three text types -> "dataString"; anything else ->
    // "dataInternal", with the type in "typeInternal".
    void assignWritableData(std::vector<uint8_t> data, const std::string& type);
    // File URL, UTF-16 text and the internal type, in that order, for the data held.
    std::vector<std::string> writableTypesForPasteboard() const;
    const Data& findWritableData(const std::string& type) const;
    const Data& pasteboardPropertyListForType(const std::string& type) const { return findWritableData(type); }
    // The item as the pasteboard holds it.
    WINSYS::PasteboardItem toPasteboardItem() const;

    Data dataString;
    Data dataFileURL;
    Data dataInternal;
    std::optional<std::string> typeInternal;
};

}  // namespace ZT::UIA::COCOA
