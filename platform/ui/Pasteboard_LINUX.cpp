/*
 * Keeps typed bytes in pasteboard items, matches drags to destinations by type, and holds the
 * process's current pasteboard system. acceptsDrag widens the destination's types through
 * acceptedTypes before asking the drag. pasteboardSystem falls back to an in-memory system while
 * none is installed.
 */
#include "Pasteboard_LINUX.h"

#include <algorithm>
#include <atomic>

#include "HeadlessPasteboard_LINUX.h"

namespace ZT::WINSYS {

void PasteboardItem::set(const std::string& type, std::vector<uint8_t> bytes) {
    // A type already present keeps its place and only its bytes change, so each name occurs once.
    for (auto& [t, b] : types) {
        if (t == type) {
            b = std::move(bytes);
            return;
        }
    }
    types.emplace_back(type, std::move(bytes));
}

// The pointer leads into types, so adding a type to the item may invalidate it.
const std::vector<uint8_t>* PasteboardItem::data(const std::string& type) const {
    for (const auto& [t, b] : types)
        if (t == type) return &b;
    return nullptr;
}

std::vector<std::string> acceptedTypes(const IDragDestination& destination) {
    std::vector<std::string> types = destination.registeredTypes();
    auto isText = [](const std::string& t) {
        return t == kPasteboardTypeUTF16Text || t == kPasteboardTypeUTF8Text || t == kPasteboardTypePlainText;
    };
    if (std::any_of(types.begin(), types.end(), isText)) {
        // A destination registered for UTF-8 text alone ends up with UTF-8, UTF-16 and plain text,
        // in that order.
        for (const char* t : {kPasteboardTypeUTF16Text, kPasteboardTypeUTF8Text, kPasteboardTypePlainText})
            if (std::find(types.begin(), types.end(), t) == types.end()) types.emplace_back(t);
    }
    return types;
}

bool acceptsDrag(const IDragDestination& destination, IPasteboard& drag) {
    return drag.hasType(acceptedTypes(destination));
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
    // Taken before the exchange, as its resolver is needed afterwards; the outgoing system must
    // therefore still be alive during this call.
    IPasteboardSystem& before = pasteboardSystem();
    IPasteboardSystem* previous = s_pInstalled.exchange(ps, std::memory_order_acq_rel);
    IPasteboardSystem& now = pasteboardSystem();
    if (&now != &before && !now.destinationResolver() && before.destinationResolver())
        now.setDestinationResolver(before.destinationResolver());
    // Null when the default was in use, so passing the result back in restores the earlier choice.
    return previous;
}

}  // namespace ZT::WINSYS
