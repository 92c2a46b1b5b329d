// InterfaceAU: the render path. Audio thread: never waits, allocates nothing, writes no trace.
#include <cstring>
#include <mutex>

#include "Assertion_GP.h"
#include "IInstrument_AB.h"
#include "InterfaceAU_AB.h"

namespace ZT::AB {

namespace {

// Marks the calling thread real-time for assertions during one render.
struct RealtimeMark {
    // Tying the mark to this object's lifetime covers every way out of Render: the silent early
    // returns, the last return and a thrown OSStatus.
    RealtimeMark() { ZT::GP::Assertion::setThreadAsRealtimeThread(); }
    ~RealtimeMark() { ZT::GP::Assertion::clearRealtimeThread(); }
};

// Points a block at channel buffers for this call, without copying.
void repoint(AudioBlock& block, float* const* channels, uint32_t count, uint32_t frames) {
    // The count is compared before any pointer is stored, so a mismatch leaves the block as it
    // was.
    if (block.getNumChannels() != count) throw OSStatus(kAudioUnitErr_FormatNotSupported);
    block.wrapBuffers(channels, frames);  // also clears the channel states and the map
}

}  // namespace

// Zeroes whatever PrepareBuffer returns for each output bus. It reads none of the audio blocks, so
// Render can use it without holding m_lock.
void InterfaceAU::outputSilence(UInt32 frames) {
    for (UInt32 i = 0; i < Outputs().GetNumberOfElements(); ++i)
        AUBufferList::ZeroBuffer(GetOutput(i)->PrepareBuffer(frames));
}

// Returns true only if onCPUOverload did, and Render then puts out silence. A single block at or
// over the threshold passes, the second in a row starts the countdown, and a block below it resets
// the run but not the countdown.
bool InterfaceAU::overloadGuardStops(UInt32 frames) {
    if (!m_bOverloadWatchdog) return false;
    if (m_fOverloadThreshold > m_fSmoothedLoad) {
        m_iOverloadBlocks = 0;
        return false;
    }
    if (++m_iOverloadBlocks < 2) return false;
    m_iFramesToOverloadCheck -= int32_t(frames);
    if (m_iFramesToOverloadCheck > 0) return false;
    // The countdown is one second of frames at the host rate. At 48000 Hz with 512-frame blocks,
    // the 94th further overloaded block asks again, since 93 blocks make only 47616 frames.
    m_iFramesToOverloadCheck = int32_t(m_iHostRate);
    if (m_pInstrument->onCPUOverload()) {
        ++m_iOverloadCount;
        m_fSmoothedLoad = 0.f;
        m_iFramesToOverloadCheck = 0;
        return true;
    }
    // After a refusal any peak is dropped, but a load equal to the threshold still counts as
    // overload until a lower one is measured.
    m_fSmoothedLoad = m_fOverloadThreshold;
    return false;
}

OSStatus InterfaceAU::Render(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& inTimeStamp,
                             UInt32 inNumberFrames) {
    RealtimeMark mark;
    const UInt32 frames = inNumberFrames;
    if (!InterfaceBase::isAudioRunning() || !m_pInstrument || !m_pCurrentHostInputs || !m_pCurrentHostOutputs) {
        outputSilence(frames);
        return noErr;
    }
    if (overloadGuardStops(frames)) {
        outputSilence(frames);
        return noErr;
    }
    // Reset and the rebuilding of the bus blocks also hold m_lock. Waiting here would stall the
    // audio thread, so a busy lock costs one silent block instead.
    std::unique_lock<std::recursive_mutex> lock(m_lock, std::try_to_lock);
    if (!lock.owns_lock()) {
        outputSilence(frames);
        return noErr;
    }
    const float* silence = GetSilenceBuffer();
    if (!silence) throw OSStatus(kAudioUnitErr_Uninitialized);
    AudioBlockArray& ins = *m_pCurrentHostInputs;
    AudioBlockArray& outs = *m_pCurrentHostOutputs;
    // Blocks and buses are paired by index below, so each bus needs its block before ins[bus] or
    // outs[bus] is used.
    if (ins.size() != Inputs().GetNumberOfElements() || outs.size() != Outputs().GetNumberOfElements())
        throw OSStatus(kAudioUnitErr_InvalidElement);

    float* channels[ConstAudioBlock::kMaxChannels];

    // Inputs. A bus without a source, or whose pull fails, reads zeros and is marked silent;
    // so is any channel the host leaves without (long enough) data.
    const float* inputData[2 * ConstAudioBlock::kMaxChannels];
    uint32_t inputCount = 0;
    for (UInt32 bus = 0; bus < Inputs().GetNumberOfElements(); ++bus) {
        AUInputElement* input = GetInput(bus);
        const uint32_t n = input->NumberChannels();
        if (n > ConstAudioBlock::kMaxChannels) throw OSStatus(kAudioUnitErr_FormatNotSupported);
        bool pulled = false;
        if (input->IsActive()) {
            AudioUnitRenderActionFlags flags = 0;
            pulled = input->PullInput(flags, inTimeStamp, bus, frames) == noErr;
        }
        const AudioBufferList* abl = pulled ? &input->GetBufferList() : nullptr;
        AudioBlock& block = *ins[bus];
        ConstAudioBlock::tDisconnected silent = block.getDisconnected();
        for (uint32_t c = 0; c < n; ++c) {
            const bool has = abl && c < abl->mNumberBuffers && abl->mBuffers[c].mData &&
                             abl->mBuffers[c].mDataByteSize >= frames * sizeof(float);
            // The cast only fits the array's type: a write through this pointer would spoil the
            // zeros for all channels that share them.
            channels[c] = has ? static_cast<float*>(abl->mBuffers[c].mData) : const_cast<float*>(silence);
            silent[c] = !has;
            if (has && inputCount < 2 * ConstAudioBlock::kMaxChannels) inputData[inputCount++] = channels[c];
        }
        repoint(block, channels, n, frames);
        // Must follow repoint, which clears the channel states and would wipe these marks.
        block.setDisconnected(silent);
    }
    ins.m_iFrames = ins.m_iAllocatedFrames = frames;
    ins.m_iAdvanced = 0;

    // Outputs: the host's buffers or the buses' own. Channels the instrument leaves unwritten
    // read zeros; a buffer the host shares with an input keeps the input.
    for (UInt32 bus = 0; bus < Outputs().GetNumberOfElements(); ++bus) {
        AudioBufferList& abl = GetOutput(bus)->PrepareBuffer(frames);
        const uint32_t n = abl.mNumberBuffers;
        if (n > ConstAudioBlock::kMaxChannels) throw OSStatus(kAudioUnitErr_FormatNotSupported);
        for (uint32_t c = 0; c < n; ++c) {
            channels[c] = static_cast<float*>(abl.mBuffers[c].mData);
            bool shared = false;
            for (uint32_t k = 0; k < inputCount && !shared; ++k) shared = inputData[k] == channels[c];
            // The instrument has not read its inputs yet, so clearing a buffer used for both
            // directions would erase them.
            if (!shared && channels[c]) std::memset(channels[c], 0, frames * sizeof(float));
        }
        repoint(*outs[bus], channels, n, frames);
    }
    outs.m_iFrames = outs.m_iAllocatedFrames = frames;
    outs.m_iAdvanced = 0;

    // Transport, then the block.
    TimeInfo info;
    getInterfaceTimeInfo(info);
    if (SyncedClock* clock = getClock()) {
        // Syncing comes first, so that events are created against this block's transport and not
        // the last one's.
        clock->syncTo(info, frames, false);
        clock->createEvents(m_inputEvents, m_iEventFeatureMask);
    }
    prepareProcessAudio(frames);
    processAudio();

    // Silence marks.
    for (AudioBlock* block : outs.m_blocks) {
        if (!block->getChannels()) continue;
        block->setFrames(frames);
        // A channel marked disconnected may still hold the input that the output loop spared;
        // zeroing it keeps that input from sounding through.
        for (uint32_t c = 0; c < block->getNumChannels(); ++c)
            if (block->isChannelDisconnected(c) && block->getChannel(c)) block->zeroChannel(c);
    }
    (void)ioActionFlags;
    return noErr;
}

}  // namespace ZT::AB
