#include "Pasteboard_LINUX.h"

#include <atomic>

#include "HeadlessPasteboard_LINUX.h"

namespace ZT::WINSYS {

void PasteboardItem::set(const std::string& type, std::vector<uint8_t> bytes) {
    for (auto& [t, b] : types) {
        if (t == type) {
            b = std::move(bytes);
            return;
        }
    }
    types.emplace_back(type, std::move(bytes));
}

const std::vector<uint8_t>* PasteboardItem::data(const std::string& type) const {
    for (const auto& [t, b] : types)
        if (t == type) return &b;
    return nullptr;
}

namespace {
std::atomic<IPasteboardSystem*> s_pInstalled{nullptr};

IPasteboardSystem& defaultPasteboardSystem() {
    // A process without a display connection: an in-memory clipboard, no drags.
    static HeadlessPasteboardSystem s_default(false);
    return s_default;
}
}  // namespace

IPasteboardSystem& pasteboardSystem() {
    IPasteboardSystem* ps = s_pInstalled.load(std::memory_order_acquire);
    return ps ? *ps : defaultPasteboardSystem();
}

IPasteboardSystem* installPasteboardSystem(IPasteboardSystem* ps) {
    return s_pInstalled.exchange(ps, std::memory_order_acq_rel);
}

}  // namespace ZT::WINSYS
