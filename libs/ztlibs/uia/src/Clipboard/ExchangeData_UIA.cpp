#include "ExchangeData_UIA.h"

#include "PasteboardItemWriter_LINUX.h"
#include "TextClipBoardFormat_UIA.h"
#include "Utf_GP.h"

namespace ZT::UIA {

namespace {

const std::vector<std::string>& textTypes() {
    static const std::vector<std::string> s_types{WINSYS::kPasteboardTypeUTF16Text, WINSYS::kPasteboardTypeUTF8Text,
                                                  WINSYS::kPasteboardTypePlainText};
    return s_types;
}

// The bytes of the first text type an item has (UTF-16 first), or null; `utf16` says which.
const std::vector<uint8_t>* textBytesOf(const WINSYS::PasteboardItem& item, bool& utf16) {
    utf16 = true;
    if (const auto* d = item.data(WINSYS::kPasteboardTypeUTF16Text)) return d;
    utf16 = false;
    for (const char* t : {WINSYS::kPasteboardTypeUTF8Text, WINSYS::kPasteboardTypePlainText})
        if (const auto* d = item.data(t)) return d;
    return nullptr;
}

// An item read through the string class: its text as UTF-16 bytes, from whichever text type it
// has; empty when it has none.
std::vector<uint8_t> stringOf(const WINSYS::PasteboardItem& item) {
    bool utf16 = false;
    const auto* d = textBytesOf(item, utf16);
    if (!d) return {};
    if (utf16) return *d;
    const std::u16string u = GP::utf_to_utf<char16_t, char, true>::apply(reinterpret_cast<const char*>(d->data()), d->size());
    const auto* b = reinterpret_cast<const uint8_t*>(u.data());
    return std::vector<uint8_t>(b, b + u.size() * 2);
}

// Text read straight from each item's bytes, as reading the units stringOf makes would read
// it: the first item with a character wins, else an item with empty units.
bool readText(const std::vector<WINSYS::PasteboardItem>& items, TextClipBoardFormat& text) {
    for (const auto& item : items) {
        bool utf16 = false;
        const auto* d = textBytesOf(item, utf16);
        if (!d) continue;
        if (utf16) {
            if (!d->empty()) return text.readRawData(d->data(), d->size());
        } else if (text.readUtf8(d->data(), d->size())) {
            return true;
        }
    }
    for (const auto& item : items)
        if (const auto* d = item.data(WINSYS::kPasteboardTypeUTF16Text)) return text.readRawData(d->data(), d->size());
    return false;
}

}  // namespace

ExchangeData::ExchangeData(const ClipBoardFormat& format, bool toClipboard) {
    std::vector<std::vector<uint8_t>> data;
    ClipBoardFormat::IOContext io{&data};
    if (!format.writeToContext(io)) return;
    const std::string& type = format.getHandle().getType();
    if (toClipboard) {
        std::vector<WINSYS::PasteboardItem> items;
        for (auto& bytes : data) {
            WINSYS::PasteboardItem item;
            item.set(type, std::move(bytes));
            items.push_back(std::move(item));
        }
        WINSYS::IPasteboard& board = WINSYS::pasteboardSystem().generalPasteboard();
        if (board.writeItems(std::move(items))) m_pPasteboard = &board;
        return;
    }
    // A drag: one writer per item index, holding the i-th item of each flavour that has one
    // (one format gives one flavour). Types of no known flavour are left out.
    if (flavorFromFormatType(type) == kFlavorOther) return;
    for (auto& bytes : data) {
        COCOA::ZTCocoaPasteboardItemWriter writer;
        writer.assignWritableData(std::move(bytes), type);
        m_draggingItems.push_back(writer.toPasteboardItem());
    }
}

bool ExchangeData::containsFormat(const ClipBoardFormatHandle& handle) const {
    if (!m_pPasteboard) return false;
    if (flavorFromFormatHandle(handle) == kFlavorText) return m_pPasteboard->hasType(textTypes());
    return m_pPasteboard->hasType({handle.getType()});
}

bool ExchangeData::getFormat(ClipBoardFormat& format) const {
    if (!m_pPasteboard || !containsFormat(format.getHandle())) return false;
    const std::string& type = format.getHandle().getType();
    const std::vector<WINSYS::PasteboardItem> items = m_pPasteboard->readItems();
    // Each object's bytes, in the order the classes are asked for them.
    std::vector<std::vector<uint8_t>> objects;
    switch (flavorFromFormatType(type)) {
    case kFlavorText:
        if (auto* text = dynamic_cast<TextClipBoardFormat*>(&format)) return readText(items, *text);
        for (const auto& item : items) {
            std::vector<uint8_t> s = stringOf(item);
            if (!s.empty()) objects.push_back(std::move(s));
        }
        if (objects.empty()) {
            for (const auto& item : items)
                if (const auto* d = item.data(type)) objects.push_back(*d);
        }
        break;
    case kFlavorFileList:
    case kFlavorOwn:
        for (const auto& item : items)
            if (const auto* d = item.data(type)) objects.push_back(*d);
        break;
    default: return false;
    }
    format.reserveItems(objects.size());
    bool any = false;
    for (const auto& bytes : objects) {
        if (format.addItemFromDataBytes(bytes.data(), bytes.size())) {
            any = true;
            if (!format.supportsMultipleItems()) break;
        }
    }
    return any;
}

}  // namespace ZT::UIA
