#pragma once
// Mirel EQ as the application makes it, for the benchmarks that drive a whole instance; the host
// answers only the version query.
#include "AudioClass_EFK.h"
#include "ConfigVST2_AB.h"
#include "PlugIn_EFK.h"

namespace ZT::BENCH {

constexpr int kMirelEQParameters = 16;

inline VstIntPtr versionOnlyHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

// The instance with its audio class set (given back through audio when asked), not yet started:
// the caller runs init() and, once it has, closes it through the dispatcher (effClose deletes).
inline ZT::EFK::APP::PlugIn* newMirelEQ(ZT::EFK::APP::AudioClass** audio = nullptr) {
    ZT::AB::ConfigVST2 cfg;
    cfg.m_hostCallback = &versionOnlyHost;
    cfg.m_iUniqueId = 0x5A742438;
    cfg.m_iNumPrograms = 128;
    cfg.m_iNumParameters = kMirelEQParameters;
    cfg.m_iNumInputs = 2;
    cfg.m_iNumOutputs = 2;
    auto* fx = new ZT::EFK::APP::PlugIn(cfg);
    auto* audioClass = new ZT::EFK::APP::AudioClass(fx);
    fx->setInstrument(audioClass);
    if (audio) *audio = audioClass;
    return fx;
}

}  // namespace ZT::BENCH
