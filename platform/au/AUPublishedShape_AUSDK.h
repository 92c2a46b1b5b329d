#pragma once
// What a render itself uses of a unit's shape: the maximum slice, the element count of each scope
// and the stream format of every bus, published for reads from any thread without the unit's
// lock. A read never waits and never allocates, and sees one publication whole (a format and its
// rate, a count and the formats it counts, are never torn): two copies take turns, a writer
// fills the copy readers are not directed to and then turns them to it, and a read that overlapped
// a second publication (the copy it read filled again) reads once more. Writers take turns on a
// lock of their own. The storage only grows; a grown one keeps the smaller ones for the life of
// the object, as a reader may still be reading one.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "AUComponent_COREAUDIO.h"

class AUPublishedShape {
public:
    struct Shape {
        UInt32 maxFramesPerSlice = 0;
        UInt32 globalElements = 0;
        UInt32 groupElements = 0;
        std::vector<AudioStreamBasicDescription> inputs;
        std::vector<AudioStreamBasicDescription> outputs;
    };

    AUPublishedShape();
    AUPublishedShape(const AUPublishedShape&) = delete;
    AUPublishedShape& operator=(const AUPublishedShape&) = delete;

    // Any thread but a rendering one (it may allocate and wait for another writer).
    void publish(const Shape& shape);

    // Any thread, without waiting.
    UInt32 maxFramesPerSlice() const;
    // False for a scope other than global, input, output and group.
    bool elementCount(AudioUnitScope scope, UInt32& outCount) const;
    // kAudioUnitErr_InvalidScope outside input and output, kAudioUnitErr_InvalidElement for a
    // bus that is not there.
    OSStatus streamFormat(AudioUnitScope scope, AudioUnitElement element, AudioStreamBasicDescription& outFormat) const;

private:
    static constexpr size_t kHeaderWords = 3;
    static constexpr size_t kFormatWords = sizeof(AudioStreamBasicDescription) / sizeof(uint64_t);
    static_assert(sizeof(AudioStreamBasicDescription) % sizeof(uint64_t) == 0);

    // Two copies of `capacity` words each.
    struct Copies {
        explicit Copies(size_t words);
        size_t capacity;
        std::unique_ptr<std::atomic<uint64_t>[]> words[2];
    };

    // Runs read(words, capacity) on the copy readers are directed to until it saw one whole
    // publication; read must only load and must stay within capacity.
    template <class Read>
    void readWhole(Read&& read) const;
    static void store(std::atomic<uint64_t>* words, const std::vector<uint64_t>& values);

    // Bumped once as a writer starts filling a copy and once as it turns readers to it: the copy
    // readers are directed to is (version / 2) % 2.
    std::atomic<uint64_t> m_iVersion{0};
    std::atomic<Copies*> m_pCopies{nullptr};
    std::mutex m_writerLock;
    std::vector<std::unique_ptr<Copies>> m_allCopies;  // the current one last
};
