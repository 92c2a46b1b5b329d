#include "AudioToolbox_COREAUDIO.h"

#include <atomic>

namespace {
// A ring of the latest notifications. Writers claim a slot with one atomic increment; a reader
// racing a writer may see a half-written slot, which only tests read, after the writers stop.
AudioUnitEvent s_ring[ZT::MACOS::AudioToolbox::kRecordCapacity];
std::atomic<uint64_t> s_iWritten{0};
std::atomic<uint64_t> s_iClearedAt{0};

void record(const AudioUnitEvent& e) {
    const uint64_t n = s_iWritten.fetch_add(1, std::memory_order_acq_rel);
    s_ring[n % ZT::MACOS::AudioToolbox::kRecordCapacity] = e;
}
}  // namespace

OSStatus AUEventListenerNotify(AUEventListenerRef, void*, const AudioUnitEvent* inEvent) {
    if (!inEvent) return kAudio_ParamError;
    record(*inEvent);
    return noErr;
}

OSStatus AUParameterListenerNotify(AUParameterListenerRef, void*, const AudioUnitParameter* inParameter) {
    if (!inParameter) return kAudio_ParamError;
    AudioUnitEvent e{};
    e.mEventType = kAudioUnitEvent_ParameterValueChange;
    e.mArgument.mParameter = *inParameter;
    record(e);
    return noErr;
}

namespace ZT::MACOS::AudioToolbox {

std::vector<AudioUnitEvent> recordedNotifications() {
    const uint64_t end = s_iWritten.load(std::memory_order_acquire);
    uint64_t begin = s_iClearedAt.load(std::memory_order_acquire);
    if (end - begin > kRecordCapacity) begin = end - kRecordCapacity;
    std::vector<AudioUnitEvent> out;
    for (uint64_t i = begin; i < end; ++i) out.push_back(s_ring[i % kRecordCapacity]);
    return out;
}

void clearRecordedNotifications() { s_iClearedAt.store(s_iWritten.load(std::memory_order_acquire)); }

}  // namespace ZT::MACOS::AudioToolbox
