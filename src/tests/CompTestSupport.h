/*
 * A parameter value passes through its adaptor to GainDSP, which forwards it to GainCore, where
 * public counters and fields make the arrival visible. Instance builds and initialises the whole
 * chain, and its accessors reach each layer of it. Calls meant for a host end in
 * RecordingInterface, which stores them in vectors for a test to compare. AudioThreadScope stands
 * apart and only affects the thread that creates it.
 */
#pragma once
// A small product for the component framework tests: a gain core (parameter 0 sets the gain to
// 2 x the normalised value), its effect object, an audio component with five parameters of
// different flags, and a host interface that records what it is told.
#include <vector>

#include "ComponentAudio_EFK.h"
#include "Component_EFK.h"
#include "IDSPCoreToEffectBaseAdapter_DSP.h"
#include "InterfaceBase_AB.h"
#include "Manager_EFK.h"
#include "ParameterConverters_EFK.h"
#include "Parameter_EFK.h"

namespace ZT::EFK::TEST {

class GainCore : public ZT::FXPLUGIN::IDSPCore4Haldren {
public:
    bool onInit() override { return true; }
    void onDeInit() override {}
    bool onSetSampleRate(float, int) override { return true; }
    void onReset() override { ++resets; }
    void processAudio(const float* const* in, float* const* out, unsigned int frames, const MidiEvent*,
                      unsigned int) override {
        // Both channels are handled unconditionally, so a caller has to pass two input and two
        // output pointers.
        for (int c = 0; c < 2; ++c)
            for (unsigned int i = 0; i < frames; ++i) out[c][i] = in[c][i] * gain;
        processed += frames;
    }
    void processControlRate() override { ++ticks; }
    bool wantsMIDI() const override { return false; }
    void setParameter(unsigned int index, float v) override {
        ++setCalls;
        // An index of 4 or more is still counted but not stored. Index 0 keeps the normalised
        // value and also sets the gain, so 0.5 stores 0.5 and gives unity gain.
        if (index < 4) values[index] = v;
        if (index == 0) gain = 2.0f * v;
    }
    float getParameter(unsigned int index) const override { return index < 4 ? values[index] : 0.f; }
    bool wantsBPMChangeNotification() const override { return false; }
    void onBPMChanged(double) override {}
    bool wantsPositionChangeNotification() const override { return false; }
    void onPositionChanged(double, bool) override {}
    void clone(const IDSPCore4Haldren*) override {}

    float gain = 1.0f;
    float values[4] = {};
    bool mode = false;
    int setCalls = 0, modeCalls = 0, ticks = 0, resets = 0;
    unsigned int processed = 0;
};

// The member functions here serve as template arguments of the adaptors in GainAU, so their
// signatures have to fit those adaptors.
class GainDSP : public ZT::DSP::IDSPCoreToEffectBaseAdapter<GainCore> {
public:
    void setParameter(unsigned int index, float v) { m_core.setParameter(index, v); }
    // Bypasses setParameter(), so a mode change moves modeCalls and leaves setCalls alone.
    void setMode(bool b) { m_core.mode = b, ++m_core.modeCalls; }
};

class GainAU : public COMP::ComponentAudio<GainAU, GainDSP, 4> {
public:
    using ComponentAudio::ComponentAudio;
    using P = COMP::ParameterBase;

    // Registration order and core index differ: Mode comes second but has no core index, so Aux is
    // registered third and still writes core index 1.
    void registerParameters() override {
        addParameter(std::make_unique<COMP::Parameter<float>>("Gain", "GAIN", getComponent(), &m_gain, 0.5f,
                                                              P::kDefaultFlags | P::eFlagStored));
        addParameter(std::make_unique<COMP::Parameter<bool>>("Mode", "MODE", getComponent(), &m_mode, false,
                                                             P::kDefaultFlags | P::eFlagStored | P::eFlagSwitch,
                                                             &COMP::CONV::on_off));
        // Stored, but not part of a preset.
        addParameter(std::make_unique<COMP::Parameter<float>>("Aux", "AUX", getComponent(), &m_aux, 0.25f,
                                                              P::eFlagAutomatable | P::eFlagStored));
        // An adaptor for core index 2 is bound all the same, so values[2] shows whether anything
        // was forwarded.
        addParameter(std::make_unique<COMP::Parameter<float>>(
            "NoSend", "NOSEND", getComponent(), &m_noSend, 0.0f,
            P::kDefaultFlags | P::eFlagStored | P::eFlagNotSentToDSP));
        // Neither automatable nor stored.
        addParameter(std::make_unique<COMP::Parameter<float>>("Internal", "INTERNAL", getComponent(), &m_internal,
                                                              0.0f, P::eFlagPresetPart));
    }

