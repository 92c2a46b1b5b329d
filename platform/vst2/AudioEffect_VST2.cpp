/*
 * Bridges a host that knows just a C record of function pointers to a C++ object with virtual
 * methods. The constructor fills the record and stores the object's address in it; each static
 * entry point recovers the object from there and calls the matching virtual inside a try block.
 * Opcodes go through dispatcher, while audio and parameter calls have entry points of their own.
 * Calls the other way, to the host, pass through callHost, which hands over the same record. The
 * close opcode ends the object's life.
 */
#include "AudioEffect_VST2.h"

#include "AEffEditor_VST2.h"

#include <cstring>

namespace {

// The cast from void* is valid because the constructor stored a plain AudioEffect pointer; storing
// a derived pointer instead could shift the address under multiple inheritance.
AudioEffect* effectOf(AEffect* e) {
    return e ? static_cast<AudioEffect*>(e->object) : nullptr;
}

template <typename T>
void silence(T** outputs, VstInt32 numOutputs, VstInt32 sampleFrames) {
    // A negative count would turn into a huge size_t in the memset below.
    if (!outputs || sampleFrames <= 0) return;
    for (VstInt32 c = 0; c < numOutputs; ++c)
        if (outputs[c]) std::memset(outputs[c], 0, sizeof(T) * size_t(sampleFrames));
}

}  // namespace

AudioEffect::AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
    : m_audioMaster(audioMaster) {
    // Must come before the assignments: fields not set below, such as flags and initialDelay,
    // start at zero, and setFlag builds on the old flags.
    std::memset(&m_effect, 0, sizeof m_effect);
    m_effect.magic = kEffectMagic;
    m_effect.dispatcher = &AudioEffect::dispatchEffClass;
    m_effect.process = &AudioEffect::processClass;
    m_effect.setParameter = &AudioEffect::setParameterClass;
    m_effect.getParameter = &AudioEffect::getParameterClass;
    m_effect.processReplacing = &AudioEffect::processClass;
    m_effect.processDoubleReplacing = &AudioEffect::processDoubleClass;
    m_effect.numPrograms = numPrograms;
    m_effect.numParams = numParams;
    m_effect.numInputs = 1;
    m_effect.numOutputs = 2;
    m_effect.ioRatio = 1.f;
    m_effect.object = this;
    m_effect.version = 1;
}

AudioEffect::~AudioEffect() = default;

VstIntPtr AudioEffect::callHost(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    return m_audioMaster ? m_audioMaster(&m_effect, opcode, index, value, ptr, opt) : 0;
}

VstInt32 AudioEffect::getMasterVersion() {
    if (!m_audioMaster) return 1;
    const VstIntPtr v = callHost(audioMasterVersion);
    // A host that answers 0 counts as version 1, the same as no host at all.
    return v ? VstInt32(v) : 1;
}

void AudioEffect::processReplacing(float** /*inputs*/, float** outputs, VstInt32 sampleFrames) {
    silence(outputs, m_effect.numOutputs, sampleFrames);
}

void AudioEffect::processDoubleReplacing(double** /*inputs*/, double** outputs, VstInt32 sampleFrames) {
    silence(outputs, m_effect.numOutputs, sampleFrames);
}

VstIntPtr AudioEffect::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    char* text = static_cast<char*>(ptr);
    switch (opcode) {
        case effOpen: open(); return 0;
        case effClose: close(); return 0;
        case effSetProgram:
            // The range is checked on the full-width value before narrowing, so with 8 programs 0
            // to 7 pass and a large value can't wrap into range.
            if (value >= 0 && value < m_effect.numPrograms) setProgram(VstInt32(value));
            return 0;
        case effGetProgram: return getProgram();
        case effSetProgramName: if (text) setProgramName(text); return 0;
        case effGetProgramName: if (text) getProgramName(text); return 0;
        case effGetParamLabel: if (text) getParameterLabel(index, text); return 0;
        case effGetParamDisplay: if (text) getParameterDisplay(index, text); return 0;
        case effGetParamName: if (text) getParameterName(index, text); return 0;
        case effSetSampleRate: setSampleRate(opt); return 0;
        case effSetBlockSize: setBlockSize(VstInt32(value)); return 0;
        case effMainsChanged:
            if (value) resume();
            else suspend();
            return 0;
        // A nonzero index asks for a single preset, zero for the whole bank.
        case effGetChunk: return ptr ? getChunk(static_cast<void**>(ptr), index != 0) : 0;
        case effSetChunk: return ptr ? setChunk(ptr, VstInt32(value), index != 0) : 0;
        case effEditGetRect: return m_pEditor ? m_pEditor->getRect(static_cast<ERect**>(ptr)) : 0;
        case effEditOpen: return m_pEditor ? m_pEditor->open(ptr) : 0;
        case effEditClose:
            if (m_pEditor) m_pEditor->close();
            return 0;
        case effEditIdle:
            if (m_pEditor) m_pEditor->idle();
            return 0;
        default: return 0;
    }
}

// The close opcode deletes the object after its close(): the host must not touch the record
// afterwards, as the binary interface says.
VstIntPtr AudioEffect::dispatchEffClass(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                        float opt) {
    AudioEffect* effect = effectOf(e);
    if (!effect) return 0;
    if (opcode == effClose) {
        try {
            // Runs while the object is still whole, so close() reaches the derived override; a
            // throw is swallowed so that the delete below still happens.
            effect->dispatcher(opcode, index, value, ptr, opt);
        } catch (...) {
        }
        delete effect;
        return 1;
    }
    try {
        return effect->dispatcher(opcode, index, value, ptr, opt);
    } catch (...) {
        return 0;
    }
}

void AudioEffect::processClass(AEffect* e, float** inputs, float** outputs, VstInt32 sampleFrames) {
    AudioEffect* effect = effectOf(e);
    if (!effect) return;
    try {
        effect->processReplacing(inputs, outputs, sampleFrames);
    } catch (...) {
        // An override may have thrown halfway through the block, so the whole of it is cleared,
        // not just the rest.
        silence(outputs, e->numOutputs, sampleFrames);
    }
}

void AudioEffect::processDoubleClass(AEffect* e, double** inputs, double** outputs, VstInt32 sampleFrames) {
    AudioEffect* effect = effectOf(e);
    if (!effect) return;
    try {
        effect->processDoubleReplacing(inputs, outputs, sampleFrames);
    } catch (...) {
        silence(outputs, e->numOutputs, sampleFrames);
    }
}

void AudioEffect::setParameterClass(AEffect* e, VstInt32 index, float value) {
    AudioEffect* effect = effectOf(e);
    // With 12 parameters, indices 0 to 11 pass; others are dropped before they reach the virtual.
    if (!effect || index < 0 || index >= e->numParams) return;
    try {
        effect->setParameter(index, value);
    } catch (...) {
    }
}

float AudioEffect::getParameterClass(AEffect* e, VstInt32 index) {
    AudioEffect* effect = effectOf(e);
    if (!effect || index < 0 || index >= e->numParams) return 0.f;
    try {
        return effect->getParameter(index);
    } catch (...) {
        return 0.f;
    }
}
