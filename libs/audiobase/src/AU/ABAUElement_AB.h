#pragma once
// The SDK's input and output buses with the interface's channel layouts: the tags follow the
// interface's channel configurations, the layout follows the bus format's channel count.
#include <cstring>

#include "ChannelLayout_AB.h"
#include "InterfaceAU_AB.h"

namespace ZT::AB {

template <class Element>
class ABAUElement : public Element {
public:
    ABAUElement(InterfaceAU* iface, bool isInput) : Element(iface), m_pInterface(iface), m_bIsInput(isInput) {}

    UInt32 GetChannelLayoutTags(AudioChannelLayoutTag* tags) override {
        const auto& configs = m_pInterface->getChannelConfigurations();
        return channelLayoutTagsFor(configs.data(), configs.size(), m_bIsInput, tags);
    }

    // No layout for a format without channels; otherwise the tag of the channel count (0 above
    // 8), no bitmap, no descriptions, in a record of 32 bytes.
    UInt32 GetAudioChannelLayout(AudioChannelLayout* layout, Boolean& writable) override {
        const UInt32 channels = this->GetStreamFormat().NumberChannels();
        if (channels == 0) return 0;
        if (layout) {
            std::memset(layout, 0, sizeof *layout);
            layout->mChannelLayoutTag = layoutTagForChannels(channels);
        }
        writable = true;
        return UInt32(audioChannelLayoutSize(0));
    }

    // Accepted and ignored: the layout always follows the format.
    OSStatus SetAudioChannelLayout(const AudioChannelLayout&) override { return noErr; }

    bool isInput() const { return m_bIsInput; }

private:
    InterfaceAU* m_pInterface;
    bool m_bIsInput;
};

}  // namespace ZT::AB
