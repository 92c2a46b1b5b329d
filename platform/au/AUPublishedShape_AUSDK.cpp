#include "AUPublishedShape_AUSDK.h"

#include <algorithm>
#include <cstring>

// Words of a copy: 0 the maximum slice and the global element count, 1 the input and the output
// bus counts, 2 the group element count, then the input buses' formats and the output buses'.
namespace {
uint64_t pair(UInt32 low, UInt32 high) { return uint64_t(low) | uint64_t(high) << 32; }
UInt32 low(uint64_t w) { return UInt32(w); }
UInt32 high(uint64_t w) { return UInt32(w >> 32); }
}  // namespace

AUPublishedShape::Copies::Copies(size_t words) : capacity(words) {
    for (auto& copy : this->words) {
        copy = std::make_unique<std::atomic<uint64_t>[]>(words);
        for (size_t i = 0; i < words; ++i) copy[i].store(0, std::memory_order_relaxed);
    }
}

AUPublishedShape::AUPublishedShape() { publish(Shape{}); }

void AUPublishedShape::store(std::atomic<uint64_t>* words, const std::vector<uint64_t>& values) {
    for (size_t i = 0; i < values.size(); ++i) words[i].store(values[i], std::memory_order_relaxed);
}

void AUPublishedShape::publish(const Shape& shape) {
    std::vector<uint64_t> values{pair(shape.maxFramesPerSlice, shape.globalElements),
                                 pair(UInt32(shape.inputs.size()), UInt32(shape.outputs.size())),
                                 pair(shape.groupElements, 0)};
    for (const auto* buses : {&shape.inputs, &shape.outputs}) {
        for (const AudioStreamBasicDescription& f : *buses) {
            uint64_t w[kFormatWords];
            std::memcpy(w, &f, sizeof w);
            values.insert(values.end(), w, w + kFormatWords);
        }
    }
    const std::lock_guard<std::mutex> guard(m_writerLock);
    Copies* copies = m_pCopies.load(std::memory_order_relaxed);
    if (!copies || copies->capacity < values.size()) {
        // A new storage, filled whole before any reader can see it; counted as a publication so
        // that a read of the old one that overlaps later ones is read again.
        auto grown = std::make_unique<Copies>(std::max(values.size(), copies ? 2 * copies->capacity : values.size()));
        store(grown->words[0].get(), values);
        store(grown->words[1].get(), values);
        m_pCopies.store(grown.get(), std::memory_order_release);
        m_allCopies.push_back(std::move(grown));
        m_iVersion.fetch_add(2, std::memory_order_release);
        return;
    }
    const uint64_t version = m_iVersion.fetch_add(1, std::memory_order_relaxed);
    // The bump is seen by any read that sees one of the stores below.
    std::atomic_thread_fence(std::memory_order_release);
    store(copies->words[(version / 2 + 1) % 2].get(), values);
    m_iVersion.fetch_add(1, std::memory_order_release);
}

template <class Read>
void AUPublishedShape::readWhole(Read&& read) const {
    for (;;) {
        const uint64_t version = m_iVersion.load(std::memory_order_acquire);
        const Copies* copies = m_pCopies.load(std::memory_order_acquire);
        read(copies->words[(version / 2) % 2].get(), copies->capacity);
        std::atomic_thread_fence(std::memory_order_acquire);
        // The copy read is filled again only by the second publication after the one it holds,
        // whose start bumps the version past (version rounded down to even) + 2.
        if (m_iVersion.load(std::memory_order_relaxed) <= (version & ~uint64_t(1)) + 2) return;
    }
}

UInt32 AUPublishedShape::maxFramesPerSlice() const {
    UInt32 frames = 0;
    readWhole([&](const std::atomic<uint64_t>* w, size_t) { frames = low(w[0].load(std::memory_order_relaxed)); });
    return frames;
}

bool AUPublishedShape::elementCount(AudioUnitScope scope, UInt32& outCount) const {
    switch (scope) {
        case kAudioUnitScope_Global:
            readWhole([&](const std::atomic<uint64_t>* w, size_t) { outCount = high(w[0].load(std::memory_order_relaxed)); });
            return true;
        case kAudioUnitScope_Input:
        case kAudioUnitScope_Output: {
            const bool input = scope == kAudioUnitScope_Input;
            readWhole([&](const std::atomic<uint64_t>* w, size_t) {
                const uint64_t counts = w[1].load(std::memory_order_relaxed);
                outCount = input ? low(counts) : high(counts);
            });
            return true;
        }
        case kAudioUnitScope_Group:
            readWhole([&](const std::atomic<uint64_t>* w, size_t) { outCount = low(w[2].load(std::memory_order_relaxed)); });
            return true;
        default: return false;
    }
}

OSStatus AUPublishedShape::streamFormat(AudioUnitScope scope, AudioUnitElement element,
                                        AudioStreamBasicDescription& outFormat) const {
    if (scope != kAudioUnitScope_Input && scope != kAudioUnitScope_Output) return kAudioUnitErr_InvalidScope;
    const bool input = scope == kAudioUnitScope_Input;
    OSStatus status = noErr;
    readWhole([&](const std::atomic<uint64_t>* w, size_t capacity) {
        const uint64_t counts = w[1].load(std::memory_order_relaxed);
        const UInt32 count = input ? low(counts) : high(counts);
        status = element < count ? noErr : OSStatus(kAudioUnitErr_InvalidElement);
        if (status != noErr) return;
        const size_t first = kHeaderWords + (size_t(input ? 0 : low(counts)) + element) * kFormatWords;
        // Counts torn by a publication under way may point past the storage: such a read is
        // read again.
        if (first + kFormatWords > capacity) return;
        uint64_t f[kFormatWords];
        for (size_t i = 0; i < kFormatWords; ++i) f[i] = w[first + i].load(std::memory_order_relaxed);
        std::memcpy(&outFormat, f, sizeof f);
    });
    return status;
}
