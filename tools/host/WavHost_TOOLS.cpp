/*
 * Drives an effect from outside: makes one through the older "main" entry point, reads and sets
 * its parameters, programs and chunks, and runs a WAV file through it block by block. Everything
 * goes through the effect's own function pointers, so these functions work on any opened effect,
 * whichever entry made it. Effects made here are not in the PluginHost's list, so they have to be
 * closed with closeEffect before that host unloads the module.
 */
#include "WavHost_TOOLS.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "PluginHost_TOOLS.h"

namespace ZT::TOOLS {

namespace {
constexpr size_t kText = 256;

VstIntPtr call(AEffect* e, VstInt32 op, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.f) {
    return e->dispatcher(e, op, index, value, ptr, opt);
}

// The buffer starts zeroed, so an opcode the plug-in ignores gives an empty string, and the last
// byte is forced to zero in case the text fills it.
std::string text(AEffect* e, VstInt32 op, VstInt32 index) {
    char buf[kText] = {};
    call(e, op, index, 0, buf);
    buf[kText - 1] = 0;
    return buf;
}

// unique_ptr does not call its deleter on null, so a failed sf_open needs no special case.
struct SndFileCloser {
    void operator()(SNDFILE* f) const { sf_close(f); }
};
using SndFile = std::unique_ptr<SNDFILE, SndFileCloser>;

// The callback gets no context, so the rate and block size it answers are shared by all effects
// made through the legacy entry: the latest creation sets them for all.
float s_fLegacyRate = 44100.f;
int32_t s_iLegacyBlock = 512;

VstIntPtr legacyCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float) {
    auto copy = [ptr](const char* t, size_t cap) {
        if (ptr) std::strncpy(static_cast<char*>(ptr), t, cap - 1), static_cast<char*>(ptr)[cap - 1] = 0;
        return VstIntPtr(1);
    };
    switch (opcode) {
        case audioMasterVersion: return kVstVersion;
        case audioMasterGetSampleRate: return VstIntPtr(s_fLegacyRate);
        case audioMasterGetBlockSize: return s_iLegacyBlock;
        case audioMasterGetVendorString: return copy("Velmora Audioworks", kVstMaxVendorStrLen);
        case audioMasterGetProductString: return copy("ZTHOST", kVstMaxProductStrLen);
        case audioMasterGetVendorVersion: return 1;
        default: return 0;
    }
}
}  // namespace

AEffect* createInstanceFromLegacyEntry(PluginHost& host, float sampleRate, int32_t blockSize) {
    auto entry = reinterpret_cast<VstPluginMainProc>(host.findSymbol("main"));
    if (!entry) return nullptr;
    // Stored before the entry point is called, because the plug-in may ask for them while it
    // constructs itself.
    s_fLegacyRate = sampleRate;
    s_iLegacyBlock = blockSize;
    AEffect* e = entry(&legacyCallback);
    if (!e || e->magic != kEffectMagic) return nullptr;
    call(e, effOpen);
    call(e, effSetSampleRate, 0, 0, nullptr, sampleRate);
    call(e, effSetBlockSize, 0, blockSize);
    return e;
}

// processWavFile suspends after its run: a second suspend would be one without a resume.
void closeEffect(AEffect* e) {
    // Meant for effects the PluginHost does not list: one from its createInstance would stay in
    // the list and be sent effClose again.
    if (e) call(e, effClose);
}

std::vector<ParameterText> listParameters(AEffect* e) {
    std::vector<ParameterText> out;
    if (!e) return out;
    for (VstInt32 i = 0; i < e->numParams; ++i) {
        ParameterText p;
        p.index = i;
        p.name = text(e, effGetParamName, i);
        p.display = text(e, effGetParamDisplay, i);
        p.label = text(e, effGetParamLabel, i);
        p.value = e->getParameter(e, i);
        out.push_back(std::move(p));
    }
    return out;
}

std::vector<std::string> listPrograms(AEffect* e) {
    std::vector<std::string> out;
    if (!e) return out;
    for (VstInt32 i = 0; i < e->numPrograms; ++i) out.push_back(text(e, effGetProgramNameIndexed, i));
    return out;
}

bool setParameter(AEffect* e, int32_t index, float value) {
    // The range test is written as a negation so that NaN, which fails both comparisons, is
    // refused too.
    if (!e || index < 0 || index >= e->numParams || !(value >= 0.f && value <= 1.f)) return false;
    e->setParameter(e, index, value);
    return true;
}

std::vector<uint8_t> getChunk(AEffect* e, bool isPreset) {
    if (!e || !(e->flags & effFlagsProgramChunks)) return {};
    void* data = nullptr;
    const VstIntPtr n = call(e, effGetChunk, isPreset ? 1 : 0, 0, &data);
    if (n <= 0 || !data) return {};
    // The plug-in owns the memory behind data, so the bytes are copied out before any further call
    // to it can change them.
    const auto* p = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(p, p + n);
}

