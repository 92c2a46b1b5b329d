/*
 * Keeps the data of one drag item in three slots, for a file URL, text and one other type, and
 * builds a pasteboard item from those that are filled. The list of writable types drives the
 * build, and each type is looked up again to find its bytes.
 */
#include "PasteboardItemWriter_LINUX.h"

namespace ZT::UIA::COCOA {

namespace {
bool isTextType(const std::string& type) {
    return type == WINSYS::kPasteboardTypeUTF16Text || type == WINSYS::kPasteboardTypeUTF8Text ||
           type == WINSYS::kPasteboardTypePlainText;
}
}  // namespace

// Each slot holds one value, so a later assignment replaces the earlier one, even between two
// different text types.
void ZTCocoaPasteboardItemWriter::assignWritableData(std::vector<uint8_t> data, const std::string& type) {
    if (type == WINSYS::kPasteboardTypeFileURL) {
        dataFileURL = std::move(data);
    } else if (isTextType(type)) {
        dataString = std::move(data);
    } else {
        dataInternal = std::move(data);
        typeInternal = type;
    }
}

std::vector<std::string> ZTCocoaPasteboardItemWriter::writableTypesForPasteboard() const {
    std::vector<std::string> types;
    if (dataFileURL) types.emplace_back(WINSYS::kPasteboardTypeFileURL);
    if (dataString) types.emplace_back(WINSYS::kPasteboardTypeUTF16Text);
    if (dataInternal && typeInternal) types.push_back(*typeInternal);
    return types;
}

const ZTCocoaPasteboardItemWriter::Data& ZTCocoaPasteboardItemWriter::findWritableData(const std::string& type) const {
    // The result is a reference, so the miss case needs an empty value that outlives the call.
    static const Data s_none;
    if (type == WINSYS::kPasteboardTypeFileURL) return dataFileURL;
    if (isTextType(type)) return dataString;
    if (typeInternal && type == *typeInternal) return dataInternal;
    return s_none;
}

WINSYS::PasteboardItem ZTCocoaPasteboardItemWriter::toPasteboardItem() const {
    WINSYS::PasteboardItem item;
    for (const auto& type : writableTypesForPasteboard()) {
        const Data& d = findWritableData(type);
        if (d) item.set(type, *d);
    }
    return item;
}

}  // namespace ZT::UIA::COCOA
