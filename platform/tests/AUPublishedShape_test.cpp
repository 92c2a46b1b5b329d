/*
 * Checks an object that takes a whole shape in one publish() call and then answers element counts,
 * stream formats and the maximum slice from it. The helpers build shapes whose numbers give away
 * which publication, scope and bus an answer came from. One test publishes and asks on a single
 * thread. The other keeps publishing while a second thread reads, and counts the answers that fit
 * neither kind of published shape.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "AUPublishedShape_AUSDK.h"

namespace {

// Bytes per frame stay 4, one 32-bit sample, whatever the channel count.
AudioStreamBasicDescription format(double rate, UInt32 channels) {
    AudioStreamBasicDescription f{};
    f.mSampleRate = rate;
    f.mFormatID = kAudioFormatLinearPCM;
    f.mBytesPerPacket = f.mBytesPerFrame = 4;
    f.mFramesPerPacket = 1;
    f.mChannelsPerFrame = channels;
    f.mBitsPerChannel = 32;
    return f;
}

// The outputs get rate + 1 and rate + 2, so an answer from the wrong scope or output bus shows:
// 96000 gives 96001 on output 0 and 96002 on output 1.
AUPublishedShape::Shape shape(UInt32 maxFrames, UInt32 inputs, double rate, UInt32 channels) {
    AUPublishedShape::Shape s;
    s.maxFramesPerSlice = maxFrames;
    s.globalElements = 1;
    s.groupElements = 3;
    s.inputs.assign(inputs, format(rate, channels));
    s.outputs = {format(rate + 1, channels), format(rate + 2, channels)};
    return s;
}

}  // namespace

TEST(AUPublishedShape, AnswersWhatWasPublishedLast) {
    AUPublishedShape published;
    published.publish(shape(512, 2, 44100, 2));
    published.publish(shape(4096, 3, 96000, 1));
    EXPECT_EQ(published.maxFramesPerSlice(), 4096u);
    const struct {
        AudioUnitScope scope;
        bool known;
        UInt32 count;
    } counts[] = {{kAudioUnitScope_Global, true, 1},
                  {kAudioUnitScope_Input, true, 3},
                  {kAudioUnitScope_Output, true, 2},
                  {kAudioUnitScope_Group, true, 3},
                  {7, false, 0}};
    for (const auto& c : counts) {
        // 99 is none of the expected counts, so a call that returns true without setting n fails.
        UInt32 n = 99;
        EXPECT_EQ(published.elementCount(c.scope, n), c.known) << c.scope;
        if (c.known) {
            EXPECT_EQ(n, c.count) << c.scope;
        }
    }
    // Three inputs make bus 2 the last valid one and bus 3 an invalid element. The global scope
    // has an element but no stream format, so there the scope itself is refused.
    const struct {
        AudioUnitScope scope;
        AudioUnitElement bus;
        OSStatus status;
        double rate;
    } formats[] = {{kAudioUnitScope_Input, 0, noErr, 96000},
                   {kAudioUnitScope_Input, 2, noErr, 96000},
                   {kAudioUnitScope_Input, 3, kAudioUnitErr_InvalidElement, 0},
                   {kAudioUnitScope_Output, 1, noErr, 96002},
                   {kAudioUnitScope_Output, 2, kAudioUnitErr_InvalidElement, 0},
                   {kAudioUnitScope_Global, 0, kAudioUnitErr_InvalidScope, 0}};
    for (const auto& c : formats) {
        AudioStreamBasicDescription f{};
        EXPECT_EQ(published.streamFormat(c.scope, c.bus, f), c.status) << c.scope << " " << c.bus;
        if (c.status == noErr) {
            EXPECT_EQ(f.mSampleRate, c.rate);
            EXPECT_EQ(f.mChannelsPerFrame, 1u);
            EXPECT_EQ(f.mBytesPerFrame, 4u);
        }
    }
}

// A writer publishing shapes that differ in every field, the bus count growing and shrinking (the
// storage grows on the way), while a reader reads a bus's format, the bus count and the maximum
// slice: every format read is one that was published whole (its rate with its channel count),
// never a mix of two.
TEST(AUPublishedShape, AReadDuringPublicationsSeesOnePublicationWhole) {
    AUPublishedShape published;
    // Published before the reader starts, so input bus 0 exists from its first read and an error
    // counts as torn.
    published.publish(shape(512, 1, 44100, 2));
    std::atomic<bool> done{false};
    // Plain integers are enough: only the reader changes them, and they are read here after
    // join().
    long reads = 0, torn = 0;
    std::thread reader([&] {
        while (!done) {
            AudioStreamBasicDescription f{};
            if (published.streamFormat(kAudioUnitScope_Input, 0, f) != noErr) ++torn;
            const bool a = f.mSampleRate == 44100 && f.mChannelsPerFrame == 2;
            const bool b = f.mSampleRate == 96000 && f.mChannelsPerFrame == 1;
            if (!a && !b) ++torn;
            // This is a separate call and may see a later publication than the format did, so it
            // is not matched with a or b.
            const UInt32 frames = published.maxFramesPerSlice();
            if (frames != 512 && frames != 4096) ++torn;
            ++reads;
        }
    });
    for (int i = 0; i < 20000; ++i) {
        const bool b = i % 2 != 0;
        // Both counts start at 1, so bus 0 never vanishes. For example, i = 39 publishes 40 inputs
        // and i = 40 publishes 6.
        published.publish(b ? shape(4096, 1 + i % 40, 96000, 1) : shape(512, 1 + i % 7, 44100, 2));
    }
    done = true;
    reader.join();
    EXPECT_GT(reads, 0);
    EXPECT_EQ(torn, 0);
}