    // registerParameters() hands out the addresses of these adaptors, so they have to be members
    // and not locals of that method.
    COMP::EffectValueChangeAdaptorIdx<float, GainDSP, &GainDSP::setParameter, 0> m_gain;
    COMP::EffectValueChangeAdaptor<bool, GainDSP, &GainDSP::setMode> m_mode;
    COMP::EffectValueChangeAdaptorIdx<float, GainDSP, &GainDSP::setParameter, 1> m_aux;
    COMP::EffectValueChangeAdaptorIdx<float, GainDSP, &GainDSP::setParameter, 2> m_noSend;
    COMP::EffectValueChangeAdaptorIdx<float, GainDSP, &GainDSP::setParameter, 3> m_internal;
};

class GainComponent : public COMP::Component {
public:
    std::string getName() const override { return "Gain"; }
    COMP::IComponentAudio* createAudio(COMP::AutomationHelper& helper) override {
        // The flag counts only at the moment of this call; setting it later does not affect an
        // audio object already made.
        return failAudio ? nullptr : new GainAU(*this, helper);
    }
    bool failAudio = false;
};

class RecordingInterface : public ZT::AB::InterfaceBase {
public:
    struct Gesture {
        char kind;  // 't'ouch, 'c'hange, 'r'elease
        uint32_t index;
        float value;
    };
    // Four matches the parameters other than Internal, which is registered without the automatable
    // flag.
    RecordingInterface() : InterfaceBase(2, 2) { setParameterCount(4); }
    bool isAudioRunning() const override { return running; }
    bool sendMidiEvent(ZT::AB::MidiEvent*) override { return false; }
    // Touch and release carry no value, so they are recorded with 0; only a 'c' entry has a
    // meaningful one.
    void touchAutomationParameter(uint32_t i, ZT::AB::eThread) override { gestures.push_back({'t', i, 0}); }
    void changeAutomationParameter(uint32_t i, float v, ZT::AB::eThread) override { gestures.push_back({'c', i, v}); }
    void releaseAutomationParameter(uint32_t i, ZT::AB::eThread) override { gestures.push_back({'r', i, 0}); }
    void onProgramChange() override { ++programChanges; }
    void onProgramNameChange(int) override {}
    void onPresetDataChange() override {}
    void onParameterInfoChange(long index, ZT::AB::eParameterInfoChange) override { infoChanges.push_back(index); }
    void onLatencyChanged() override {}
    void getInterfaceTimeInfo(ZT::AB::TimeInfo&) override {}

    std::vector<Gesture> gestures;
    std::vector<long> infoChanges;
    int programChanges = 0;  // the host told of a load
    bool running = false;  // as between a host's resume and suspend
};

// One instance: interface, component and manager, initialised at 44.1 kHz with 128-frame
// control blocks, DSP suspended as after construction.
struct Instance {
    Instance() {
        // A constructor cannot use the ASSERT macros, so the result is kept in ok for the test to
        // check before it uses the accessors.
        ok = comp.init(mgr);
        comp.setSampleRate(44100.f, 128);
    }
    // The cast holds because GainComponent creates no other audio type. It needs an audio object,
    // so a failed init rules out this accessor and those built on it.
    GainAU& au() { return static_cast<GainAU&>(*comp.getAudio()); }
    GainDSP& dsp() { return *au().getDSP(); }
    GainCore& core() { return dsp().getCore(); }
    // The result is dereferenced unchecked, so id has to be a registered one such as "GAIN".
    COMP::ParameterBase& param(const char* id) { return *au().findParameterByID(id); }

    RecordingInterface iface;
    GainComponent comp;
    // Declared after iface and comp because it is built from references to them; members are
    // destroyed in reverse, so the manager goes first.
    COMP::Manager mgr{iface, comp};
    bool ok = false;
};

// Marks the calling thread as the audio thread for a scope.
struct AudioThreadScope {
    AudioThreadScope();
    ~AudioThreadScope();
};

}  // namespace ZT::EFK::TEST
