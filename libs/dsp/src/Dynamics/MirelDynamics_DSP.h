#pragma once

#include "E_Dynamics_DSP.h"
#include "IDSPCore4Haldren_DSP.h"
#include "IDSPCoreToEffectBaseAdapter_DSP.h"

namespace ZT::MIRELDYNAMICS::DSP {

namespace DETAIL {

// The effect adapter only takes extended cores (it writes their silent flag). The dynamics core is
// a plain IDSPCore, so this forwards every call to it and gives the adapter a silent flag that
// nothing else reads.
class E_DynamicsHost : public ZT::FXPLUGIN::IDSPCore4Haldren {
public:
    bool onInit() override { return m_dynamics.onInit(); }
    void onDeInit() override { m_dynamics.onDeInit(); }
    bool onSetSampleRate(float rate, int blockSize) override { return m_dynamics.onSetSampleRate(rate, blockSize); }
    void onResume() override { m_dynamics.onResume(); }
    void onSuspend() override { m_dynamics.onSuspend(); }
    void onReset() override { m_dynamics.onReset(); }
    void processAudio(const float* const* in, float* const* out, unsigned int frames, const MidiEvent* events,
                      unsigned int numEvents) override {
        m_dynamics.processAudio(in, out, frames, events, numEvents);
    }
    void processControlRate() override { m_dynamics.processControlRate(); }
    unsigned int getNumInputChannels() const override { return m_dynamics.getNumInputChannels(); }
    unsigned int getNumOutputChannels() const override { return m_dynamics.getNumOutputChannels(); }
    bool wantsMIDI() const override { return m_dynamics.wantsMIDI(); }
    void setParameter(unsigned int index, float value) override { m_dynamics.setParameter(index, value); }
    float getParameter(unsigned int index) const override { return m_dynamics.getParameter(index); }
    bool wantsBPMChangeNotification() const override { return m_dynamics.wantsBPMChangeNotification(); }
    void onBPMChanged(double bpm) override { m_dynamics.onBPMChanged(bpm); }
    bool wantsPositionChangeNotification() const override { return m_dynamics.wantsPositionChangeNotification(); }
    void onPositionChanged(double position, bool flag) override { m_dynamics.onPositionChanged(position, flag); }
    // The channel counts of the dynamics core are fixed.
    bool setNumInputChannels(unsigned int) override { return false; }
    bool setNumOutputChannels(unsigned int) override { return false; }
    void clone(const IDSPCore4Haldren*) override {}

    ZT::DSP::CSL::E_Dynamics m_dynamics;
};

} // namespace DETAIL

// The dynamics plug-in's DSP object, created and driven by the sidechain audio component.
// Meter link is always on in the plug-in.
class MirelDynamics : public ZT::DSP::IDSPCoreToEffectBaseAdapter<DETAIL::E_DynamicsHost> {
public:
    MirelDynamics() { m_core.m_dynamics.setMeterLink(true); }

    ZT::DSP::CSL::E_Dynamics& getDynamics() { return m_core.m_dynamics; }
    const ZT::DSP::CSL::E_Dynamics& getDynamics() const { return m_core.m_dynamics; }

    void setParameter(unsigned int index, float value) { m_core.m_dynamics.setParameter(index, value); }
    float getCompMeter() const { return m_core.m_dynamics.getParameter(ZT::DSP::CSL::E_Dynamics::CompMeter); }
    float getGateMeter() const { return m_core.m_dynamics.getParameter(ZT::DSP::CSL::E_Dynamics::GateMeter); }
    // Placeholder parameter: changes nothing.
    void setDummy(bool) {}
};

} // namespace ZT::MIRELDYNAMICS::DSP
