#pragma once
// Base of a VST 2 plug-in object: owns the AEffect record it hands to the host and turns the
// record's C entry points into virtual calls. The record's `object` points back at this object.
// No exception leaves the C entry points: a throwing call answers 0 (or silence).
#include "AEffect_VST2.h"

class AEffEditor;

class AudioEffect {
public:
    // Main thread. The host callback may be null (no host to talk to).
    AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);
    virtual ~AudioEffect();

    AudioEffect(const AudioEffect&) = delete;
    AudioEffect& operator=(const AudioEffect&) = delete;

    AEffect* getAeffect() { return &m_effect; }
    audioMasterCallback getAudioMaster() const { return m_audioMaster; }

    // Main thread. Every opcode of the host reaches this first; the base routes the common ones
    // to the virtuals below and answers 0 to the rest.
    virtual VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);

    virtual void open() {}
    virtual void close() {}
    virtual void setProgram(VstInt32 program) { m_iCurProgram = program; }
    virtual VstInt32 getProgram() { return m_iCurProgram; }
    virtual void setProgramName(const char* /*name*/) {}
    virtual void getProgramName(char* name) { *name = 0; }
    virtual void getParameterLabel(VstInt32 /*index*/, char* label) { *label = 0; }
    virtual void getParameterDisplay(VstInt32 /*index*/, char* text) { *text = 0; }
    virtual void getParameterName(VstInt32 /*index*/, char* text) { *text = 0; }
    virtual void setSampleRate(float sampleRate) { m_fSampleRate = sampleRate; }
    virtual void setBlockSize(VstInt32 blockSize) { m_iBlockSize = blockSize; }
    virtual void suspend() {}
    virtual void resume() {}
    virtual VstInt32 getChunk(void** /*data*/, bool /*isPreset*/) { return 0; }
    virtual VstInt32 setChunk(void* /*data*/, VstInt32 /*byteSize*/, bool /*isPreset*/) { return 0; }

    // Any thread (the host automates from its audio thread too).
    virtual void setParameter(VstInt32 /*index*/, float /*value*/) {}
    virtual float getParameter(VstInt32 /*index*/) { return 0.f; }
    // Audio thread.
    virtual void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames);
    virtual void processDoubleReplacing(double** inputs, double** outputs, VstInt32 sampleFrames);

    // Set-up of the record, from the constructor of a derived class.
    void setUniqueID(VstInt32 id) { m_effect.uniqueID = id; }
    void setNumInputs(VstInt32 n) { m_effect.numInputs = n; }
    void setNumOutputs(VstInt32 n) { m_effect.numOutputs = n; }
    void setInitialDelay(VstInt32 delay) { m_effect.initialDelay = delay; }
    void canProcessReplacing(bool state = true) { setFlag(effFlagsCanReplacing, state); }
    void canDoubleReplacing(bool state = true) { setFlag(effFlagsCanDoubleReplacing, state); }
    void programsAreChunks(bool state = true) { setFlag(effFlagsProgramChunks, state); }
    void isSynth(bool state = true) { setFlag(effFlagsIsSynth, state); }
    void noTail(bool state = true) { setFlag(effFlagsNoSoundInStop, state); }
    void setEditorFlag(bool state = true) { setFlag(effFlagsHasEditor, state); }
    // The editor the editor opcodes reach while there is one (not owned here).
    void setEditor(AEffEditor* editor) { m_pEditor = editor; }
    AEffEditor* getEditor() const { return m_pEditor; }

    float getSampleRate() const { return m_fSampleRate; }
    VstInt32 getBlockSize() const { return m_iBlockSize; }
    VstInt32 getNumPrograms() const { return m_effect.numPrograms; }
    VstInt32 getNumParams() const { return m_effect.numParams; }

    // The host's VST version (audioMasterVersion); 1 when there is no host callback.
    VstInt32 getMasterVersion();
    // Asks the host; 0 without a host callback.
    VstIntPtr callHost(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.f);

protected:
    void setFlag(VstInt32 flag, bool state) {
        m_effect.flags = state ? (m_effect.flags | flag) : (m_effect.flags & ~flag);
    }

    audioMasterCallback m_audioMaster;
    AEffect m_effect;
    VstInt32 m_iCurProgram = 0;
    float m_fSampleRate = 44100.f;
    VstInt32 m_iBlockSize = 1024;
    AEffEditor* m_pEditor = nullptr;

private:
    static VstIntPtr dispatchEffClass(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                      float opt);
    static void processClass(AEffect* e, float** inputs, float** outputs, VstInt32 sampleFrames);
    static void processDoubleClass(AEffect* e, double** inputs, double** outputs, VstInt32 sampleFrames);
    static void setParameterClass(AEffect* e, VstInt32 index, float value);
    static float getParameterClass(AEffect* e, VstInt32 index);
};