bool setChunk(AEffect* e, std::vector<uint8_t> data, bool isPreset) {
    if (!e || data.empty()) return false;
    // The vector was taken by value, so the plug-in gets a writable buffer that is separate from
    // the caller's and ends with this call.
    return call(e, effSetChunk, isPreset ? 1 : 0, VstIntPtr(data.size()), data.data()) > 0;
}

bool processWavFile(AEffect* e, const std::string& inPath, const std::string& outPath, int32_t blockSize,
                    ProcessStats& stats, std::string& error) {
    // Cleared first, so a run that fails early reports zeros rather than the figures of the run
    // before.
    stats = ProcessStats{};
    if (!e || blockSize <= 0 || blockSize > 65536) {
        error = "no effect or a block size outside 1..65536";
        return false;
    }
    SF_INFO inInfo{};
    SndFile in(sf_open(inPath.c_str(), SFM_READ, &inInfo));
    if (!in) {
        error = "cannot read " + inPath + ": " + sf_strerror(nullptr);
        return false;
    }
    if (inInfo.channels <= 0 || inInfo.samplerate <= 0) {
        error = "no audio in " + inPath;
        return false;
    }
    const int ins = std::max(0, e->numInputs), outs = std::max(0, e->numOutputs);
    SF_INFO outInfo{};
    outInfo.samplerate = inInfo.samplerate;
    // A file needs at least one channel: an effect without outputs writes a silent mono file as
    // long as the input.
    outInfo.channels = std::max(1, outs);
    outInfo.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SndFile out(sf_open(outPath.c_str(), SFM_WRITE, &outInfo));
    if (!out) {
        error = "cannot write " + outPath + ": " + sf_strerror(nullptr);
        return false;
    }
    // The peak chunk holds the time of writing: without it the same audio makes the same file.
    sf_command(out.get(), SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);

    const size_t n = size_t(blockSize);
    std::vector<float> interleavedIn(n * size_t(inInfo.channels)), interleavedOut(n * size_t(outInfo.channels));
    std::vector<std::vector<float>> inBufs(static_cast<size_t>(ins), std::vector<float>(n));
    std::vector<std::vector<float>> outBufs(static_cast<size_t>(outs), std::vector<float>(n));
    std::vector<float*> inPtrs, outPtrs;
    for (auto& b : inBufs) inPtrs.push_back(b.data());
    for (auto& b : outBufs) outPtrs.push_back(b.data());

    // Rate and block size are set while the effect is still suspended, before effMainsChanged
    // turns it on. The rate comes from the file and replaces what was set at creation.
    call(e, effSetSampleRate, 0, 0, nullptr, float(inInfo.samplerate));
    call(e, effSetBlockSize, 0, blockSize);
    call(e, effMainsChanged, 0, 1);
    call(e, effStartProcess);
    for (;;) {
        // Returns frames, not samples, and fewer than n at the end: 1200 frames in blocks of 512
        // come as 512, 512 and 176, which makes 3 blocks.
        const sf_count_t got = sf_readf_float(in.get(), interleavedIn.data(), sf_count_t(n));
        if (got <= 0) break;
        for (int c = 0; c < ins; ++c) {
            float* dst = inBufs[size_t(c)].data();
            // A mono file feeds every input. Otherwise input c takes channel c, and inputs beyond
            // the file's channels get silence: with a stereo file and four inputs, the last two
            // are zero. Frames past got are zeroed too, so no samples of the previous block
            // remain.
            const int src = inInfo.channels == 1 ? 0 : c;
            for (size_t i = 0; i < n; ++i)
                dst[i] = src < inInfo.channels && sf_count_t(i) < got ? interleavedIn[i * size_t(inInfo.channels) + size_t(src)] : 0.f;
        }
        // The last block is passed with its true length, so the output file has exactly as many
        // frames as were read.
        e->processReplacing(e, inPtrs.data(), outPtrs.data(), VstInt32(got));
        std::fill(interleavedOut.begin(), interleavedOut.end(), 0.f);
        for (int c = 0; c < outs; ++c)
            for (sf_count_t i = 0; i < got; ++i) interleavedOut[size_t(i) * size_t(outInfo.channels) + size_t(c)] = outBufs[size_t(c)][size_t(i)];
        if (sf_writef_float(out.get(), interleavedOut.data(), got) != got) {
            error = "short write to " + outPath;
            // Stopped and suspended here as at the normal end, so that closeEffect finds the
            // effect suspended on this path too.
            call(e, effStopProcess);
            call(e, effMainsChanged, 0, 0);
            return false;
        }
        stats.frames += uint64_t(got);
        ++stats.blocks;
    }
    // The reverse of the start: processing stops first, then the effect is suspended.
    call(e, effStopProcess);
    call(e, effMainsChanged, 0, 0);
    stats.inputChannels = uint32_t(inInfo.channels);
    stats.outputChannels = uint32_t(outInfo.channels);
    stats.sampleRate = uint32_t(inInfo.samplerate);
    return true;
}

}  // namespace ZT::TOOLS
