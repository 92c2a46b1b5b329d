#pragma once
// What a sidechain audio component offers beyond IComponentAudio: its sidechain processor, which
// the sidechain gain parameter drives.
namespace ZT::EFK::COMP {

class SidechainProcessor;

class IComponentAudioSidechain {
public:
    virtual ~IComponentAudioSidechain() = default;
    virtual const SidechainProcessor* getSidechainProcessor() const = 0;
    virtual SidechainProcessor* getSidechainProcessor() = 0;
};

}  // namespace ZT::EFK::COMP
